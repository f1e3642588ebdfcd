// One blocking connection to the print service. Every wait is bounded; no event loop is needed.
#pragma once

#include <tessarix/client.h>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>

class QIODevice;

namespace tessarix {

class Connection {
public:
    // Connects within timeoutMs; throws std::runtime_error naming the address and the cause.
    Connection(const Address& address, int timeoutMs);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether the service is still there, as far as can be told without waiting: notices a
    // connection that the service has closed since the last request.
    bool isOpen();

    // Sends one request line and returns the reply line without its '\n', all within timeoutMs.
    // Throws std::runtime_error naming the address, the method and the cause.
    QByteArray exchange(const std::string& request, const std::string& method, int timeoutMs);

    const std::string& addressText() const { return addressText_; }

private:
    std::string addressText_;
    std::unique_ptr<QIODevice> socket_;
    QByteArray pending_;
};

namespace timeouts {
constexpr int connectMs = 3000;
constexpr int requestMs = 10000;
// TESSARIX_TIMEOUT_MS when it holds a positive number, else fallback.
int fromEnvironment(int fallback);
}  // namespace timeouts

// The message for a UNIX-domain connection that failed, by the kind of failure.
enum class LocalFailure { NoSuchSocket, Refused, PermissionDenied, TimedOut, Other };
std::string describeLocalFailure(LocalFailure failure, const std::string& detail);

}  // namespace tessarix
