// The asynchronous way of driving a Link (link.h), for the windows: one request on a connection
// of its own, driven by the socket's signals, so that a window keeps painting and answering input
// while the service takes its time. Where it connects, whom it trusts, its waits, limits and the
// texts of its failures are the Link's, as for the launcher's blocking Connection.
#pragma once

#include "client/link.h"

#include <tessarix/client.h>

#include <json/value.h>

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace tessarix {

// What came back for one request: the reply line, or why none came.
class AsyncReply {
public:
    // The result of the request. Throws as Tessarix::call does: JsonRpcException for an error
    // reply, std::runtime_error for every other failure (not reached, timed out, malformed).
    Json::Value result() const;
    // The printers of a "printers.list" reply, with the same failures.
    std::vector<Printer> printers() const;

    const std::string& method() const { return reply_.method; }

private:
    friend class AsyncCall;

    ReplyLine reply_;
    std::string failure_;
};

// Not a Q_OBJECT: it only receives signals (the socket's, the timer's), so it needs no moc.
class AsyncCall : public QObject {
public:
    using Done = std::function<void(const AsyncReply&)>;

    // Sends method to the service at address (the launcher's, with whom it trusts; null when the
    // launcher had none). Starts from the event loop, never inside the constructor. done runs
    // exactly once, from the event loop, unless the call is destroyed first: destroying it drops
    // the request and its reply. Do not destroy the call inside done; deleteLater() it there.
    AsyncCall(const Address* address, const std::string& method, const Json::Value& params, Done done,
              QObject* parent = nullptr);
    ~AsyncCall() override;

    bool finished() const { return phase_ == Phase::Finished; }

private:
    enum class Phase { Starting, Connecting, Exchanging, Finished };

    // Runs one step of the call; a failure that the Link throws ends it.
    template <typename Step>
    void step(Step f);
    void start();
    void lookedUp();
    void attempt();
    void connected();
    void readable();
    void closed();
    void socketFailed();
    void timedOut();
    // Ends the call: failure empty for a reply line, else the whole message.
    void finish(const std::string& failure);

    std::unique_ptr<Link> link_;
    AsyncReply reply_;
    Json::Value params_;
    Done done_;
    Phase phase_ = Phase::Starting;
    QTimer* timer_;
    std::unique_ptr<HostLookup> lookup_;
    bool lookingUp_ = false;
};

}  // namespace tessarix
