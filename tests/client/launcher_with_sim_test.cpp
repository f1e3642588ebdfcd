// tessarix-ui as a whole process against the stand-in service: listing, selection, addresses and
// every way the service can fail.
#include "fixture.h"
#include "otheruser.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

namespace {

using testing_sim::SimProcess;

// The exact output of --list for the printers file that SetUp writes; tests compare it whole, so
// every space counts. Connected printers are numbered from 0 and archetypes from a0, and these
// indexes are also what -m takes.
const char* const fixtureList =
    "Connected bots:\n"
    "  0: Alpha (bench 1) (alpha-1)\n"
    "  1: Mid (bench 3) (mid-3)\n"
    "  2: Zeta (bench 2) (zeta-2)\n"
    "Archetype bots:\n"
    " a0: Model A (model-a)\n"
    " a1: Model B (model-b)\n";

// What one launcher run left behind. The status stays -1 unless the process ended normally, so a
// crash or a run that had to be killed can never pass for status 0 or 2.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test a directory for the service's files and a separate home for the launcher. A test
// starts a service with startSim, then calls run for commands that end by themselves or openedFor
// for those that open a window; both build their process through prepare.
class Launcher : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The printers file must exist
    // before startSim, which hands its path to the service.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(home_.isValid());
        printers_ = testing_sim::writeFile(dir_, "printers.json", testing_sim::fixturePrinters);
    }

    // Starts a service that the caller owns: keep the returned pointer for as long as the launcher
    // needs the service. Extra options such as --fault go after the standard ones.
    std::unique_ptr<SimProcess> startSim(const std::string& listen, const QStringList& more = {}) {
        auto sim = std::make_unique<SimProcess>(
            QStringList{"--listen", QString::fromStdString(listen), "--printers", printers_} + more);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(sim->listening()) << sim->standardError();
        return sim;
    }
    // The address lies in this test's own directory. Until startSim is called with it nothing
    // listens there, which ListsWithoutAServiceSayWhyAndEndWithStatusTwo uses as its missing
    // service.
    std::string socket() const { return "unix:" + testing_sim::socketPath(dir_); }

    // The environment of one launcher run: a home of its own, no display, no inherited address.
    void prepare(QProcess& ui, const QStringList& arguments, const char* envSocket,
                 const char* timeoutMs) const {
        // The order matters: start from the environment of the test run, take out any address and
        // timeout set there, then add what this run asks for. Without the removals a developer's
        // own TESSARIX_SOCKET would decide which service is reached.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A private runtime directory keeps Qt from warning about a missing one.
        env.insert("XDG_RUNTIME_DIR", home_.path());
        env.remove("TESSARIX_SOCKET");
        env.remove("TESSARIX_TIMEOUT_MS");
        if (envSocket != nullptr) env.insert("TESSARIX_SOCKET", envSocket);
        if (timeoutMs != nullptr) env.insert("TESSARIX_TIMEOUT_MS", timeoutMs);
        // Comes last so that a test can replace the values set above, as the default address test
        // does with XDG_RUNTIME_DIR.
        for (const auto& [name, value] : environment_) env.insert(name, value);
        ui.setProcessEnvironment(env);
        // Closed descriptors need a shell, which applies the redirections. With "<&- >&-" it runs
        // exec "$0" "$@" <&- >&-, where $0 is the launcher and $@ its arguments, kept whole by the
        // quotes. Because of exec the launcher takes over the shell's process, so the exit status
        // and process id are its own.
        if (closedDescriptors_.isEmpty()) {
            ui.setProgram(QStringLiteral(TESSARIX_UI_PATH));
            ui.setArguments(arguments);
        } else {
            ui.setProgram("/bin/sh");
            ui.setArguments(QStringList{"-c", "exec \"$0\" \"$@\" " + closedDescriptors_,
                                        QStringLiteral(TESSARIX_UI_PATH)} +
                            arguments);
        }
    }

    // Runs the launcher to its end (a listing ends by itself).
    Outcome run(const QStringList& arguments, const char* envSocket = nullptr,
            const char* timeoutMs = nullptr) const {
        QProcess ui;
        prepare(ui, arguments, envSocket, timeoutMs);
        ui.start();
        Outcome result;
        // Also false when the process could not be started. The result then keeps status -1 and
        // empty texts, and the failure is recorded here, since a function that returns a value
        // cannot use FAIL.
        if (!ui.waitForFinished(30000)) {
            ui.kill();
            ui.waitForFinished(5000);
            ADD_FAILURE() << "tessarix-ui did not end";
            return result;
        }
        // The exit code means nothing after a crash, so a run ended by a signal gives -1.
        result.status = ui.exitStatus() == QProcess::NormalExit ? ui.exitCode() : -1;
        result.out = ui.readAllStandardOutput().toStdString();
        result.err = ui.readAllStandardError().toStdString();
        return result;
    }

    // Opens a window with the launcher and returns the log line that says for which printer.
    std::string openedFor(const QStringList& arguments) const {
        // A window does not end by itself, so the log is polled every 50 ms for up to 20 seconds
        // and the launcher is then told to stop. An empty result means that no such line was seen.
        QProcess ui;
        prepare(ui, arguments, nullptr, nullptr);
        ui.start();
        // No "My Things" in this home: the log lies in the home directory itself.
        QFile log(home_.filePath("tessarix-ui.log"));
        std::string found;
        QElapsedTimer waited;
        waited.start();
        while (found.empty() && waited.elapsed() < 20000 && ui.state() != QProcess::NotRunning) {
            QThread::msleep(50);
            // The log may not exist yet in the first rounds; a failed open just leads to another
            // try. The file is read from its start each time.
            if (log.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : log.readAll().split('\n'))
                    if (line.contains("Opened ")) found = line.toStdString();
                log.close();
            }
        }
        ::kill(static_cast<pid_t>(ui.processId()), SIGTERM);
        // A launcher that ignores SIGTERM for ten seconds is killed, so that none is left writing
        // to the log when the next case removes it.
        if (!ui.waitForFinished(10000)) {
            ui.kill();
            ui.waitForFinished(5000);
        }
        return found;
    }

    // A log that cannot be opened and an empty one both give an empty string.
    std::string logText() const {
        QFile log(home_.filePath("tessarix-ui.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }

    // Holds the printers file and the service's socket.
    QTemporaryDir dir_;
    // Serves the launcher as HOME and, unless environment_ says otherwise, as its runtime
    // directory, so its log ends up here.
    QTemporaryDir home_;
    QString printers_;
    // Set for the launcher runs of one test.
    std::map<QString, QString> environment_;
    // While empty, the launcher is started directly. Otherwise prepare puts the text unquoted into
    // a shell command, so it must be valid shell syntax.
    QString closedDescriptors_;  // redirections such as "<&- >&-"
};

TEST_F(Launcher, ListsThePrintersOfTheServiceOverBothKindsOfSocket) {
    // Port 0 lets the system pick a free port, so the launcher must be given sim->address() and
    // not the listen argument.
    for (const std::string& listen : {socket(), std::string("tcp:127.0.0.1:0")}) {
        auto sim = startSim(listen);
        const Outcome r = run({"-s", QString::fromStdString(sim->address()), "--list"});
        EXPECT_EQ(r.status, 0) << listen;
        EXPECT_EQ(r.out, fixtureList) << listen;
        EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
    }
}

TEST_F(Launcher, SelectsThePrinterThatTheListShowsUnderTheSameIndex) {
    auto sim = startSim(socket());
    const QString address = QString::fromStdString(sim->address());
    // The keys are read off fixtureList: "1" is the second connected printer, mid-3, while "a1" is
    // the second archetype, model-b. A launcher that numbered its printers in another order for -m
    // than for --list would open the wrong one.
    const struct {
        const char* machine;
        const char* key;  // as the list above shows it under that index
    } cases[] = {{"1", "mid-3"}, {"2", "zeta-2"}, {"a1", "model-b"}};
    for (const auto& c : cases) {
        // The log is appended to across runs. With the old file in place, openedFor would find the
        // line for mid-3 at once and return it for case "2".
        QFile::remove(home_.filePath("tessarix-ui.log"));
        const std::string line =
            openedFor({"-s", address, "--log-level=spam", "-m", c.machine, "--direct-controls"});
        EXPECT_NE(line.find(std::string("Opened direct controls for printer ") + c.key), std::string::npos)
            << c.machine << ": " << line;
    }
}

TEST_F(Launcher, ReachesTheServiceThroughTheEnvironmentAndTheOption) {
    auto sim = startSim(socket());
    // Nothing listens at this address. In the last case a launcher that preferred the environment
    // would therefore fail instead of printing the list.
    const std::string missing = "unix:" + testing_sim::socketPath(dir_, "missing.socket");
    const struct {
        QStringList arguments;
        const char* envSocket;
    } cases[] = {
        {{"--list"}, sim->address().c_str()},
        {{"-s", QString::fromStdString(sim->address()), "--list"}, nullptr},
        {{"--socket", QString::fromStdString(sim->address()), "--list"}, nullptr},
        // The option wins over the environment.
        {{"-s", QString::fromStdString(sim->address()), "--list"}, missing.c_str()},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.arguments, c.envSocket);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, fixtureList) << c.arguments.join(' ').toStdString() << "\n" << r.err;
    }
}

TEST_F(Launcher, ListsWithoutAServiceSayWhyAndEndWithStatusTwo) {
    const std::string missing = socket();
    // The first two addresses are well formed and fail on connecting; the third fails as an
    // address, because it has no port, and so gets a message of another form.
    const struct {
        std::string address;
        std::string message;
    } cases[] = {
        {missing, "Exception: Print service at " + missing + ": no such socket"},
        {"tcp:127.0.0.1:1", "Exception: Print service at tcp:127.0.0.1:1: connection refused"},
        {"tcp:nowhere", "Exception: Invalid service address 'tcp:nowhere': the port is missing"},
    };
    for (const auto& c : cases) {
        const Outcome r = run({"-s", QString::fromStdString(c.address), "--list"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The headings are printed even when nothing could be read. Only the status tells this
        // from a service without printers, which gives the same text with status 0.
        EXPECT_EQ(r.out, "Connected bots:\nArchetype bots:\n");
    }
}

// Only names holding a control character, or one that reorders or hides text, change; the rest
// of the list is written as before, letters of every script included.
TEST_F(Launcher, WritesTheServicesControlCharactersVisiblyInTheList) {
    const struct {
        const char* printers;
        const char* list;
    } cases[] = {
        {R"([{"key":"k\u001b[2J","displayName":"T\u001b]0;owned\u0007\u009b","canPrint":true},)"
         R"( {"key":"m","displayName":"Caf\u00e9","canPrint":false}])",
         "Connected bots:\n"
         "  0: T\\x1b]0;owned\\x07\\u009b (k\\x1b[2J)\n"
         "Archetype bots:\n"
         " a0: Caf\xC3\xA9 (m)\n"},
        {R"([{"key":"a\u202egpj.exe","displayName":"Report\u2066\u200b\ufeff","canPrint":true},)"
         R"( {"key":"b","displayName":"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627","canPrint":true},)"
         R"( {"key":"c","displayName":"two\u2028lines\u061c","canPrint":false}])",
         "Connected bots:\n"
         "  0: Report\\u2066\\u200b\\ufeff (a\\u202egpj.exe)\n"
         "  1: \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 (b)\n"
         "Archetype bots:\n"
         " a0: two\\u2028lines\\u061c (c)\n"},
    };
    for (const auto& c : cases) {
        // Must come before startSim, which passes printers_ on. Each case starts a service of its
        // own with the new file.
        printers_ = testing_sim::writeFile(dir_, "hostile.json", c.printers);
        auto sim = startSim(socket());
        const Outcome r = run({"-s", QString::fromStdString(sim->address()), "--list"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.list);
    }
}

TEST_F(Launcher, ALogThatIsAFifoIsRefusedWithoutWaiting) {
    const QString fifo = home_.filePath("tessarix-ui.log");
    // Opening a FIFO for writing normally waits until it has a reader, and this one has none. A
    // launcher that waited would run into the 30 second limit in run.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    auto sim = startSim(socket());
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-s", QString::fromStdString(sim->address()), "--list"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 0);
        // The error output is compared whole, so the refusal must be the only message. It costs
        // the run nothing else: the status stays 0 and the normal output still appears.
        EXPECT_EQ(r.err, "Failed to open file for logging:\tpath: " + fifo.toStdString() +
                             "\tnot a regular file\n");
        EXPECT_FALSE(r.out.empty());
    }
}

// Run as root with HOME set to a user's home: the user's link or file is not written, and the
// launcher says so as for any log it cannot use.
TEST_F(Launcher, AsRootALogThatIsALinkOrAnotherUsersFileIsNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run this test";
    const QString log = home_.filePath("tessarix-ui.log");
    const QString target = home_.filePath("root-owned");
    // With link set, the log name is a symbolic link to a file of root's. Otherwise the log itself
    // is a plain file that belongs to another user.
    const struct {
        const char* name;
        bool link;
        const char* reason;
    } cases[] = {{"link", true, "a symbolic link, not followed by root"},
                 {"othersFile", false, "owned by another user, not written by root"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names must be free for each case, as symlink fails on an existing name. Removing
        // the log when it is a link removes the link and not its target.
        QFile::remove(log);
        QFile::remove(target);
        {
            QFile file(c.link ? target : log);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept\n");
        }
        if (c.link) {
            ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), log.toLocal8Bit().constData()), 0);
        } else {
            // Any owner other than root would do here.
            ASSERT_EQ(::chown(log.toLocal8Bit().constData(), 65534, 65534), 0);
        }
        const Outcome r = run({"--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "Failed to open file for logging:\tpath: " + log.toStdString() + "\t" + c.reason + "\n");
        // Looks at the file that held the text before the run. Finding exactly "kept" shows that
        // it was neither truncated nor appended to.
        QFile written(c.link ? target : log);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().toStdString(), "kept\n");
    }
}

TEST_F(Launcher, ClosedStandardStreamsTakeNoOutputIntoTheLogOrTheService) {
    auto sim = startSim(socket());
    const QString address = QString::fromStdString(sim->address());
    // A newly opened file gets the lowest free descriptor. With 0 and 1 closed, the log or the
    // service's socket could become descriptor 1 and receive whatever is printed to the standard
    // output.
    closedDescriptors_ = "<&- >&-";
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"-s", address, "--list"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "Cannot write to the standard output: Bad file descriptor\n");
    }
    // With the error stream closed as well there is no message to compare, so the log is searched
    // for stray output instead. The fixture has no printer 9, so both the usage text and the list
    // are looked for.
    closedDescriptors_ = "<&- >&- 2>&-";
    const Outcome r = run({"-s", address, "-m", "9", "--list"});
    EXPECT_EQ(r.status, 2);
    const std::string log = logText();
    EXPECT_EQ(log.find("Usage:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Connected bots"), std::string::npos) << log;
}

TEST_F(Launcher, TrustsOnlyAServiceOfTheSameUserAtTheDefaultAddress) {
    if (const std::string why = testing_sim::otherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
    // A runtime directory that another user may write to, as /tmp is.
    QTemporaryDir shared;
    // Writable for everyone, with the sticky bit that keeps users from removing each other's
    // files.
    ASSERT_EQ(::chmod(shared.path().toLocal8Bit().constData(), 01777), 0);
    const std::string path = shared.filePath("tessarix.socket").toStdString();
    testing_sim::OtherUserService other(path);
    ASSERT_TRUE(other.ready());
    // Replaces the private runtime directory from prepare, so that the default address leads to
    // the other user's socket.
    environment_ = {{"XDG_RUNTIME_DIR", shared.path()}};

    Outcome r = run({"--list"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Connected bots:\nArchetype bots:\n");
    // (Qt warns about the shared runtime directory too.)
    EXPECT_NE(r.err.find("Exception: Print service at unix:" + path +
                         ": refused: the service there runs as uid 65534, not as this user (uid 0) "
                         "or root; at the default address only a service of this user or of root "
                         "is trusted (give the address with -s or TESSARIX_SOCKET to use another "
                         "user's service)\n"),
              std::string::npos)
        << r.err;
    // The same service, named by the user, is the user's choice.
    r = run({"-s", QString::fromStdString("unix:" + path), "--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The same text as in the refused run, but with status 0: here the empty lists are the
    // service's real answer.
    EXPECT_EQ(r.out, "Connected bots:\nArchetype bots:\n");
    // An address from the environment counts as named by the user, just like one given with -s.
    r = run({"--list"}, ("unix:" + path).c_str());
    EXPECT_EQ(r.status, 0) << r.err;
}

// One way for the service to fail and the message expected for it. The fault text is passed to
// --fault, and its part before any colon becomes the test's name, so those parts must differ.
struct FaultCase {
    const char* fault;
    std::string message;
    bool fromService;  // the service's own error, passed on as it is
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base next to the one from Launcher.
class LauncherFaults : public Launcher, public testing::WithParamInterface<FaultCase> {};

TEST_P(LauncherFaults, EndTheRunWithinTheBoundWithAClearMessage) {
    // The launcher gets a limit of 500 ms, far below the 10000 of the slow fault, so waiting for
    // the late reply cannot make the test pass.
    auto sim = startSim(socket(), {"--fault", GetParam().fault});
    const Outcome r = run({"-s", QString::fromStdString(sim->address()), "--list"}, nullptr, "500");
    // No list was read: the empty lists are no answer of the service.
    EXPECT_EQ(r.status, 2);
    // An error reported by the service follows "Exception: " directly, while one found by the
    // launcher also names the address. The line break in the check below makes sure that nothing
    // follows the message.
    const std::string prefix =
        GetParam().fromService ? "Exception: " : "Exception: Print service at " + sim->address() + ": ";
    EXPECT_NE(r.err.find(prefix + GetParam().message + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "Connected bots:\nArchetype bots:\n");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LauncherFaults,
    testing::Values(
        FaultCase{"silent", "no reply to printers.list within 500 ms", false},
        FaultCase{"slow:10000", "no reply to printers.list within 500 ms", false},
        FaultCase{"garbage",
                  "bad reply to printers.list: the reply is not JSON (Line 1, Column 1: Syntax error: "
                  "value, object or array expected)",
                  false},
        FaultCase{"close", "the service closed the connection in the middle of the reply to printers.list",
                  false},
        FaultCase{"error", "Simulated failure of the print service", true}),
    [](const auto& info) {
        std::string name = info.param.fault;
        // Test names may not contain a colon: "slow:10000" becomes "slow". Without a colon find
        // gives npos and substr keeps the whole text.
        return name.substr(0, name.find(':'));
    });

}  // namespace
