// The stand-in print service's listener: many clients at once, one request line at a time each.
#pragma once

#include "sim/simstate.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sys/types.h>

class QSocketNotifier;

namespace tessarix {
class Address;
}

namespace sim {

// Clients served at once; one more is answered with a TooManyClients error and closed.
constexpr std::size_t maxClients = 64;
// The longest request line: a firmware image of 4 MiB in base64 and its parameters fit.
constexpr std::size_t maxRequestBytes = std::size_t(8) << 20;
// A client whose replies wait unsent beyond this is not read from until it takes them.
constexpr std::size_t maxUnsentBytes = std::size_t(16) << 20;

// Ways to misbehave on purpose, for tests of the client.
struct Fault {
    enum Kind { None, Silent, Garbage, Close, Error, Slow };
    Kind kind = None;
    int delayMs = 0;
};

// "silent", "garbage", "close", "error" or "slow:<ms>"; throws std::invalid_argument.
Fault parseFault(const std::string& text);

class SimServer : public QObject {
    Q_OBJECT
public:
    SimServer(State& state, const MethodTable& table, Fault fault, QObject* parent = nullptr);
    ~SimServer() override;

    // Listens at address and returns it as text, with the real port when 0 was asked for. Takes
    // over a socket file that nobody listens on. Throws std::runtime_error.
    std::string listen(const tessarix::Address& address);
    // Stops listening, closes every connection and removes the socket file.
    void close();

private:
    struct Connection;

    void acceptClients();
    bool refuseWaitingClients();
    void adopt(int fd);
    void onReadable(std::uint64_t id);
    void onWritable(std::uint64_t id);
    void process(Connection& connection);
    void answer(Connection& connection, std::string_view line);
    void send(Connection& connection, std::string text);
    void flush(Connection& connection);
    void settle(Connection& connection);
    void drop(Connection& connection);
    Connection* find(std::uint64_t id);

    State& state_;
    const MethodTable& table_;
    Fault fault_;
    int listener_ = -1;
    // Kept open to be given up at the descriptor limit, so that waiting clients can be refused.
    int spare_ = -1;
    QSocketNotifier* acceptNotifier_ = nullptr;
    QTimer acceptPause_;
    std::string socketPath_;
    // Device and inode of the socket file this service made.
    std::optional<std::pair<dev_t, ino_t>> socketFile_;
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 1;
};

}  // namespace sim
