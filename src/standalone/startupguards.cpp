#include "standalone/startupguards.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace tessarix::startup {
namespace {

// How long a display on another machine may take to accept a connection before the launcher
// leaves the verdict to Qt.
constexpr int remoteDisplayWaitMs = 3000;

// What one attempt to reach a display's socket found. Only Refused makes the launcher give up on
// a display; whatever it cannot tell for sure is left to Qt, as it was before the check.
enum class Probe { Answered, Refused, Unknown };

Probe strongest(Probe a, Probe b) {
    if (a == Probe::Answered || b == Probe::Answered) return Probe::Answered;
    if (a == Probe::Unknown || b == Probe::Unknown) return Probe::Unknown;
    return Probe::Refused;
}

Probe ofConnectError(int error) {
    // A local socket with a full backlog: something listens there.
    if (error == EAGAIN) return Probe::Answered;
    if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) return Probe::Refused;
    return Probe::Unknown;
}

// Connects to a UNIX socket, in the abstract namespace when abstract is set.
Probe probeLocalSocket(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t start = abstract ? 1 : 0;
    if (path.empty() || start + path.size() >= sizeof address.sun_path) return Probe::Unknown;
    std::memcpy(address.sun_path + start, path.data(), path.size());
    // An abstract name is as long as its bytes; a path ends with its terminating zero.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Probe::Unknown;
    const Probe found = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0
                            ? Probe::Answered
                            : ofConnectError(errno);
    ::close(fd);
    return found;
}

Probe probeTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup == EAI_NONAME) return Probe::Refused;
    if (lookup != 0) return Probe::Unknown;
    Probe result = Probe::Refused;
    for (const addrinfo* each = found; each && result != Probe::Answered; each = each->ai_next) {
        const int fd = ::socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                each->ai_protocol);
        if (fd < 0) {
            result = strongest(result, Probe::Unknown);
            continue;
        }
        Probe probe = Probe::Answered;
        if (::connect(fd, each->ai_addr, each->ai_addrlen) != 0) {
            const int error = errno;
            probe = error == EINPROGRESS ? Probe::Unknown : ofConnectError(error);
            pollfd wait{fd, POLLOUT, 0};
            if (error == EINPROGRESS && ::poll(&wait, 1, remoteDisplayWaitMs) == 1) {
                int outcome = 0;
                socklen_t size = sizeof outcome;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &outcome, &size);
                probe = outcome == 0 ? Probe::Answered : ofConnectError(outcome);
            }
        }
        ::close(fd);
        result = strongest(result, probe);
    }
    ::freeaddrinfo(found);
    return result;
}

// An X display name is [protocol/][host]:number[.screen]. Without a host (or with "unix") the
// server is on this machine, at /tmp/.X11-unix/X<number> (also in the abstract namespace); an
// empty host falls back to TCP on this machine, as the X client library does; any other host is
// reached over TCP at port 6000 + number. Forms the launcher does not know are left to Qt.
Probe probeX(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos || colon + 1 >= name.size()) return Probe::Unknown;
    std::size_t digits = colon + 1;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == colon + 1 || digits - colon > 6 || (digits < name.size() && name[digits] != '.'))
        return Probe::Unknown;
    const int number = std::atoi(name.c_str() + colon + 1);
    std::string host = name.substr(0, colon);
    if (!host.empty() && (host.front() == '/' || host.back() == ':')) return Probe::Unknown;
    std::string protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty() || host == "unix" || protocol == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        const Probe local = strongest(probeLocalSocket(path, true), probeLocalSocket(path, false));
        if (local != Probe::Refused || !host.empty() || !protocol.empty()) return local;
        host = "localhost";
    }
    return probeTcp(host, 6000 + number);
}

// A Wayland display is a socket: WAYLAND_DISPLAY as a path, or a name in XDG_RUNTIME_DIR.
Probe probeWayland(const std::string& name) {
    if (name.front() == '/') return probeLocalSocket(name, false);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The Wayland client library refuses to look anywhere else.
    if (runtime.isEmpty()) return Probe::Refused;
    return probeLocalSocket(runtime.toStdString() + '/' + name, false);
}

bool waylandPlatformInstalled() {
    QStringList directories = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    directories.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
#else
    directories.append(QLibraryInfo::location(QLibraryInfo::PluginsPath));
#endif
    for (const QString& directory : directories) {
        if (directory.isEmpty()) continue;
        const QDir platforms(directory + QLatin1String("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) return true;
    }
    return false;
}

// Whether Qt would try Wayland before falling back to X. Qt 5 does when the session says it is a
// Wayland one, except under GNOME; Qt 6 is taken to try it whenever it can, so that the check
// never refuses a display Qt would have used.
bool qtTriesWayland() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    if (qgetenv("XDG_SESSION_TYPE") != "wayland") return false;
    const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP").toLower() + ':' +
                                qgetenv("XDG_SESSION_DESKTOP").toLower();
    if (desktops.contains("gnome")) return false;
#endif
    return waylandPlatformInstalled();
}

bool platformChosen(int count, char** vector) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < count && vector[i]; ++i) {
        if (std::strcmp(vector[i], "-platform") == 0 || std::strcmp(vector[i], "--platform") == 0)
            return true;
    }
    return false;
}

// Whether fd is a pipe or socket whose reader has closed its end.
bool readerHasGone(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
        return false;
    pollfd probe{fd, POLLOUT, 0};
    return ::poll(&probe, 1, 0) == 1 && (probe.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace

// Standard descriptors that the caller closed would be taken by the first descriptors the process
// opens (Qt's event descriptor, the log, the service connection), and the help, a list or a
// message would be written there. /dev/null opened for reading stands in for each: nothing to
// read, and writing fails as on a closed descriptor, so the output check still reports it.
void occupyClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is fd itself: the ones below it are open by now.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// `tessarix-ui --list | head -1` must end the same way whether the reader left before the first
// write or after it, and whether or not a socket of Qt's has already set the signal aside.
void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

// Qt aborts when it cannot reach a display, before the command line is even read. People run
// --help and --list over SSH and from scripts, so without a display that answers, and without a
// platform of the user's choice, the application starts on the offscreen platform.
Display prepareDisplay(int count, char** argv) {
    if (platformChosen(count, argv)) return Display::Usable;
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    Display display = Display::Absent;
    if (!x.isEmpty() || !wayland.isEmpty()) {
        if (!x.isEmpty() && probeX(x.toStdString()) != Probe::Refused) return Display::Usable;
        if (!wayland.isEmpty() && qtTriesWayland() && probeWayland(wayland.toStdString()) != Probe::Refused)
            return Display::Usable;
        display = Display::Unreachable;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return display;
}

// Qt 5 scales the windows for the screen's DPI only when the user asks for it, and rounds the
// factor; Qt 6 always scales and keeps fractions. Both builds keep Qt 5's defaults, and the user's
// own settings (the same variables on both, Qt 5's older QT_AUTO_SCREEN_SCALE_FACTOR included)
// still decide.
void keepQt5ScalingDefaults() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
        const bool asked = qEnvironmentVariableIntValue("QT_AUTO_SCREEN_SCALE_FACTOR") != 0;
        qputenv("QT_ENABLE_HIGHDPI_SCALING", asked ? "1" : "0");
    }
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR_ROUNDING_POLICY"))
        qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
#endif
}

void drawIconsAtScreenScale() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

const char* windowRefusal(Display display) {
    switch (display) {
    case Display::Absent:
        return "No display is available to show the window: set DISPLAY or WAYLAND_DISPLAY, or "
               "choose a platform with -platform\n";
    case Display::Unreachable:
        return "The display could not be opened to show the window: check DISPLAY or "
               "WAYLAND_DISPLAY, or choose a platform with -platform\n";
    case Display::Usable:
        break;
    }
    return nullptr;
}

// The help and the lists are the whole result of their run: a standard output that could not
// take them must not end in success.
void exitAfterOutput(int status) {
    // The standard output stream shares the C stream's buffer, so its flush may already be the
    // one that fails: errno is read after both.
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout.good();
    const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (streamFailed || flushFailed) {
        const int error = errno;
        // A reader that stopped reading (head, a closed pager) wanted no more: nothing to say.
        // The write that failed may lie behind, so the pipe itself is asked too.
        if (error != EPIPE && !readerHasGone(STDOUT_FILENO))
            std::fprintf(stderr, "Cannot write to the standard output: %s\n",
                         error ? std::strerror(error) : "write error");
        std::exit(2);
    }
    std::exit(status);
}

}  // namespace tessarix::startup
