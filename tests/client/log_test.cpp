/*
 * Checks which lines the global log writes and which files an on-disk log agrees to open. Most
 * tests write records with fixed metadata through the global log, then read the file back and
 * compare whole lines. The log and its threshold belong to the whole process, so the fixture sets
 * both before each test and puts the threshold back afterwards. The tests of file creation call
 * createOnDiskLog directly and look at the exception it throws. Code that might hang or has to
 * exit runs in a child process.
 */
#include <tessarix/log.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tessarix::Log;

// 2021-03-04T05:06:07Z
constexpr std::int64_t aTime = 1614834367;

// Starts a record with a fixed time, file and function, so that a test can spell out the full
// line. The caller adds the text to the returned stream and ends the record with std::endl.
std::ostream& record(Log::Severity severity, std::uint64_t line = 42) {
    return Log::appendToGlobalLog(Log::Metadata(severity, "src/x/file", "void f(int)", line, aTime));
}

// Returns no lines for a file that cannot be opened. A last line without a line break still counts
// as one.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class OnDiskLog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("test.log").toStdString();
        // Flushing every record lets a test read the file while its log is still installed. A log
        // handed over here is not deleted by the tests, unlike one they create for themselves.
        Log::setGlobalLog(tessarix::createOnDiskLog(path_), Log::FlushEveryRecord);
        // Spam is the lowest threshold, so all three severities reach the file. Under the default,
        // Info, spam records would be dropped.
        Log::setGlobalLogThreshold(Log::Spam);
    }
    // Info is the threshold a fresh process starts with. The log itself stays installed until the
    // next setGlobalLog.
    void TearDown() override { Log::setGlobalLogThreshold(Log::Info); }

    QTemporaryDir dir_;
    std::string path_;
};

TEST_F(OnDiskLog, WritesOneLinePerRecordWithTimeSeverityPlaceFunctionAndText) {
    record(Log::Error, 7) << "failed: " << 3 << std::endl;
    record(Log::Info) << "On-disk log initialized in /home/u/x.log" << std::endl;
    record(Log::Spam) << "detail" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z ERROR src/x/file:7 void f(int): failed: 3",
                                  "2021-03-04T05:06:07Z INFO src/x/file:42 void f(int): On-disk log initialized in /home/u/x.log",
                                  "2021-03-04T05:06:07Z SPAM src/x/file:42 void f(int): detail",
                              }));
}

TEST_F(OnDiskLog, KeepsARecordOnOneLineWhenItsTextHasLineBreaks) {
    // Line breaks within the text become a backslash and an n, even the one at its very end; only
    // std::endl ends the line in the file. Quotes and spaces stay as they are.
    record(Log::Error) << "boom, {\n   \"a\" : 1\n}\n" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z ERROR src/x/file:42 void f(int): boom, {\\n   \"a\" : 1\\n}\\n",
                              }));
}

TEST_F(OnDiskLog, WritesControlCharactersFromTheServiceVisiblyAndKeepsUtf8) {
    record(Log::Error) << "printer \x1b]0;owned\x07\x1b[2J \xC2\x9B" "1m\t\x7f Caf\xC3\xA9" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z ERROR src/x/file:42 void f(int): printer "
                                  "\\x1b]0;owned\\x07\\x1b[2J \\u009b1m\\t\\x7f Caf\xC3\xA9",
                              }));
}

TEST_F(OnDiskLog, WritesCharactersThatReorderOrHideTextVisibly) {
    record(Log::Error) << "printer \xE2\x80\xAEtxt.exe \xE2\x81\xA7x\xE2\x80\x8B \xE2\x80\xA9 \xD7\xA9" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z ERROR src/x/file:42 void f(int): printer "
                                  "\\u202etxt.exe \\u2067x\\u200b \\u2029 \xD7\xA9",
                              }));
}

TEST_F(OnDiskLog, DiscardsRecordsBelowTheThresholdWithAStreamThatStaysGood) {
    Log::setGlobalLogThreshold(Log::Error);
    EXPECT_EQ(Log::globalLogThreshold(), Log::Error);
    for (Log::Severity below : {Log::Info, Log::Spam}) {
        // A dropped record still yields a usable stream, so callers can write to it without
        // checking the threshold first.
        std::ostream& out = record(below);
        out << "dropped " << 1.5 << std::endl;
        EXPECT_TRUE(out.good());
    }
    // A record exactly at the threshold is written; only those below it are dropped.
    record(Log::Error) << "kept" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z ERROR src/x/file:42 void f(int): kept",
                              }));
}

TEST_F(OnDiskLog, ANewRecordEndsOneThatWasNotFlushed) {
    // Without std::endl this record is still open when the next one begins. Starting the second
    // must end its line, or both would share one.
    record(Log::Info) << "first, never flushed";
    record(Log::Info) << "second" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z INFO src/x/file:42 void f(int): first, never flushed",
                                  "2021-03-04T05:06:07Z INFO src/x/file:42 void f(int): second",
                              }));
}

TEST_F(OnDiskLog, DropsTextWrittenAfterItsRecordEnded) {
    std::ostream& out = record(Log::Info);
    out << "one" << std::endl;
    // The reference still works after the record has ended, but this text belongs to no record. It
    // must not turn up in front of "two".
    out << "stray";
    record(Log::Info) << "two" << std::endl;
    EXPECT_EQ(linesOf(path_), (std::vector<std::string>{
                                  "2021-03-04T05:06:07Z INFO src/x/file:42 void f(int): one",
                                  "2021-03-04T05:06:07Z INFO src/x/file:42 void f(int): two",
                              }));
}

TEST_F(OnDiskLog, AppendsToWhatTheFileHeld) {
    record(Log::Info) << "one" << std::endl;
    // Opens the same path a second time. A log that truncated its file would leave one line
    // instead of two.
    Log::setGlobalLog(tessarix::createOnDiskLog(path_), Log::FlushEveryRecord);
    record(Log::Info) << "two" << std::endl;
    EXPECT_EQ(linesOf(path_).size(), 2u);
}

TEST_F(OnDiskLog, ABufferedLogIsWrittenOutWhenReplaced) {
    const std::string second = dir_.filePath("buffered.log").toStdString();
    // A single short record does not fill the buffer, so it is the replacement below that has to
    // bring it to the file, which is read only afterwards.
    Log::setGlobalLog(tessarix::createOnDiskLog(second), Log::FlushWhenFull);
    record(Log::Info) << "buffered" << std::endl;
    Log::setGlobalLog(tessarix::createOnDiskLog(path_), Log::FlushEveryRecord);
    EXPECT_EQ(linesOf(second).size(), 1u);
}

TEST(CreateOnDiskLog, ThrowsTheSystemsReasonWhenTheFileCannotBeOpened) {
    QTemporaryDir dir;
    // A missing parent directory gives ENOENT and a path that is itself a directory gives EISDIR.
    // The exception carries just the system's text, without the path.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.filePath("missing/dir/x.log").toStdString(), ENOENT},
        {dir.path().toStdString(), EISDIR},
    };
    for (const auto& c : cases) {
        try {
            delete tessarix::createOnDiskLog(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), std::strerror(c.error));
        }
    }
}

TEST(CreateOnDiskLog, RefusesWhatIsNotARegularFileWithoutWaiting) {
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.log").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        // In a child of its own: an open that waits for a reader must fail the test, not hang it.
        EXPECT_EXIT(
            {
                ::alarm(5);
                try {
                    // The child's end tells what happened: code 0 for a refusal, 3 for a log that
                    // was opened, and death by SIGALRM if the open still waits after five seconds.
                    delete tessarix::createOnDiskLog(path);
                } catch (const std::runtime_error& e) {
                    // The parent matches this text against the pattern. The error stream is
                    // unbuffered, so nothing is lost although _Exit flushes no streams.
                    std::fputs(e.what(), stderr);
                    std::_Exit(0);
                }
                std::_Exit(3);
            },
            testing::ExitedWithCode(0), "^not a regular file$")
            << path;
    }
    // A FIFO that has a reader is refused too.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // With a reader present, opening for writing would succeed at once, so only a check of the
    // file's type can lead to the refusal.
    ASSERT_GE(reader, 0);
    try {
        delete tessarix::createOnDiskLog(fifo);
        ADD_FAILURE() << "opened the FIFO";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not a regular file");
    }
    ::close(reader);
}

TEST(CreateOnDiskLog, FindsOutThatANameIsNoRegularFileWithoutOpeningItForWriting) {
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.log").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With a reader a FIFO opens for writing at once; the watch tells whether it was.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Non-blocking, so that the read at the end returns -1 when there is no event instead of
    // waiting for one.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // This event comes when a descriptor that was open for writing is closed. It would therefore
    // reveal even an open that was undone at once, while the read-only descriptor above does not
    // cause it.
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_CLOSE_WRITE), 0);
    try {
        delete tessarix::createOnDiskLog(fifo);
        ADD_FAILURE() << "opened the FIFO";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not a regular file");
    }
    char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened for writing";
    ::close(watch);
    ::close(reader);
}

// What root does with a log name in a home that another user controls.
TEST(CreateOnDiskLog, AsRootRefusesALinkOrAFileOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run this test";
    QTemporaryDir dir;
    const std::string target = dir.filePath("root-owned").toStdString();
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the log code sees it.
    std::ofstream(target) << "kept\n";
    const std::string link = dir.filePath("link.log").toStdString();
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = dir.filePath("dangling.log").toStdString();
    const std::string created = dir.filePath("created-through-link").toStdString();
    // The link points to a name that does not exist. Following it while creating a log would
    // create that file, which the check after the loop would notice.
    ASSERT_EQ(::symlink(created.c_str(), dangling.c_str()), 0);
    const std::string others = dir.filePath("others.log").toStdString();
    std::ofstream(others) << "kept\n";
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {link, "a symbolic link, not followed by root"},
        {dangling, "a symbolic link, not followed by root"},
        {others, "owned by another user, not written by root"},
    };
    for (const auto& c : cases) {
        try {
            delete tessarix::createOnDiskLog(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.reason) << c.path;
        }
    }
    EXPECT_EQ(linesOf(target), std::vector<std::string>{"kept"});
    EXPECT_EQ(linesOf(others), std::vector<std::string>{"kept"});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(created)));
    // Root's own file, and a new one, are logs as before.
    const std::string own = dir.filePath("own.log").toStdString();
    // The first round creates the file, the second opens the one that is already there.
    for (int round = 0; round < 2; ++round) delete tessarix::createOnDiskLog(own);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(own)).isFile());
}

// In a fresh process: nothing installed yet.
TEST(LogBeforeInstall, WritesToStandardErrorAtInfoByDefault) {
    // Exit code 3 stands for a wrong threshold. In the pattern four backslashes match the single
    // one of the escaped line break, and the anchors make sure that the spam record left nothing
    // behind.
    EXPECT_EXIT(
        {
            if (Log::globalLogThreshold() != Log::Info) std::_Exit(3);
            record(Log::Spam) << "not shown" << std::endl;
            record(Log::Info) << "shown\ntoo" << std::endl;
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "^2021-03-04T05:06:07Z INFO src/x/file:42 void f\\(int\\): shown\\\\ntoo\n$");
}

}  // namespace
