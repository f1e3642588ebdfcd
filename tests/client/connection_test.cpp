// The connection against small peers written here that misbehave on purpose.
#include "client/addresses.h"
#include "client/connection.h"
#include "client/link.h"
#include "failureof.h"
#include "otheruser.h"
#include "scopedenv.h"
#include "simprocess.h"

#include <tessarix/client.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_sim::failureOf;

// A UNIX socket whose listen queue is full and that never accepts: a connect can only wait.
class FullListener {
public:
    // A failed system call does not throw here. It leaves full() false, so a test must check
    // full() before it relies on the queue.
    explicit FullListener(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and the copy stops one byte short, so sun_path ends in a zero byte
        // whatever the length of the path. A longer path would be cut, not written past the array.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // The order of the && chain matters: without a socket neither bind nor listen is tried,
        // and ok_ then keeps the loop below from running.
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 0) == 0;
        // Fill the queue until a connect would block.
        for (int i = 0; ok_ && i < 8; ++i) {
            // Non-blocking, because a blocking connect would hang the test itself once the queue
            // is full. The socket is stored before the connect, so the destructor also closes the
            // one that found no room.
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            clients_.push_back(client);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                // EAGAIN is how Linux says that the queue of a UNIX listener has no room. A
                // backlog of 0 still takes one connection, so the first connect succeeds and the
                // second ends the loop. Another error leaves full_ false.
                full_ = errno == EAGAIN;
                break;
            }
        }
    }
    // The socket file stays on disk. It goes with the temporary directory, which the test declares
    // before the listener and which therefore outlives it.
    ~FullListener() {
        for (int client : clients_) ::close(client);
        if (fd_ >= 0) ::close(fd_);
    }
    bool full() const { return ok_ && full_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    bool full_ = false;
    std::vector<int> clients_;
};

TEST(ConnectTimeout, IsWordedAlikeForBothKindsOfSocket) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("full.socket").toStdString();
    FullListener listener(path);
    ASSERT_TRUE(listener.full());
    QElapsedTimer clock;
    clock.start();
    // The connection is a temporary inside the lambda, so the wait takes place in its constructor
    // and failureOf catches what that throws.
    const std::string message =
        failureOf([&] { tessarix::Connection(tessarix::UnixAddress(path), {300, 300}); });
    EXPECT_EQ(message, "Print service at unix:" + path + ": no connection within 300 ms");
    // The bound is far above 300 ms, so that a busy machine still passes while a wait of many
    // seconds does not.
    EXPECT_LT(clock.elapsed(), 5000);
}

// ---- Whom the default address trusts ----------------------------------------------------------

// Root's services are trusted by every user; tests of real services run as root, where the
// user's own service is root's, so the rule itself is checked here for other users.
TEST(PeerTrust, OnlyTheUserAndRootAreTrusted) {
    // The rule is not symmetric: uid 1000 accepts a service of uid 0, but uid 0 refuses one of uid
    // 1000. The peer -1 stands for a uid that the system did not report, and it is refused as
    // well.
    const struct {
        long peer, self;
        std::string problem;
    } cases[] = {
        {1000, 1000, ""},
        {0, 1000, ""},
        {0, 0, ""},
        {1001, 1000, "the service there runs as uid 1001, not as this user (uid 1000) or root"},
        {1000, 0, "the service there runs as uid 1000, not as this user (uid 0) or root"},
        {-1, 1000, "the system does not tell which user the service runs as"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tessarix::peerProblem(c.peer, c.self), c.problem) << c.peer << " for " << c.self;
}

using testing_sim::OtherUserService;

// This is the end of the message, to be put after "Print service at unix:<path>". It names uid 0
// as this user, so the tests that compare with it hold only when they run as root.
const std::string refusedOtherUser =
    ": refused: the service there runs as uid 65534, not as this user (uid 0) or root; at the "
    "default address only a service of this user or of root is trusted (give the address with -s "
    "or TESSARIX_SOCKET to use another user's service)";

// A directory that everyone may write to, as /tmp is.
class SharedDirectory : public testing::Test {
protected:
    // QTemporaryDir makes its directory for the owner alone, so a service under another uid could
    // not create its socket there. The mode 01777 opens it and sets the sticky bit. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 01777), 0);
    }
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }

    // As a member it outlives the locals of a test body, so services and sockets are gone before
    // the directory is removed.
    QTemporaryDir dir_;
};

// connectTo takes a pointer to a non-const address, while the tests hold theirs as const or take
// it straight from a temporary. The cast is only valid as long as a const object is not written
// through it.
void connect(tessarix::Tessarix& service, const tessarix::Address& address) {
    service.connectTo(const_cast<tessarix::Address*>(&address));
}

TEST_F(SharedDirectory, TheDefaultAddressRefusesAServiceOfAnotherUser) {
    if (const std::string why = testing_sim::otherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
    // This must come before defaultAddress(), whose result depends on the variable.
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData());
    OtherUserService other(path("tessarix.socket"));
    ASSERT_TRUE(other.ready());
    const auto address = tessarix::Address::defaultAddress();
    // Makes sure that the default address is the very socket of the other user. Otherwise the
    // refusal below could come from some other place.
    ASSERT_EQ(address->text(), "unix:" + path("tessarix.socket"));
    tessarix::Tessarix service;
    EXPECT_EQ(failureOf([&] { connect(service, *address); }),
              "Print service at unix:" + path("tessarix.socket") + refusedOtherUser);
    // Nor does a later request connect again to it.
    EXPECT_NE(failureOf([&] { service.call("printers.list", Json::Value()); })
                  .find(refusedOtherUser),
              std::string::npos);
}

TEST_F(SharedDirectory, AnAddressTheUserGaveReachesAServiceOfAnotherUser) {
    if (const std::string why = testing_sim::otherUserUnavailable(); !why.empty()) GTEST_SKIP() << why;
    OtherUserService other(path("system.socket"));
    ASSERT_TRUE(other.ready());
    tessarix::Tessarix service;
    // The address comes from parse(), not from defaultAddress(), and that alone makes the
    // difference: the kind of peer refused in the test above is accepted here.
    EXPECT_EQ(failureOf([&] { connect(service, *tessarix::Address::parse("unix:" + path("system.socket"))); }),
              "");
    EXPECT_TRUE(service.printers().empty());
}

TEST_F(SharedDirectory, TheDefaultAddressReachesAServiceOfTheSameUser) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData());
    // The service is told its address outright, while the client has to work out the same path
    // from XDG_RUNTIME_DIR. No second user is needed, so this test has no skip.
    testing_sim::SimProcess sim({"--listen", QString::fromStdString("unix:" + path("tessarix.socket"))});
    ASSERT_TRUE(sim.listening()) << sim.standardError();
    tessarix::Tessarix service;
    EXPECT_EQ(failureOf([&] { connect(service, *tessarix::Address::defaultAddress()); }), "");
    EXPECT_FALSE(service.printers().empty());
}

TEST_F(SharedDirectory, WithoutARuntimeDirectoryTheSocketLiesInADirectoryOfTheUsersOwn) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    // The fallback directory is made under TMPDIR, so this keeps the test out of the machine's
    // real temporary directory.
    ScopedEnv temporary("TMPDIR", dir_.path().toLocal8Bit().constData());
    // The name carries the real uid: for uid 1000 it is tessarix-1000 inside the shared directory.
    const std::string directory = path(("tessarix-" + std::to_string(::getuid())).c_str());
    // Asked before the service starts, so the address has to come out right while the directory
    // does not exist yet.
    EXPECT_EQ(tessarix::Address::defaultAddress()->text(), "unix:" + directory + "/tessarix.socket");
    // The service makes the directory, private, and the client finds it there.
    testing_sim::SimProcess sim({});
    ASSERT_TRUE(sim.listening()) << sim.standardError();
    EXPECT_EQ(sim.address(), "unix:" + directory + "/tessarix.socket");
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a good directory would fail the S_ISDIR
    // check.
    ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode must
    // be exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    tessarix::Tessarix service;
    EXPECT_EQ(failureOf([&] { connect(service, *tessarix::Address::defaultAddress()); }), "");
    EXPECT_FALSE(service.printers().empty());
}

// One way in which the user's directory can be wrong, with the words that both the client and the
// service must use for it.
struct DirectoryCase {
    const char* name;
    // Receives the path where the directory is expected and puts the bad thing there.
    std::function<void(const std::string& directory)> make;
    std::string problem;  // after "the directory <path> "
    // Set where the case gives the directory to another owner, which an ordinary user may not do.
    bool needsRoot;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case instead of
// the bytes of the struct.
void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

class UnsafeDirectory : public SharedDirectory, public testing::WithParamInterface<DirectoryCase> {};

TEST_P(UnsafeDirectory, IsRefusedByTheClientAndTheService) {
    const DirectoryCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << testing_sim::otherUserUnavailable();
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv temporary("TMPDIR", dir_.path().toLocal8Bit().constData());
    const std::string directory = path(("tessarix-" + std::to_string(::getuid())).c_str());
    // Has to run before the service starts, because a service that finds nothing at this path
    // makes a good directory itself.
    c.make(directory);
    const auto address = tessarix::Address::defaultAddress();
    tessarix::Tessarix service;
    // Building the default address over a bad directory does not fail; the refusal comes when the
    // client connects.
    EXPECT_EQ(failureOf([&] { connect(service, *address); }),
              "Print service at " + address->text() + ": refused: the directory " + directory + " " +
                  c.problem +
                  "; at the default address only a service of this user or of root is trusted "
                  "(give the address with -s or TESSARIX_SOCKET to use another user's service)");
    // Both variables are still set, so the service works out the same directory and must refuse it
    // for the same reason.
    testing_sim::SimProcess sim({});
    EXPECT_FALSE(sim.listening());
    // Waiting for the exit first means that the error text read below is complete. It is compared
    // as a whole, so an extra line of output would fail the test.
    EXPECT_EQ(sim.waitForExit(), 1);
    EXPECT_EQ(sim.standardError(), "tessarix-sim: Will not listen at the default address: the directory " +
                                       directory + " " + c.problem + "\n");
}

// Each case breaks one rule and keeps the others, so the expected problem is the only one to
// report. OpenToOthers uses chmod because the umask can take bits away from the mode given to
// mkdir. The last lambda puts the case's name into the test's name, where GoogleTest allows no
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnsafeDirectory,
    testing::Values(
        DirectoryCase{"OpenToOthers",
                      [](const std::string& d) { ::mkdir(d.c_str(), 0700); ::chmod(d.c_str(), 0755); },
                      "is open to other users (mode 0755, expected 0700)", false},
        DirectoryCase{"SymbolicLink",
                      [](const std::string& d) {
                          ::mkdir((d + ".real").c_str(), 0700);
                          // The link's target is a directory with the right owner and mode, so
                          // only the link itself can be the reason. If symlink fails, the expected
                          // message does not appear and the test fails there.
                          [[maybe_unused]] const int r = ::symlink((d + ".real").c_str(), d.c_str());
                      },
                      "is a symbolic link", false},
        DirectoryCase{"PlainFile",
                      [](const std::string& d) { QFile file(QString::fromStdString(d)); file.open(QIODevice::WriteOnly); },
                      "is not a directory", false},
        DirectoryCase{"OtherOwner",
                      [](const std::string& d) {
                          ::mkdir(d.c_str(), 0700);
                          // The mode stays 0700, which leaves the owner as the only problem.
                          [[maybe_unused]] const int r = ::chown(d.c_str(), 65534, 65534);
                      },
                      "belongs to uid 65534, not to this user (uid 0)", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
