// One request to the print service that waits without blocking the thread: it opens a connection
// of its own and is driven by the socket's signals, so that a window keeps painting and answering
// input while the service takes its time. The waits are those of the blocking client: the connect
// wait, then the request wait (TESSARIX_TIMEOUT_MS replaces both), and the texts of its failures
// are the same.
#pragma once

#include <tessarix/client.h>

#include <json/value.h>

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;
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

    const std::string& method() const { return method_; }

private:
    friend class AsyncCall;
    [[noreturn]] void malformed(const std::exception& e) const;

    std::string address_;
    std::string method_;
    std::string failure_;
    QByteArray line_;
    std::int64_t id_ = 0;
};

// Not a Q_OBJECT: it only receives signals (the socket's, the timer's), so it needs no moc.
class AsyncCall : public QObject {
public:
    using Done = std::function<void(const AsyncReply&)>;

    // Starts from the event loop, never inside the constructor. done runs exactly once, from the
    // event loop, unless the call is destroyed first: destroying it drops the request and its
    // reply. Do not destroy the call inside done; deleteLater() it there.
    AsyncCall(const std::string& address, const std::string& method, const Json::Value& params, Done done,
              QObject* parent = nullptr);
    ~AsyncCall() override;

    bool finished() const { return phase_ == Phase::Finished; }

private:
    enum class Phase { Starting, Connecting, Exchanging, Finished };

    void start();
    void connected();
    void readable();
    void closed();
    void socketFailed();
    void timedOut();
    // Ends the call: failure empty for a reply line, else the cause (without the address).
    void finish(const std::string& cause);

    AsyncReply reply_;
    std::string request_;
    Done done_;
    Phase phase_ = Phase::Starting;
    int connectMs_;
    int requestMs_;
    QIODevice* socket_ = nullptr;
    QTimer* timer_;
};

}  // namespace tessarix
