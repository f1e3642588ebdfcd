/*
 * Holds a connection to the print service and the state of one request on it, and leaves the
 * waiting to its drivers, AsyncCall and Connection. A driver runs a HostLookup when hostToLookUp
 * is not empty and hands it to lookedUp, then alternates nextSocket and startConnecting until a
 * socket connects. After that it calls connected, send, receive until it returns true, and
 * takeReply. Failures leave through fail as a std::runtime_error that names the address.
 * link::result and link::printers decode the finished line without needing the Link.
 */
#include "client/link.h"

#include "client/addresses.h"
#include "client/rpc.h"
#include "client/visibletext.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpSocket>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tessarix {

namespace {

[[noreturn]] void failAt(const std::string& address, const std::string& cause) {
    // The address and the system's or the service's text may hold anything; the message must
    // stay one plain line.
    throw std::runtime_error(text::visible("Print service at " + address + ": " + cause));
}

const char* const trustHint =
    "; at the default address only a service of this user or of root is trusted (give the "
    "address with -s or TESSARIX_SOCKET to use another user's service)";

// The user that the process at the other end of a connected UNIX socket runs as, or -1 when
// the system does not say.
long peerUser(qintptr descriptor) {
#ifdef SO_PEERCRED
    // The kernel supplies these credentials, so they do not depend on what the peer sends.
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

LocalFailure classifyLocalFailure(QLocalSocket::LocalSocketError error) {
    switch (error) {
    case QLocalSocket::ServerNotFoundError: return LocalFailure::NoSuchSocket;
    case QLocalSocket::ConnectionRefusedError: return LocalFailure::Refused;
    case QLocalSocket::SocketAccessError: return LocalFailure::PermissionDenied;
    case QLocalSocket::SocketTimeoutError:
    case QLocalSocket::UnknownSocketError: return LocalFailure::TimedOut;
    default: return LocalFailure::Other;
    }
}

qintptr descriptorOf(const QIODevice& device) {
    if (const auto* local = qobject_cast<const QLocalSocket*>(&device)) return local->socketDescriptor();
    return static_cast<const QAbstractSocket&>(device).socketDescriptor();
}

bool connectedState(const QIODevice& device) {
    if (const auto* local = qobject_cast<const QLocalSocket*>(&device))
        return local->state() == QLocalSocket::ConnectedState;
    return static_cast<const QAbstractSocket&>(device).state() == QAbstractSocket::ConnectedState;
}

// An open connection with nothing waiting, told by one non-blocking peek at the socket; when the
// peek says anything else (closed, bytes waiting, an error), the caller asks Qt.
bool idleAndOpen(QIODevice& device) {
    // A peek at the descriptor misses bytes that Qt has already read into its own buffer, so they
    // are asked for first.
    if (device.bytesAvailable() > 0) return false;
    const qintptr descriptor = descriptorOf(device);
    if (descriptor < 0) return false;
    char byte = 0;
    const ssize_t got = ::recv(static_cast<int>(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // recv gives 0 after the peer closed and 1 when a byte waits; EAGAIN or EWOULDBLOCK is the
    // answer of an open, silent connection. MSG_PEEK leaves a waiting byte for Qt.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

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

// Yields "" for this user and for uid 0. An unknown peer, -1 from peerUser, is refused like a
// foreign one: with self 1000, the peers 1000 and 0 pass, 1001 and -1 do not.
std::string peerProblem(long peer, long self) {
    if (peer == self || peer == 0) return {};
    if (peer < 0) return "the system does not tell which user the service runs as";
    return "the service there runs as uid " + std::to_string(peer) + ", not as this user (uid " +
           std::to_string(self) + ") or root";
}

// ---- Replies ------------------------------------------------------------------------------------

namespace {

[[noreturn]] void malformed(const ReplyLine& reply, const rpc::ProtocolError& e) {
    failAt(reply.address, "bad reply to " + reply.method + ": " + e.what());
}

}  // namespace

// Translates just rpc::ProtocolError, adding the address and the method; other exceptions from the
// decoder reach the caller as they are. malformed does not return, so no value is needed after the
// catch.
Json::Value link::result(const ReplyLine& reply) {
    try {
        return rpc::decodeReply(reply.line.constData(), static_cast<std::size_t>(reply.line.size()), reply.id);
    } catch (const rpc::ProtocolError& e) {
        malformed(reply, e);
    }
}

std::vector<Printer> link::printers(const ReplyLine& reply) {
    try {
        return rpc::decodePrinterList(reply.line.constData(), static_cast<std::size_t>(reply.line.size()),
                                      reply.id);
    } catch (const rpc::ProtocolError& e) {
        malformed(reply, e);
    }
}

void link::notConnected() { throw std::runtime_error("Not connected to the print service"); }

// ---- Host lookup --------------------------------------------------------------------------------

struct HostLookup::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    std::vector<std::string> addresses;
    std::function<void()> notify;
};

HostLookup::HostLookup(std::shared_ptr<State> state) : state(std::move(state)) {}

// notify runs on the lookup's thread with the mutex held, at most once. It must not call wait,
// forget or Link::lookedUp, which lock that mutex and would deadlock; AsyncCall posts to its own
// thread instead.
std::unique_ptr<HostLookup> HostLookup::start(const std::string& host, std::function<void()> notify) {
    auto state = std::make_shared<State>();
    state->notify = std::move(notify);
    // getaddrinfo takes no time limit, so it runs on a detached thread. The thread holds its own
    // share of state, which keeps it alive when the HostLookup is destroyed first.
    std::thread([state, host] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* found = nullptr;
        const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        std::vector<std::string> addresses;
        for (const addrinfo* a = status == 0 ? found : nullptr; a != nullptr; a = a->ai_next)
            addresses.push_back(QHostAddress(a->ai_addr).toString().toStdString());
        if (found != nullptr) ::freeaddrinfo(found);
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->status = status;
        state->addresses = std::move(addresses);
        state->finished = true;
        state->done.notify_all();
        // Under the lock, so that forget() cannot return while it runs.
        if (state->notify) std::exchange(state->notify, {})();
    }).detach();
    return std::unique_ptr<HostLookup>(new HostLookup(std::move(state)));
}

HostLookup::~HostLookup() { forget(); }

// False means that the lookup is still running after ms. The predicate covers one that finished
// before the wait began.
bool HostLookup::wait(int ms) {
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->finished; });
}

// Once this returns, notify will not run any more: either it has run, under the same lock, or it
// is cleared here. The lookup itself goes on to its end.
void HostLookup::forget() {
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->notify = nullptr;
}

// ---- Link ---------------------------------------------------------------------------------------

Link::Link(const Address& address, timeouts::Waits waits) : addressText_(address.text()), waits_(waits) {
    if (const auto* unix = dynamic_cast<const UnixAddress*>(&address)) {
        local_ = true;
        if (unix->trust() == UnixAddress::Trust::SameUserOnly) {
            // Anyone may listen first where everyone may write: the socket must lie in a
            // directory of this user's alone, and be no link to some other service's socket.
            checkPeer_ = true;
            if (!unix->privateDirectory().empty()) {
                const std::string problem = address::privateDirectoryProblem(unix->privateDirectory());
                if (!problem.empty())
                    fail("refused: the directory " + unix->privateDirectory() + " " + problem + trustHint);
            }
            struct stat info {};
            if (::lstat(unix->path().c_str(), &info) == 0 && S_ISLNK(info.st_mode))
                fail("refused: the socket " + unix->path() + " is a symbolic link" + trustHint);
        }
        // Relative paths mean the working directory (Qt would take them relative to its temp dir).
        path_ = QFileInfo(QString::fromStdString(unix->path())).absoluteFilePath();
        // parseUnix measured the path as given. "run/t.sock" has 10 bytes, but in a working
        // directory of 100 bytes it becomes 111, over the 107 of Linux.
        if (static_cast<std::size_t>(path_.toLocal8Bit().size()) > address::maxSocketPathBytes())
            fail("the absolute socket path is longer than the system allows");
    } else if (const auto* tcp = dynamic_cast<const TcpAddress*>(&address)) {
        port_ = tcp->port();
        QHostAddress literal;
        // A literal address needs no resolver and is the sole candidate; for a name, candidates_
        // stays empty until lookedUp fills it, and nextSocket returns null until then.
        if (literal.setAddress(QString::fromStdString(tcp->host())))
            candidates_.push_back(tcp->host());
        else
            lookupHost_ = tcp->host();
    } else {
        fail("unsupported kind of address");
    }
}

Link::~Link() {
    // Closing a socket may emit signals; the driver that listened to them is going away.
    if (socket_) socket_->blockSignals(true);
    for (auto& retired : retired_) retired->blockSignals(true);
}

void Link::fail(const std::string& cause) const { failAt(addressText_, cause); }

void Link::lookedUp(const HostLookup& lookup) {
    const std::lock_guard<std::mutex> lock(lookup.state->mutex);
    const int status = lookup.state->status;
    // An empty list with status 0 counts as not found, so a normal return leaves at least one
    // candidate.
    if (status == EAI_NONAME || (status == 0 && lookup.state->addresses.empty()))
        fail("host not found (" + lookupHost_ + ")");
    if (status != 0) fail("cannot look up " + lookupHost_ + " (" + ::gai_strerror(status) + ")");
    candidates_ = lookup.state->addresses;
    nextCandidate_ = 0;
}

void Link::lookupTimedOut() {
    fail("no connection within " + std::to_string(waits_.connectMs) +
         " ms: the lookup of the host name did not finish");
}

QIODevice* Link::nextSocket() {
    // A UNIX socket is tried once; TCP goes through candidates_. When nothing is left, the last
    // socket stays in place, because connectFailed reads its error.
    const bool more = local_ ? !socket_ && retired_.empty() : nextCandidate_ < candidates_.size();
    if (!more) return nullptr;
    if (socket_) {
        socket_->blockSignals(true);
        // Retired and not deleted: AsyncCall comes here from a slot of this very socket, whose
        // signal is still being emitted. Blocking its signals keeps late errors from the driver.
        retired_.push_back(std::move(socket_));
    }
    if (local_)
        socket_ = std::make_unique<QLocalSocket>();
    else
        socket_ = std::make_unique<QTcpSocket>();
    return socket_.get();
}

void Link::startConnecting() {
    if (local_) {
        static_cast<QLocalSocket&>(*socket_).connectToServer(path_, QIODevice::ReadWrite);
        return;
    }
    // The index moves on here and not in nextSocket, so each nextSocket must be followed by one
    // startConnecting, or the same address stays next.
    static_cast<QTcpSocket&>(*socket_).connectToHost(
        QHostAddress(QString::fromStdString(candidates_[nextCandidate_++])), port_, QIODevice::ReadWrite);
}

bool Link::isConnected() const { return socket_ && connectedState(*socket_); }

// Call it once the socket is connected and before send: for a SameUserOnly address it looks at who
// is at the other end, so that no request goes to a service that fails the check.
void Link::connected() {
    if (local_) {
        if (!checkPeer_) return;
        const std::string problem = peerProblem(peerUser(descriptorOf(*socket_)), static_cast<long>(::getuid()));
        if (problem.empty()) return;
        // Hung up at once, without telling a driver that the service closed the connection.
        socket_->blockSignals(true);
        static_cast<QLocalSocket&>(*socket_).abort();
        fail("refused: " + problem + trustHint);
    }
    // Turns off Nagle's algorithm, so a short request does not wait for an earlier segment to be
    // acknowledged.
    static_cast<QTcpSocket&>(*socket_).setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// The driver passes timedOut, because its clock can run out while the socket itself reports no
// error. Otherwise the last socket's error selects the text.
void Link::connectFailed(bool timedOut) {
    const std::string within = "within " + std::to_string(waits_.connectMs) + " ms";
    if (local_) {
        const auto* socket = static_cast<const QLocalSocket*>(socket_.get());
        const LocalFailure failure = timedOut || !socket ? LocalFailure::TimedOut : classifyLocalFailure(socket->error());
        fail(describeLocalFailure(failure, failure == LocalFailure::TimedOut ? within
                                                                             : socket->errorString().toStdString()));
    }
    const auto* socket = static_cast<const QTcpSocket*>(socket_.get());
    if (timedOut || !socket || socket->error() == QAbstractSocket::SocketTimeoutError)
        fail("no connection " + within);
    if (socket->error() == QAbstractSocket::ConnectionRefusedError)
        fail("connection refused (is the print service running?)");
    fail("cannot connect (" + socket->errorString().toStdString() + ")");
}

// Clears what remains of an earlier reply and takes the next id, which takeReply hands on so that
// the decoder gets it with the line. The write may only queue the bytes; sending tells whether
// some still wait in Qt's buffer.
void Link::send(const std::string& method, const Json::Value& params) {
    method_ = method;
    pending_.clear();
    searched_ = 0;
    newline_ = -1;
    const std::string request = rpc::encodeRequest(++lastId_, method, params);
    const auto size = static_cast<qint64>(request.size());
    if (!socket_ || socket_->write(request.data(), size) != size)
        fail("cannot send the request " + method + " (" +
             (socket_ ? socket_->errorString().toStdString() : std::string("not connected")) + ")");
}

bool Link::sending() const { return socket_ && socket_->bytesToWrite() > 0; }

// Gathers the reply over as many calls as it takes. True means that a whole line lies in pending_
// up to newline_, and it stays true until takeReply or send resets that.
bool Link::receive() {
    if (newline_ >= 0) return true;
    for (;;) {
        const qint64 available = socket_->bytesAvailable();
        if (available <= 0) return false;
        // Straight into the line buffer, never more than one byte past the limit.
        const qint64 room = static_cast<qint64>(rpc::maxReplyBytes) + 1 - pending_.size();
        // With a limit of 100 and 90 bytes held, room is 11, so a line of 100 bytes and its
        // newline still fit.
        const int chunk = static_cast<int>(std::min(available, room));
        const int old = pending_.size();
        pending_.resize(old + chunk);
        const qint64 got = socket_->read(pending_.data() + old, chunk);
        pending_.resize(old + static_cast<int>(std::max<qint64>(got, 0)));
        // memchr looks at many bytes at a time, QByteArray::indexOf at one.
        const void* found = std::memchr(pending_.constData() + searched_, '\n',
                                        static_cast<std::size_t>(pending_.size() - searched_));
        if (found != nullptr) {
            newline_ = static_cast<int>(static_cast<const char*>(found) - pending_.constData());
            return true;
        }
        // The next search starts behind these bytes, so a reply that comes in many pieces is
        // scanned once.
        searched_ = pending_.size();
        if (static_cast<std::size_t>(pending_.size()) > rpc::maxReplyBytes)
            fail("the reply to " + method_ + " is larger than " + std::to_string(rpc::maxReplyBytes >> 20) +
                 " MiB");
        if (got <= 0) return false;
    }
}

void Link::closedEarly() {
    fail(pending_.isEmpty() ? "the service closed the connection without answering " + method_
                            : "the service closed the connection in the middle of the reply to " + method_);
}

// Bytes still in the write buffer tell a request that did not go out from one that got no answer.
void Link::requestTimedOut() {
    const std::string within = " within " + std::to_string(waits_.requestMs) + " ms";
    fail(sending() ? "could not send the request " + method_ + within : "no reply to " + method_ + within);
}

// Call it after receive has returned true, since newline_ is where the line is cut. For {"id":1},
// a newline and more bytes, newline_ is 8 and the line keeps the 8 bytes before it. The swap
// leaves pending_ empty without copying the reply.
ReplyLine Link::takeReply() {
    ReplyLine reply{addressText_, method_, lastId_, QByteArray()};
    // One reply per request: whatever follows the line is not ours and is dropped.
    reply.line.swap(pending_);
    reply.line.truncate(newline_);
    searched_ = 0;
    newline_ = -1;
    return reply;
}

bool Link::isOpen() {
    if (!isConnected()) return false;
    // The usual case before a request, without Qt's wait and its poll.
    if (idleAndOpen(*socket_)) return true;
    // Lets the socket notice a close that happened while nobody was reading.
    socket_->waitForReadyRead(0);
    // Left in the buffer, they would be read as the beginning of the next reply.
    if (socket_->bytesAvailable() > 0) socket_->readAll();  // Nothing was asked: stale bytes.
    return isConnected();
}

}  // namespace tessarix
