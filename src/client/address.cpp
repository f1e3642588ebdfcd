/*
 * Turns service address text into UnixAddress and TcpAddress objects and back, and chooses the
 * default address. Parsing goes by prefix to parseUnix or parseTcp, and bad input ends in refuse,
 * which throws std::invalid_argument. The default address carries SameUserOnly and, outside the
 * runtime directory, a private directory. A listener has to pass such an address to
 * prepareToListen before it binds, since that call creates and checks the directory.
 */
#include "client/addresses.h"

#include "client/visibletext.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHostAddress>
#include <QString>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tessarix {

namespace {

const char* const expected = "expected unix:<path> or tcp:<host>:<port>";

[[noreturn]] void refuse(const std::string& text, const std::string& what,
                         const std::string& hint = expected) {
    // Keeps the message one printable line, whatever the text holds.
    throw std::invalid_argument(
        text::visible("Invalid service address '" + text + "': " + what + "; " + hint));
}

bool isHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_';
}

std::unique_ptr<Address> parseUnix(const std::string& text, const std::string& path) {
    if (path.empty()) refuse(text, "the socket path is missing", "expected unix:<path>");
    // System calls read the path as a C string and would stop at the NUL, reaching a different,
    // shorter path.
    if (path.find('\0') != std::string::npos)
        refuse(text, "the socket path contains a NUL byte", "expected unix:<path>");
    // A longer path would be cut short by the system and name another socket.
    if (path.size() > address::maxSocketPathBytes())
        refuse(text,
               "the socket path is " + std::to_string(path.size()) + " bytes long, the system allows " +
                   std::to_string(address::maxSocketPathBytes()),
               "expected a shorter path");
    // The constructor's defaults apply: Trust::AnyService and no private directory, so a path that
    // came as text gets no check of who answers.
    return std::make_unique<UnixAddress>(path);
}

// Splits the text after "tcp:". For "[::1]:8080" the bracket closes at 4, so the host is
// rest.substr(1, 3), "::1", and the port starts at 6; for "printer:8080" the last colon, at 7, is
// the border.
std::unique_ptr<Address> parseTcp(const std::string& text, const std::string& rest,
                                  bool allowAnyPort) {
    const char* const hint = "expected tcp:<host>:<port>, with an IPv6 host in brackets";
    std::string host;
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos) refuse(text, "the IPv6 host has no closing bracket", hint);
        host = rest.substr(1, close - 1);
        if (close + 1 >= rest.size() || rest[close + 1] != ':')
            refuse(text, "the port is missing", hint);
        port = rest.substr(close + 2);
        QHostAddress v6;
        if (host.empty() || !v6.setAddress(QString::fromStdString(host)) ||
            v6.protocol() != QAbstractSocket::IPv6Protocol)
            refuse(text, "'" + host + "' is not an IPv6 address", hint);
    } else {
        // The last colon is taken so that an unbracketed "::1:80" yields the host "::1" and gets
        // the message about brackets.
        const auto colon = rest.rfind(':');
        if (colon == std::string::npos) refuse(text, "the port is missing", hint);
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.empty()) refuse(text, "the host is missing", hint);
        if (host.find(':') != std::string::npos)
            refuse(text, "an IPv6 host must be written in brackets", hint);
        for (char c : host)
            if (!isHostNameChar(c)) refuse(text, "'" + host + "' is not a host name", hint);
    }
    if (port.empty()) refuse(text, "the port is missing", hint);
    // strtol would accept a sign or leading blanks and could overflow; five digits at most keep
    // the value at or below 99999. Leading zeros pass, so "00080" is port 80.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        refuse(text, "'" + port + "' is not a port number", "expected a port from 1 to 65535");
    const long value = std::strtol(port.c_str(), nullptr, 10);
    if (value > 65535 || (value == 0 && !allowAnyPort))
        refuse(text, "port " + port + " is out of range", "expected a port from 1 to 65535");
    return std::make_unique<TcpAddress>(host, static_cast<std::uint16_t>(value));
}

bool isDirectory(const char* path) {
    struct stat info {};
    return path != nullptr && *path != '\0' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the per-user directory is made when there is no runtime directory: the temporary
// directory the user chose, as other per-user sockets are, or /tmp.
std::string temporaryDirectory() {
    const char* chosen = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored: the address would change with the working directory.
    if (chosen != nullptr && chosen[0] == '/' && isDirectory(chosen)) {
        std::string path = chosen;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
    return "/tmp";
}

// 07777 drops the file type bits: a directory with st_mode 040755 gives "0755".
std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

Address::~Address() = default;

UnixAddress::UnixAddress(std::string path, Trust trust, std::string privateDirectory)
    : path_(std::move(path)), trust_(trust), privateDirectory_(std::move(privateDirectory)) {}

std::string UnixAddress::text() const { return "unix:" + path_; }

TcpAddress::TcpAddress(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

std::string TcpAddress::text() const {
    // parseTcp lets a colon through in an IPv6 host alone, so a colon is enough to tell that the
    // text needs brackets to parse again.
    const bool v6 = host_.find(':') != std::string::npos;
    return "tcp:" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

// On Linux sun_path has 108 bytes, so the result is 107.
std::size_t address::maxSocketPathBytes() {
    // sun_path also holds the terminating NUL.
    return sizeof(sockaddr_un{}.sun_path) - 1;
}

std::unique_ptr<Address> address::parse(const std::string& text, bool allowAnyPort) {
    if (text.empty()) refuse(text, "the address is empty");
    if (text.compare(0, 5, "unix:") == 0) return parseUnix(text, text.substr(5));
    if (text.compare(0, 4, "tcp:") == 0) return parseTcp(text, text.substr(4), allowAnyPort);
    refuse(text, "unknown kind of address");
}

std::unique_ptr<Address> Address::parse(const std::string& text) {
    return address::parse(text, false);
}

std::unique_ptr<Address> address::copy(const Address& address) {
    // The text holds neither trust nor private directory; parsing it again would turn SameUserOnly
    // into AnyService and drop the check of who answers.
    if (const auto* local = dynamic_cast<const UnixAddress*>(&address))
        return std::make_unique<UnixAddress>(*local);
    return Address::parse(address.text());
}

std::string address::privateDirectoryProblem(const std::string& directory) {
    struct stat info {};
    // lstat looks at a link itself, where stat would follow it and judge its target.
    if (::lstat(directory.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : "cannot be examined: " + std::string(std::strerror(errno));
    if (S_ISLNK(info.st_mode)) return "is a symbolic link";
    if (!S_ISDIR(info.st_mode)) return "is not a directory";
    if (info.st_uid != ::getuid())
        return "belongs to uid " + std::to_string(info.st_uid) + ", not to this user (uid " +
               std::to_string(::getuid()) + ")";
    // 077 selects the group and other bits: 0750 & 077 is 050 and is refused, 0700 leaves 0.
    if ((info.st_mode & 077) != 0)
        return "is open to other users (mode " + octalMode(info.st_mode) + ", expected 0700)";
    return {};
}

void address::prepareToListen(const Address& address) {
    const auto* local = dynamic_cast<const UnixAddress*>(&address);
    if (local == nullptr || local->privateDirectory().empty()) return;
    const std::string& directory = local->privateDirectory();
    // Creates first and examines afterwards, so a directory that was already there, even one made
    // by another user a moment earlier, goes through the same check. The umask can only take bits
    // from 0700.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create the private directory " + text::visible(directory) +
                                 ": " + std::strerror(errno));
    if (const std::string problem = privateDirectoryProblem(directory); !problem.empty())
        throw std::runtime_error("Will not listen at the default address: the directory " +
                                 text::visible(directory) + " " + problem);
}

std::unique_ptr<Address> Address::defaultAddress() {
    using Trust = UnixAddress::Trust;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isDirectory(runtime)) {
        // No private directory is named here; a Link still refuses a symbolic link and checks the
        // peer's user.
        std::string path = std::string(runtime) + "/tessarix.socket";
        if (path.size() <= address::maxSocketPathBytes())
            return std::make_unique<UnixAddress>(std::move(path), Trust::SameUserOnly);
    }
    // A directory that everyone may write to: the socket lies in a directory of this user's own.
    const std::string name = "/tessarix-" + std::to_string(::getuid());
    std::string directory = temporaryDirectory() + name;
    // The suffix is 16 bytes, so with a limit of 107 a directory over 91 bytes is replaced;
    // "/tmp/tessarix-1000" takes 18.
    if (directory.size() + std::strlen("/tessarix.socket") > address::maxSocketPathBytes())
        directory = "/tmp" + name;
    return std::make_unique<UnixAddress>(directory + "/tessarix.socket", Trust::SameUserOnly,
                                         directory);
}

}  // namespace tessarix
