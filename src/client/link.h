// What a connection to the print service means, in one place: where an address leads (a path
// made absolute, a host looked up within the wait), whom the default address trusts, the waits,
// the framing of one request and its reply line, ids, the size limit, the decoding of replies,
// and the wording of every failure. Two thin drivers only wait for the socket: Connection blocks
// the thread (the launcher), AsyncCall follows the socket's signals (the windows). Every failure
// that a Link throws is a std::runtime_error "Print service at <address>: <cause>", written
// visibly; a JsonRpcException carries the service's own error.
#pragma once

#include "client/waits.h"

#include <tessarix/client.h>

#include <json/value.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace tessarix {

// A reply line as it came, with what is needed to read it.
struct ReplyLine {
    std::string address;
    std::string method;
    std::int64_t id = 0;
    QByteArray line;
};

// The message for a UNIX-domain connection that failed, by the kind of failure.
enum class LocalFailure { NoSuchSocket, Refused, PermissionDenied, TimedOut, Other };
std::string describeLocalFailure(LocalFailure failure, const std::string& detail);

// Why a service that runs as uid peer (-1: the system does not say) is not trusted at the
// default address by a client that runs as uid self, or "" when it is.
std::string peerProblem(long peer, long self);

namespace link {
// The result of the reply. Throws JsonRpcException for an error reply and std::runtime_error for
// a malformed one.
Json::Value result(const ReplyLine& reply);
// The printers of a "printers.list" reply, with the same failures.
std::vector<Printer> printers(const ReplyLine& reply);
// The failure of a window's request when the launcher had no usable address.
[[noreturn]] void notConnected();
}  // namespace link

// The addresses of a host name, looked up on a thread of its own: the system's lookup can be
// given no time limit nor be cancelled. When the wait is over, the thread is left to finish
// alone and what it finds is dropped.
class HostLookup {
public:
    // notify, when given, runs once on the lookup's thread when it is finished, unless
    // forget() came first.
    static std::unique_ptr<HostLookup> start(const std::string& host, std::function<void()> notify = {});
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;
    // Waits up to ms for the lookup; true when it finished.
    bool wait(int ms);
    // No notification after this returns.
    void forget();

    struct State;
    const std::shared_ptr<State> state;

private:
    explicit HostLookup(std::shared_ptr<State> state);
};

class Link {
public:
    // Makes the checks that come before connecting (at the default address: the private
    // directory and the socket; the length of an absolute socket path). Throws.
    Link(const Address& address, timeouts::Waits waits);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    const std::string& addressText() const { return addressText_; }
    const timeouts::Waits& waits() const { return waits_; }

    // ---- Connecting. A driver looks the host up when one is named, then connects to each
    // candidate in turn until one answers or the connect wait is over.

    // The host name to look up first, or "" when there is none (a path, a literal address).
    const std::string& hostToLookUp() const { return lookupHost_; }
    // Takes what the lookup found; throws when it found nothing.
    void lookedUp(const HostLookup& lookup);
    [[noreturn]] void lookupTimedOut();
    // A new socket for the next candidate (the Link keeps it), or null when none is left. The
    // driver connects to its signals, if it needs them, then calls startConnecting. After it the
    // socket may be connected already, or have failed.
    QIODevice* nextSocket();
    void startConnecting();
    QIODevice* socket() const { return socket_.get(); }
    bool isConnected() const;
    // The socket is connected: checks whom it reached (throws when refused) and sets it up.
    void connected();
    // The attempt failed or the wait is over: throws the reason.
    [[noreturn]] void connectFailed(bool timedOut);

    // ---- One request at a time.

    // Writes the request with the next id of this connection. Throws when it cannot be sent.
    void send(const std::string& method, const Json::Value& params);
    bool sending() const;
    // Takes the bytes that have arrived (never more than the reply limit, never a buffer sized
    // for more); true when the reply line is complete. Throws when it is too large.
    bool receive();
    // The service closed the connection before the reply was complete.
    [[noreturn]] void closedEarly();
    // The request wait is over.
    [[noreturn]] void requestTimedOut();
    // The complete reply line; whatever followed it is dropped.
    ReplyLine takeReply();

    // Whether the connection is still open, as far as can be told without waiting: notices a
    // close by the service since the last request.
    bool isOpen();

private:
    [[noreturn]] void fail(const std::string& cause) const;

    std::string addressText_;
    timeouts::Waits waits_;
    bool local_ = false;
    bool checkPeer_ = false;
    QString path_;  // absolute socket path
    std::string lookupHost_;
    std::uint16_t port_ = 0;
    std::vector<std::string> candidates_;  // literal host addresses, in the order to try
    std::size_t nextCandidate_ = 0;
    std::unique_ptr<QIODevice> socket_;
    // Sockets of attempts that failed: kept until the link goes, as a driver may still be in
    // one of their signals.
    std::vector<std::unique_ptr<QIODevice>> retired_;
    std::int64_t lastId_ = 0;
    std::string method_;
    QByteArray pending_;
    int searched_ = 0;
    int newline_ = -1;
};

}  // namespace tessarix
