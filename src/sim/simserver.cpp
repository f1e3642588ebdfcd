/*
 * Serves requests, one per line, to many clients on the event loop's thread with non-blocking
 * sockets. listen binds the address, and acceptClients turns waiting clients into Connections that
 * are looked up by id. Received bytes go into a connection's LineBuffer; process takes lines out,
 * answer makes the reply or the simulated fault, and send and flush write it. The event handlers
 * end with settle, which drops the connection or decides which notifiers are on, so a Connection
 * must not be touched after it. Reading and answering pause while too many reply bytes wait.
 */
#include "sim/simserver.h"

#include "client/addresses.h"
#include "sim/dispatch.h"
#include "sim/linebuffer.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// How long to stop accepting when no descriptor is left even to refuse a client.
constexpr int acceptPauseMs = 100;

// lstat does not follow symbolic links, so a link to a socket exists but is not a socket here. Any
// lstat failure counts as not existing.
bool isSocketFile(const std::string& path, bool& exists) {
    struct stat info {};
    exists = ::lstat(path.c_str(), &info) == 0;
    return exists && S_ISSOCK(info.st_mode);
}

// Reads errno, so it must follow the failed call directly, before anything else can change errno.
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// The flags apply to the new socket: on Linux it does not inherit the listener's non-blocking
// mode.
int acceptOne(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); }

// Tells a client that it cannot be served and closes it. Best effort: the client may be gone.
void refuse(int fd, const std::string& detail) {
    const std::string line = refusal(TooManyClients, "Too many clients", detail) + "\n";
    [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Read what the client already sent: closing with unread input resets a TCP connection,
    // which can destroy the refusal before the client reads it.
    char sink[4096];
    // At most 16 reads of 4096 bytes, 64 KiB in all, so that a client that keeps sending cannot
    // hold up the event loop.
    for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

[[noreturn]] void cannotListen(const tessarix::Address& address, const std::string& why) {
    throw std::runtime_error("cannot listen on " + address.text() + ": " + why);
}

// Returns a listening descriptor that the caller must close, or throws with nothing left open. It
// has to be non-blocking: acceptClients calls accept until it would block, and a blocking listener
// would stop the event loop there.
int boundSocket(const tessarix::Address& address, int family, const sockaddr* where, socklen_t size) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) cannotListen(address, std::strerror(errno));
    const int on = 1;
    // Lets a restarted service bind its port while old connections are still in TIME_WAIT. Unix
    // sockets have leftover names instead, which takeOverSocketFile handles.
    if (family != AF_UNIX) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, where, size) != 0 || ::listen(fd, 128) != 0) {
        // close may change errno, so the reason is kept first.
        const int error = errno;
        ::close(fd);
        cannotListen(address, std::strerror(error));
    }
    return fd;
}

// A socket file at path that nobody listens on is left behind by a service that is gone: ours.
void takeOverSocketFile(const std::string& path, const tessarix::Address& address) {
    bool exists = false;
    if (isSocketFile(path, exists)) {
        QLocalSocket probe;
        // Only a connection attempt tells a live service from a leftover file. If none is made
        // within a second, the file is removed, because bind fails on a name that exists.
        probe.connectToServer(QString::fromStdString(path));
        if (probe.waitForConnected(1000))
            throw std::runtime_error("another service is already listening on " + address.text());
        ::unlink(path.c_str());
    } else if (exists) {
        throw std::runtime_error(path + " exists and is not a socket; not replacing it");
    }
}

// A literal address needs no lookup. For a name, fromName blocks until the lookup ends, and the
// first address found is the only one used.
QHostAddress resolve(const tessarix::TcpAddress& tcp) {
    QHostAddress host;
    if (host.setAddress(QString::fromStdString(tcp.host()))) return host;
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(tcp.host()));
    if (info.addresses().isEmpty()) cannotListen(tcp, "host not found");
    return info.addresses().first();
}

}  // namespace

// The flags go from false to true and never back; settle acts on them.
struct SimServer::Connection {
    // Notifier and timer callbacks carry this id, not a pointer, since the connection may be gone
    // when they run. Ids count up and are not handed out again, unlike descriptors.
    std::uint64_t id = 0;
    int fd = -1;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
    LineBuffer input{maxRequestBytes};
    std::string output;
    std::size_t sent = 0;  // bytes of output already written
    std::size_t delayed = 0;  // bytes of replies held back by the slow fault, not yet in output
    bool peerDone = false;  // the client sent its last byte
    bool closing = false;   // no more requests: close once the output is written
    bool failed = false;    // the connection broke: close now

    std::size_t unsent() const { return output.size() - sent; }
    // What waits for the client: held-back replies count as much as unsent ones.
    std::size_t waiting() const { return unsent() + delayed; }
};

Fault parseFault(const std::string& text) {
    Fault fault;
    if (text == "silent") fault.kind = Fault::Silent;
    else if (text == "garbage") fault.kind = Fault::Garbage;
    else if (text == "close") fault.kind = Fault::Close;
    else if (text == "error") fault.kind = Fault::Error;
    else if (text.compare(0, 5, "slow:") == 0) {
        const std::string ms = text.substr(5);
        char* end = nullptr;
        const long value = std::strtol(ms.c_str(), &end, 10);
        // strtol leaves end at the first character it did not use, the 'x' in "12x". For an empty
        // text that is the final zero, hence the separate test. A number too large for a long
        // comes back as the largest or smallest long and fails the range test.
        if (ms.empty() || *end != '\0' || value < 0 || value > 3600 * 1000)
            throw std::invalid_argument("bad delay in '" + text + "'; expected slow:<milliseconds>");
        fault.kind = Fault::Slow;
        fault.delayMs = static_cast<int>(value);
    } else {
        throw std::invalid_argument("unknown fault '" + text +
                                    "'; expected silent, garbage, close, error or slow:<ms>");
    }
    return fault;
}

SimServer::SimServer(State& state, const MethodTable& table, Fault fault, QObject* parent)
    : QObject(parent), state_(state), table_(table), fault_(fault) {
    acceptPause_.setSingleShot(true);
    acceptPause_.setInterval(acceptPauseMs);
    connect(&acceptPause_, &QTimer::timeout, this, [this] {
        // refuseWaitingClients may have failed to reopen the spare descriptor; without it, clients
        // cannot be refused when descriptors run out.
        if (spare_ < 0) spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (acceptNotifier_) acceptNotifier_->setEnabled(true);
        acceptClients();
    });
}

SimServer::~SimServer() { close(); }

// Returns the address as clients can use it: for TCP with the port really bound, which matters
// when port 0 was asked for. Throws when it cannot listen.
std::string SimServer::listen(const tessarix::Address& address) {
    std::string text = address.text();
    if (const auto* local = dynamic_cast<const tessarix::UnixAddress*>(&address)) {
        // Made absolute so that close removes the right file even if the working directory changes
        // in between.
        const std::string path =
            QFileInfo(QString::fromStdString(local->path())).absoluteFilePath().toStdString();
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        // The terminating zero must fit too: with Linux's 108 bytes, a path may have at most 107.
        if (path.size() >= sizeof where.sun_path) cannotListen(address, "the socket path is too long");
        std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
        takeOverSocketFile(path, address);
        listener_ = boundSocket(address, AF_UNIX, reinterpret_cast<const sockaddr*>(&where), sizeof where);
        socketPath_ = path;
        // What this service made, to remove at the end only if it is still there.
        struct stat made {};
        if (::lstat(path.c_str(), &made) == 0) socketFile_ = {made.st_dev, made.st_ino};
    } else {
        const auto& tcp = dynamic_cast<const tessarix::TcpAddress&>(address);
        const QHostAddress host = resolve(tcp);
        // Large and aligned enough for either address family.
        sockaddr_storage where{};
        socklen_t size = 0;
        if (host.protocol() == QAbstractSocket::IPv4Protocol) {
            auto* in = reinterpret_cast<sockaddr_in*>(&where);
            in->sin_family = AF_INET;
            in->sin_port = htons(tcp.port());
            // toIPv4Address gives a number in host byte order, so it is converted; the IPv6 bytes
            // below are already in network order and are copied as they are.
            in->sin_addr.s_addr = htonl(host.toIPv4Address());
            size = sizeof *in;
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&where);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(tcp.port());
            const Q_IPV6ADDR bytes = host.toIPv6Address();
            std::memcpy(&in6->sin6_addr, &bytes, sizeof in6->sin6_addr);
            size = sizeof *in6;
        }
        listener_ = boundSocket(address, where.ss_family, reinterpret_cast<const sockaddr*>(&where), size);
        // getsockname takes the room available on entry and returns the length used, so size must
        // be set back to the whole buffer.
        size = sizeof where;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &size);
        const in_port_t port = where.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&where)->sin_port
                                                          : reinterpret_cast<sockaddr_in6*>(&where)->sin6_port;
        text = tessarix::TcpAddress(tcp.host(), ntohs(port)).text();
    }
    // A descriptor held in reserve: closing it frees one slot, so that clients can still be
    // accepted and refused when the process has run out.
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    acceptNotifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, [this] { acceptClients(); });
    return text;
}

// May be called more than once: each step leaves its member empty, null or -1, so that a repeat
// skips it.
void SimServer::close() {
    acceptPause_.stop();
    // The notifier goes before its descriptor is closed, or Qt would be watching a number that may
    // soon belong to something else.
    delete acceptNotifier_;
    acceptNotifier_ = nullptr;
    while (!connections_.empty()) drop(*connections_.begin()->second);
    if (listener_ >= 0) ::close(listener_);
    if (spare_ >= 0) ::close(spare_);
    listener_ = spare_ = -1;
    if (!socketPath_.empty()) {
        // Another service may have taken the name over since: its socket stays.
        struct stat now {};
        // Device and inode as noted in listen identify the file. If they could not be read then,
        // socketFile_ is empty and the file is left alone.
        if (::lstat(socketPath_.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && socketFile_ &&
            now.st_dev == socketFile_->first && now.st_ino == socketFile_->second)
            ::unlink(socketPath_.c_str());
        socketPath_.clear();
        socketFile_.reset();
    }
}

void SimServer::acceptClients() {
    for (;;) {
        const int fd = acceptOne(listener_);
        if (fd >= 0) {
            // Clients over the limit are accepted and told so, instead of waiting unanswered in
            // the listen queue.
            if (connections_.size() < maxClients) adopt(fd);
            else refuse(fd, "the service serves at most " + std::to_string(maxClients) + " clients at once");
            continue;
        }
        // ECONNABORTED concerns only a client that left before it was accepted; the next one may
        // be fine.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (wouldBlock()) return;
        if ((errno == EMFILE || errno == ENFILE) && refuseWaitingClients()) return;
        // Nothing to refuse the waiting clients with: the listening socket stays readable, so
        // wait a little instead of asking again at once.
        acceptNotifier_->setEnabled(false);
        acceptPause_.start();
        return;
    }
}

// Uses the spare descriptor's slot to turn away the waiting clients. True only when the queue is
// empty and the spare is held again; otherwise the caller pauses accepting.
bool SimServer::refuseWaitingClients() {
    if (spare_ < 0) return false;
    ::close(spare_);
    spare_ = -1;
    // One free slot is enough for any number of clients, since refuse closes each before the next
    // is accepted.
    int fd;
    while ((fd = acceptOne(listener_)) >= 0) refuse(fd, "the service has run out of file descriptors");
    // errno still belongs to the accept that ended the loop; the open below could overwrite it.
    const bool drained = wouldBlock();
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return drained && spare_ >= 0;
}

void SimServer::adopt(int fd) {
    auto connection = std::make_unique<Connection>();
    const std::uint64_t id = nextId_++;
    connection->id = id;
    connection->fd = fd;
    connection->reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connection->writer = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    // A socket with room in its send buffer counts as writable, so this notifier would fire
    // without pause. settle turns it on only while output waits.
    connection->writer->setEnabled(false);
    connect(connection->reader, &QSocketNotifier::activated, this, [this, id] { onReadable(id); });
    connect(connection->writer, &QSocketNotifier::activated, this, [this, id] { onWritable(id); });
    connections_.emplace(id, std::move(connection));
}

SimServer::Connection* SimServer::find(std::uint64_t id) {
    const auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

void SimServer::onReadable(std::uint64_t id) {
    Connection* connection = find(id);
    if (!connection) return;
    char chunk[64 * 1024];
    // One read for each event: if more is waiting, the socket stays readable and the notifier
    // fires again, so other clients get their turn in between.
    const ssize_t got = ::recv(connection->fd, chunk, sizeof chunk, 0);
    if (got > 0) connection->input.append(chunk, static_cast<std::size_t>(got));
    else if (got == 0) connection->peerDone = true;
    else if (errno != EINTR && !wouldBlock()) connection->failed = true;
    // Also needed at the end of the stream: complete lines still in the buffer are answered, and
    // then closing is set.
    process(*connection);
    settle(*connection);
}

void SimServer::onWritable(std::uint64_t id) {
    Connection* connection = find(id);
    if (!connection) return;
    // Flushing first lowers waiting(), which may let process take up requests again.
    flush(*connection);
    process(*connection);  // requests held back while the replies waited
    settle(*connection);
}

// Answers buffered lines until none is complete, the connection is ending, or more than
// maxUnsentBytes wait. The limit is tested before a line is taken, so the last reply may exceed it
// by its own size. Lines left over stay in input, so whatever lowers waiting() must call process
// again.
void SimServer::process(Connection& connection) {
    while (!connection.closing && !connection.failed && connection.waiting() <= maxUnsentBytes) {
        std::string_view line;
        switch (connection.input.next(line)) {
        case LineBuffer::Next::Line:
            answer(connection, line);
            break;
        case LineBuffer::Next::NeedMore:
            // A last line without its '\n' is no request.
            if (connection.peerDone) connection.closing = true;
            return;
        case LineBuffer::Next::TooLong:
            send(connection, refusal(InvalidRequest, "Invalid Request",
                                     "a request line longer than " +
                                         std::to_string(maxRequestBytes >> 20) + " MiB") + "\n");
            // The buffer cannot get past such a line. settle keeps the connection open until the
            // refusal is written.
            connection.closing = true;
            return;
        }
    }
}

void SimServer::answer(Connection& connection, std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos || fault_.kind == Fault::Silent) return;
    if (fault_.kind == Fault::Garbage) {
        send(connection, "this is not JSON-RPC at all\n");
        return;
    }
    std::optional<std::string> reply;
    if (fault_.kind == Fault::Error) {
        Json::Value data(Json::objectValue);
        data["fault"] = "error";
        data["detail"] = "the stand-in service was started to fail every request";
        reply = errorReply(line, -32000, "Simulated failure of the print service", data);
    } else {
        reply = handleRequest(state_, table_, line);
    }
    // No reply means that nothing is sent, whatever the fault.
    if (!reply) return;
    if (fault_.kind == Fault::Close) {
        // Half a reply and no '\n', then the end of the connection: of 101 bytes the client gets
        // 50.
        reply->resize(reply->size() / 2);
        send(connection, std::move(*reply));
        connection.closing = true;
        return;
    }
    reply->push_back('\n');
    if (fault_.kind == Fault::Slow) {
        // Counted from now on, so that held-back replies slow down reading like unsent ones, and a
        // client that has finished sending is not dropped before they go out.
        connection.delayed += reply->size();
        // With this as the context object, the timer's function does not run once the server is
        // destroyed.
        QTimer::singleShot(fault_.delayMs, this, [this, id = connection.id, text = std::move(*reply)]() mutable {
            if (Connection* later = find(id)) {
                // The size must be taken off before the next line moves the text away.
                later->delayed -= text.size();
                send(*later, std::move(text));
                process(*later);  // requests held back while the replies waited
                settle(*later);
            }
        });
        return;
    }
    send(connection, std::move(*reply));
}

void SimServer::send(Connection& connection, std::string text) {
    if (connection.failed) return;
    // With nothing waiting, the text becomes the buffer without a copy; otherwise it is added at
    // the end, which keeps replies in order.
    if (connection.unsent() == 0) {
        connection.output = std::move(text);
        connection.sent = 0;
    } else {
        connection.output += text;
    }
    flush(connection);
}

void SimServer::flush(Connection& connection) {
    while (connection.unsent() > 0) {
        const ssize_t n = ::send(connection.fd, connection.output.data() + connection.sent, connection.unsent(),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            connection.sent += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // A full send buffer is no failure: the rest stays in output until onWritable
            // continues.
            if (!wouldBlock()) connection.failed = true;
            break;
        }
    }
    if (connection.unsent() == 0) {
        connection.output.clear();
        connection.sent = 0;
    } else if (connection.sent > connection.output.size() / 2) {
        // Cutting only after more than half is written means that fewer bytes are moved than were
        // sent, so a slow reader does not cause repeated copying of a long output. Of 100 bytes,
        // 40 sent changes nothing; 60 sent moves the last 40 to the front.
        connection.output.erase(0, connection.sent);
        connection.sent = 0;
    }
}

// The connection may be destroyed on return. A closing one lives on until both its unsent and its
// held-back replies are out.
void SimServer::settle(Connection& connection) {
    if (connection.failed || (connection.closing && connection.waiting() == 0)) {
        drop(connection);
        return;
    }
    connection.writer->setEnabled(connection.unsent() > 0);
    // At the end of the stream a socket stays readable, so the reader must be off or it would fire
    // endlessly. Leaving data unread above the limit makes the kernel's buffers fill and slows the
    // client down.
    connection.reader->setEnabled(!connection.closing && !connection.peerDone &&
                                  connection.waiting() <= maxUnsentBytes);
}

void SimServer::drop(Connection& connection) {
    // The notifiers may be the sender of the signal being handled: delete them later.
    for (QSocketNotifier* notifier : {connection.reader, connection.writer}) {
        // Deletion happens only back in the event loop, but the descriptor is closed below, so the
        // notifiers must stop watching it now.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    ::close(connection.fd);
    // This destroys the Connection, so the caller's reference is no longer valid.
    connections_.erase(connection.id);
}

}  // namespace sim
