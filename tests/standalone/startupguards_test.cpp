// The display check on its own: a display that answers (or that the launcher cannot judge) is
// left to Qt, one where nothing answers starts the offscreen platform. The whole-process tests
// cover what the launcher then says; a display that answers cannot be faked for a whole process,
// as Qt would go on to talk to it.
#include "standalone/startupguards.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using tessarix::startup::Display;

// Listens where an X server of display 4712 would, on this machine: in the abstract namespace,
// and over TCP on the loopback address when that port is free.
class FakeXServer {
public:
    FakeXServer() {
        local_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The display number is part of the socket name, so this has to match the 4712 used in the
        // cases that expect an answer.
        const std::string name = "/tmp/.X11-unix/X4712";
        // Copying from the second byte leaves the first as the zero set by the initialiser, which
        // is what puts the name in the abstract namespace and creates no file under /tmp.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        // An abstract name is delimited by this length, not by a terminator. With the 20
        // characters of the name it is the offset of sun_path + 21; passing the size of the whole
        // structure would make the trailing zeros part of the name, and a client asking for the
        // exact name would not find it.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // Nothing ever calls accept: the kernel completes connections into the backlog, which is
        // enough for a connect to succeed. A failure is only recorded here, and the test decides
        // what to do about it.
        localListening_ = ::bind(local_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                          ::listen(local_, 4) == 0;
        tcp_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in inet{};
        inet.sin_family = AF_INET;
        // X over TCP uses port 6000 plus the display number, here 10712.
        inet.sin_port = htons(6000 + 4712);
        inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        tcpListening_ = ::bind(tcp_, reinterpret_cast<const sockaddr*>(&inet), sizeof inet) == 0 &&
                        ::listen(tcp_, 4) == 0;
    }
    ~FakeXServer() {
        ::close(local_);
        ::close(tcp_);
    }
    // A copy would close the same two descriptors a second time.
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;

    bool localListening() const { return localListening_; }
    bool tcpListening() const { return tcpListening_; }

private:
    int local_ = -1;
    int tcp_ = -1;
    bool localListening_ = false;
    bool tcpListening_ = false;
};

// Sets the variables for one case and puts back what was there.
class Environment {
public:
    // All four variables are saved and cleared before the case's own are set, so the desktop
    // session running the tests cannot influence a result.
    explicit Environment(const std::map<const char*, const char*>& values) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qunsetenv(name);
        }
        // The map is ordered by pointer, not by text, so the order of setting is unspecified; that
        // is harmless because each variable is independent.
        for (const auto& [name, value] : values) qputenv(name, value);
    }
    ~Environment() {
        for (const Saved& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    struct Saved {
        const char* name;
        // Kept apart from the value because qgetenv returns an empty array both for an unset
        // variable and for one set to nothing.
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

struct DisplayCase {
    const char* name;
    std::map<const char*, const char*> environment;
    std::vector<const char*> arguments;
    Display expected;
    // What QT_QPA_PLATFORM holds afterwards: the user's choice, "offscreen", or nothing.
    const char* platform;
    // Set for cases that need the loopback listener; they are skipped when its port is taken.
    bool needsTcp = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DisplayCase.
void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheck, LeavesToQtOnlyWhatItCannotRefuse) {
    const DisplayCase& c = GetParam();
    // The server runs in every case, so display 4711 is refused for its number while another
    // display is answering.
    const FakeXServer server;
    ASSERT_TRUE(server.localListening()) << "display :4712 is taken on this machine";
    if (c.needsTcp && !server.tcpListening()) GTEST_SKIP() << "port 10712 is taken";
    if (::access("/tmp/.X11-unix/X4711", F_OK) == 0) GTEST_SKIP() << "display :4711 exists";
    // Declared after the checks above, and restored when the test body ends.
    const Environment environment(c.environment);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("tessarix-ui"));
    for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
    // Laid out like the argv of main: the closing null is in the vector but not in the count, so
    // "-platform xcb" gives four entries and a count of 3.
    argv.push_back(nullptr);
    EXPECT_EQ(tessarix::startup::prepareDisplay(static_cast<int>(argv.size()) - 1, argv.data()), c.expected);
    // An unset variable compares equal to "", so an empty expectation does not tell unset from set
    // to nothing.
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platform));
}

// Display :4711 appears both alone, giving Unreachable, and with a chosen platform, giving Usable:
// the user's choice wins over the check. Case names become test names, so they must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayCheck,
    ::testing::Values(
        DisplayCase{"LocalServerAnswers", {{"DISPLAY", ":4712"}}, {}, Display::Usable, ""},
        DisplayCase{"LocalServerWithScreenAnswers", {{"DISPLAY", "unix:4712.0"}}, {}, Display::Usable, ""},
        DisplayCase{"ServerOverTcpAnswers", {{"DISPLAY", "127.0.0.1:4712"}}, {}, Display::Usable, "", true},
        DisplayCase{"NamedProtocolAnswers", {{"DISPLAY", "tcp/127.0.0.1:4712"}}, {}, Display::Usable, "", true},
        DisplayCase{"NothingAnswers", {{"DISPLAY", ":4711"}}, {}, Display::Unreachable, "offscreen"},
        DisplayCase{"NothingAnswersOverTcp", {{"DISPLAY", "127.0.0.1:4711"}}, {}, Display::Unreachable,
                    "offscreen"},
        DisplayCase{"XAnswersBesideAMissingWaylandSocket",
                    {{"DISPLAY", ":4712"}, {"WAYLAND_DISPLAY", "wayland-missing"}}, {}, Display::Usable, ""},
        DisplayCase{"MissingWaylandSocketAlone", {{"WAYLAND_DISPLAY", "wayland-missing"}}, {},
                    Display::Unreachable, "offscreen"},
        DisplayCase{"NameItCannotReadIsLeftToQt", {{"DISPLAY", "nonsense"}}, {}, Display::Usable, ""},
        DisplayCase{"NoDisplay", {}, {}, Display::Absent, "offscreen"},
        DisplayCase{"PlatformChosenInTheEnvironment", {{"DISPLAY", ":4711"}, {"QT_QPA_PLATFORM", "xcb"}}, {},
                    Display::Usable, "xcb"},
        DisplayCase{"PlatformChosenOnTheCommandLine", {{"DISPLAY", ":4711"}}, {"-platform", "xcb"},
                    Display::Usable, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Usable must give a null pointer, not an empty text, hence the pointer comparison; the other two
// compare characters, including the final newline.
TEST(WindowRefusal, SaysWhyForEachDisplayThatCannotShowAWindow) {
    EXPECT_EQ(tessarix::startup::windowRefusal(Display::Usable), nullptr);
    EXPECT_STREQ(tessarix::startup::windowRefusal(Display::Absent),
                 "No display is available to show the window: set DISPLAY or WAYLAND_DISPLAY, or "
                 "choose a platform with -platform\n");
    EXPECT_STREQ(tessarix::startup::windowRefusal(Display::Unreachable),
                 "The display could not be opened to show the window: check DISPLAY or "
                 "WAYLAND_DISPLAY, or choose a platform with -platform\n");
}

}  // namespace
