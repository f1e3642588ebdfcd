#include <tessarix/client.h>

#include "client/addresses.h"
#include "client/connection.h"
#include "client/rpc.h"
#include "client/visibletext.h"

#include <QCoreApplication>

#include <csignal>
#include <stdexcept>

namespace tessarix {

struct Tessarix::State {
    std::string addressText;
    // What connectTo was given, so that a dropped connection can be made again.
    std::unique_ptr<Address> address;
    std::unique_ptr<Connection> connection;
    std::int64_t nextId = 1;
    std::vector<std::unique_ptr<Printer>> printers;
    std::string connectionFailure;

    void disconnect() {
        connection.reset();
        printers.clear();
    }

    Connection& open() {
        if (connection && connection->isOpen()) return *connection;
        if (!address) throw std::runtime_error("Not connected to the print service");
        connection.reset();
        connection = std::make_unique<Connection>(*address,
                                                  timeouts::fromEnvironment(timeouts::connectMs));
        return *connection;
    }

    QByteArray exchange(const std::string& method, const Json::Value& params, std::int64_t& id) {
        Connection& c = open();
        id = nextId++;
        try {
            return c.exchange(rpc::encodeRequest(id, method, params), method,
                              timeouts::fromEnvironment(timeouts::requestMs));
        } catch (...) {
            // A late reply must not be taken for the answer to the next request.
            connection.reset();
            throw;
        }
    }

    // Protocol errors gain the address; the service's own errors pass unchanged.
    [[noreturn]] void malformed(const std::string& method, const rpc::ProtocolError& e) {
        // The stream may hold the rest of a bad reply; a fresh connection starts clean.
        connection.reset();
        throw std::runtime_error(text::visible("Print service at " + addressText + ": bad reply to " +
                                               method + ": " + e.what()));
    }

    void fetchPrinters() {
        std::int64_t id = 0;
        const QByteArray line = exchange("printers.list", Json::Value(), id);
        std::vector<Printer> list;
        try {
            list = rpc::decodePrinterList(line.constData(), static_cast<std::size_t>(line.size()), id);
        } catch (const rpc::ProtocolError& e) {
            malformed("printers.list", e);
        }
        adopt(std::move(list));
    }

    void adopt(std::vector<Printer> list) {
        printers.clear();
        printers.reserve(list.size());
        for (Printer& p : list) printers.push_back(std::make_unique<Printer>(std::move(p)));
        connectionFailure.clear();
    }
};

void Tessarix::initialize() {
    // A service that goes away while a request is written must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
}

Tessarix::Tessarix() : state_(std::make_unique<State>()) {}

Tessarix::~Tessarix() = default;

void Tessarix::connectTo(Address* address) {
    State& s = *state_;
    s.disconnect();
    s.address.reset();
    if (address == nullptr) throw std::invalid_argument("No print service address given");
    s.addressText = address->text();
    // A copy that keeps whom the address trusts, for the connections made again later.
    s.address = address::copy(*address);
    try {
        s.fetchPrinters();
    } catch (const std::exception& e) {
        s.disconnect();
        s.connectionFailure = e.what();
        throw;
    } catch (...) {
        s.disconnect();
        throw;
    }
}

std::list<Printer*> Tessarix::printers() const {
    std::list<Printer*> all;
    for (const auto& p : state_->printers) all.push_back(p.get());
    return all;
}

std::set<Printer> Tessarix::connectedPrinters() const {
    std::set<Printer> group;
    for (const auto& p : state_->printers)
        if (p->canPrint()) group.insert(group.end(), *p);
    return group;
}

std::set<Printer> Tessarix::archetypePrinters() const {
    std::set<Printer> group;
    for (const auto& p : state_->printers)
        if (!p->canPrint()) group.insert(group.end(), *p);
    return group;
}

bool Tessarix::isConnected() const {
    return state_->connection != nullptr && state_->connection->isOpen();
}

std::string Tessarix::addressText() const { return state_->addressText; }

Json::Value Tessarix::call(const std::string& method, const Json::Value& params) {
    State& s = *state_;
    std::int64_t id = 0;
    const QByteArray line = s.exchange(method, params, id);
    try {
        return rpc::decodeReply(line.constData(), static_cast<std::size_t>(line.size()), id);
    } catch (const rpc::ProtocolError& e) {
        s.malformed(method, e);
    }
}

std::string Tessarix::connectionFailure() const { return state_->connectionFailure; }

void Tessarix::adoptPrinters(std::vector<Printer> printers) { state_->adopt(std::move(printers)); }

void Tessarix::refreshPrinters() {
    State& s = *state_;
    if (!s.address) throw std::runtime_error("Not connected to the print service");
    s.fetchPrinters();
}

}  // namespace tessarix
