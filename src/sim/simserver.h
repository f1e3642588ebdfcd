// The stand-in print service's listener: many clients at once, one request line at a time each.
#pragma once

#include "sim/simstate.h"

#include <QObject>

#include <map>
#include <memory>
#include <string>

class QIODevice;
class QLocalServer;
class QTcpServer;

namespace tessarix {
class Address;
}

namespace sim {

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
    // Stops listening and removes the socket file.
    void close();

private:
    void accept(QIODevice* socket);
    void readFrom(QIODevice* socket);
    void answer(QIODevice* socket, const std::string& line);

    State& state_;
    const MethodTable& table_;
    Fault fault_;
    std::unique_ptr<QLocalServer> local_;
    std::unique_ptr<QTcpServer> tcp_;
    std::string socketPath_;
    std::map<QIODevice*, QByteArray> buffers_;
};

}  // namespace sim
