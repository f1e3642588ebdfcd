#include "client/connection.h"
#include "client/localfailure.h"

#include "client/addresses.h"
#include "client/rpc.h"
#include "client/visibletext.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpSocket>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tessarix {

namespace {

[[noreturn]] void fail(const std::string& address, const std::string& cause) {
    // The address and the system's text may hold anything; the message must stay one plain line.
    throw std::runtime_error(text::visible("Print service at " + address + ": " + cause));
}

std::string localDetail(QLocalSocket& socket) { return socket.errorString().toStdString(); }

const char* const trustHint =
    "; at the default address only a service of this user or of root is trusted (give the "
    "address with -s or TESSARIX_SOCKET to use another user's service)";

// The user that the process at the other end of a connected UNIX socket runs as, or -1 when
// the system does not say.
long peerUser(qintptr descriptor) {
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
        return static_cast<long>(credentials.uid);
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(static_cast<int>(descriptor), &user, &group) == 0) return static_cast<long>(user);
#endif
    return -1;
}

// Before a connection to the default address: its directory must be this user's alone.
void checkPrivateDirectory(const UnixAddress& address, const std::string& text) {
    if (address.privateDirectory().empty()) return;
    const std::string problem = address::privateDirectoryProblem(address.privateDirectory());
    if (!problem.empty())
        fail(text, "refused: the directory " + address.privateDirectory() + " " + problem + trustHint);
}

// After it: the service must run as this user or as root.
void checkPeer(QLocalSocket& socket, const std::string& text) {
    const long user = peerUser(socket.socketDescriptor());
    const long self = static_cast<long>(::getuid());
    if (user == self || user == 0) return;
    socket.abort();
    fail(text, user < 0 ? "refused: the system does not tell which user the service runs as" +
                              std::string(trustHint)
                        : "refused: the service there runs as uid " + std::to_string(user) +
                              ", not as this user (uid " + std::to_string(self) + ") or root" +
                              trustHint);
}

std::unique_ptr<QIODevice> openLocal(const UnixAddress& address, const std::string& text,
                                     int timeoutMs) {
    const bool sameUserOnly = address.trust() == UnixAddress::Trust::SameUserOnly;
    if (sameUserOnly) checkPrivateDirectory(address, text);
    // Relative paths mean the working directory (Qt would take them relative to its temp dir).
    const QString path = QFileInfo(QString::fromStdString(address.path())).absoluteFilePath();
    if (static_cast<std::size_t>(path.toLocal8Bit().size()) > address::maxSocketPathBytes())
        fail(text, "the absolute socket path is longer than the system allows");
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path, QIODevice::ReadWrite);
    if (socket->state() != QLocalSocket::ConnectedState && !socket->waitForConnected(timeoutMs)) {
        const auto failure = socket->error() == QLocalSocket::UnknownSocketError
                                 ? LocalFailure::TimedOut
                                 : classifyLocalFailure(socket->error());
        fail(text, describeLocalFailure(failure, failure == LocalFailure::TimedOut
                                                     ? "within " + std::to_string(timeoutMs) + " ms"
                                                     : localDetail(*socket)));
    }
    if (sameUserOnly) checkPeer(*socket, text);
    return socket;
}

// What a name lookup found, shared with the thread that does it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    std::vector<QHostAddress> addresses;
};

// The addresses of host, found within timeoutMs. The system's lookup cannot be given a time limit
// nor be cancelled, so it runs on a thread of its own; when the time is up that thread is left to
// finish alone and what it finds is dropped.
std::vector<QHostAddress> lookUp(const std::string& host, const std::string& text, int timeoutMs) {
    QHostAddress literal;
    if (literal.setAddress(QString::fromStdString(host))) return {literal};
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* found = nullptr;
        const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        std::vector<QHostAddress> addresses;
        for (const addrinfo* a = status == 0 ? found : nullptr; a != nullptr; a = a->ai_next)
            addresses.emplace_back(a->ai_addr);
        if (found != nullptr) ::freeaddrinfo(found);
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->status = status;
        lookup->addresses = std::move(addresses);
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return lookup->finished; }))
        fail(text, "no connection within " + std::to_string(timeoutMs) +
                       " ms: the lookup of the host name did not finish");
    if (lookup->status == EAI_NONAME || (lookup->status == 0 && lookup->addresses.empty()))
        fail(text, "host not found (" + host + ")");
    if (lookup->status != 0)
        fail(text, "cannot look up " + host + " (" + ::gai_strerror(lookup->status) + ")");
    return lookup->addresses;
}

std::unique_ptr<QIODevice> openTcp(const TcpAddress& address, const std::string& text,
                                   int timeoutMs) {
    // The lookup counts against the connect wait: Qt's own would wait as long as the resolver.
    QElapsedTimer clock;
    clock.start();
    const std::vector<QHostAddress> candidates = lookUp(address.host(), text, timeoutMs);
    QAbstractSocket::SocketError error = QAbstractSocket::SocketTimeoutError;
    QString errorText;
    for (const QHostAddress& candidate : candidates) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) break;
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(candidate, address.port(), QIODevice::ReadWrite);
        if (socket->waitForConnected(static_cast<int>(left))) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return socket;
        }
        // The next address of the host may answer.
        error = socket->error();
        errorText = socket->errorString();
    }
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(text, "connection refused (is the print service running?)");
    case QAbstractSocket::SocketTimeoutError:
        fail(text, "no connection within " + std::to_string(timeoutMs) + " ms");
    default:
        fail(text, "cannot connect (" + errorText.toStdString() + ")");
    }
}

bool isConnected(QIODevice& device) {
    if (auto* local = qobject_cast<QLocalSocket*>(&device))
        return local->state() == QLocalSocket::ConnectedState;
    return static_cast<QAbstractSocket&>(device).state() == QAbstractSocket::ConnectedState;
}

bool waitForReadyRead(QIODevice& device, int ms) { return device.waitForReadyRead(ms); }

// An open connection with nothing waiting, told by one non-blocking peek at the socket; when the
// peek says anything else (closed, bytes waiting, an error), the caller asks Qt as before.
bool idleAndOpen(QIODevice& device) {
    if (device.bytesAvailable() > 0) return false;
    const auto* local = qobject_cast<QLocalSocket*>(&device);
    const qintptr descriptor = local != nullptr
                                   ? local->socketDescriptor()
                                   : static_cast<QAbstractSocket&>(device).socketDescriptor();
    if (descriptor < 0) return false;
    char byte = 0;
    const ssize_t got = ::recv(static_cast<int>(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

LocalFailure classifyLocalFailure(QLocalSocket::LocalSocketError error) {
    switch (error) {
    case QLocalSocket::ServerNotFoundError: return LocalFailure::NoSuchSocket;
    case QLocalSocket::ConnectionRefusedError: return LocalFailure::Refused;
    case QLocalSocket::SocketAccessError: return LocalFailure::PermissionDenied;
    case QLocalSocket::SocketTimeoutError: return LocalFailure::TimedOut;
    default: return LocalFailure::Other;
    }
}

std::string describeLocalFailure(LocalFailure failure, const std::string& detail) {
    switch (failure) {
    case LocalFailure::NoSuchSocket:
        return "no such socket (is the print service running?)";
    case LocalFailure::Refused:
        return "connection refused: the socket file exists but no service listens on it";
    case LocalFailure::PermissionDenied:
        return "permission denied: this user may not open the socket";
    case LocalFailure::TimedOut:
        return "no connection " + detail;
    case LocalFailure::Other:
        break;
    }
    return "cannot connect (" + detail + ")";
}

int timeouts::fromEnvironment(int fallback) {
    const char* text = std::getenv("TESSARIX_TIMEOUT_MS");
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value <= 0 || value > 24L * 3600 * 1000) return fallback;
    return static_cast<int>(value);
}

Connection::Connection(const Address& address, int timeoutMs) : addressText_(address.text()) {
    if (const auto* local = dynamic_cast<const UnixAddress*>(&address))
        socket_ = openLocal(*local, addressText_, timeoutMs);
    else if (const auto* tcp = dynamic_cast<const TcpAddress*>(&address))
        socket_ = openTcp(*tcp, addressText_, timeoutMs);
    else
        fail(addressText_, "unsupported kind of address");
}

Connection::~Connection() = default;

bool Connection::isOpen() {
    if (!isConnected(*socket_)) return false;
    // The usual case before a request, without Qt's wait and its poll.
    if (idleAndOpen(*socket_)) return true;
    // Lets the socket notice a close that happened while nobody was reading.
    waitForReadyRead(*socket_, 0);
    if (socket_->bytesAvailable() > 0) socket_->readAll();  // Nothing was asked: stale bytes.
    return isConnected(*socket_);
}

QByteArray Connection::exchange(const std::string& request, const std::string& method,
                                int timeoutMs) {
    const std::string about = "the request " + method;
    QElapsedTimer clock;
    clock.start();
    auto remaining = [&] { return static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed())); };

    pending_.clear();
    if (socket_->write(request.data(), static_cast<qint64>(request.size())) !=
        static_cast<qint64>(request.size()))
        fail(addressText_, "cannot send " + about + " (" + socket_->errorString().toStdString() + ")");
    while (socket_->bytesToWrite() > 0) {
        if (!isConnected(*socket_))
            fail(addressText_, "the connection closed while sending " + about);
        if (remaining() == 0 || !socket_->waitForBytesWritten(remaining()))
            if (socket_->bytesToWrite() > 0)
                fail(addressText_, "could not send " + about + " within " +
                                       std::to_string(timeoutMs) + " ms");
    }

    int searched = 0;
    for (;;) {
        // memchr looks at many bytes at a time, QByteArray::indexOf at one.
        const void* found = std::memchr(pending_.constData() + searched, '\n',
                                        static_cast<std::size_t>(pending_.size() - searched));
        if (found != nullptr) {
            const int newline = static_cast<int>(static_cast<const char*>(found) - pending_.constData());
            // One reply per request: whatever follows the line is not ours and is dropped.
            QByteArray line;
            line.swap(pending_);
            line.truncate(newline);
            return line;
        }
        searched = pending_.size();
        if (static_cast<std::size_t>(pending_.size()) > rpc::maxReplyBytes)
            fail(addressText_, "the reply to " + method + " is larger than " +
                                   std::to_string(rpc::maxReplyBytes >> 20) + " MiB");
        if (const qint64 available = socket_->bytesAvailable(); available > 0) {
            // Straight into the line buffer, never more than one byte past the limit.
            const qint64 room = static_cast<qint64>(rpc::maxReplyBytes) + 1 - pending_.size();
            const int chunk = static_cast<int>(std::min(available, room));
            const int old = pending_.size();
            pending_.resize(old + chunk);
            const qint64 got = socket_->read(pending_.data() + old, chunk);
            pending_.resize(old + static_cast<int>(std::max<qint64>(got, 0)));
            continue;
        }
        if (!isConnected(*socket_))
            fail(addressText_, pending_.isEmpty()
                                   ? "the service closed the connection without answering " + method
                                   : "the service closed the connection in the middle of the reply to " + method);
        const int left = remaining();
        if (left == 0 || !waitForReadyRead(*socket_, left)) {
            if (socket_->bytesAvailable() > 0) continue;
            if (!isConnected(*socket_)) continue;  // Reported above with what had arrived.
            fail(addressText_, "no reply to " + method + " within " + std::to_string(timeoutMs) + " ms");
        }
    }
}

}  // namespace tessarix
