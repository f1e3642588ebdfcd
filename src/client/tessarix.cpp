#include <tessarix/client.h>

#include "client/addresses.h"
#include "client/connection.h"
#include "client/link.h"

#include <tessarix/jsonrpcexception.h>

#include <QCoreApplication>

#include <csignal>
#include <stdexcept>

namespace tessarix {

struct Tessarix::State {
    std::string addressText;
    // What connectTo was given, with whom it trusts, so that a dropped connection can be made
    // again and the windows reach the same service under the same rule.
    std::unique_ptr<Address> address;
    std::unique_ptr<Connection> connection;
    std::vector<std::unique_ptr<Printer>> printers;
    std::string connectionFailure;

    void disconnect() {
        connection.reset();
        printers.clear();
    }

    Connection& open() {
        if (connection && connection->isOpen()) return *connection;
        if (!address) link::notConnected();
        connection.reset();
        connection = std::make_unique<Connection>(*address, timeouts::fromEnvironment());
        return *connection;
    }

    ReplyLine exchange(const std::string& method, const Json::Value& params) {
        Connection& c = open();
        try {
            return c.exchange(method, params);
        } catch (...) {
            // A late reply must not be taken for the answer to the next request.
            connection.reset();
            throw;
        }
    }

    template <typename Decode>
    auto decode(const ReplyLine& reply, Decode decode) {
        try {
            return decode(reply);
        } catch (const JsonRpcException&) {
            throw;
        } catch (...) {
            // The stream may hold the rest of a bad reply; a fresh connection starts clean.
            connection.reset();
            throw;
        }
    }

    void fetchPrinters() { adopt(decode(exchange("printers.list", Json::Value()), link::printers)); }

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
    return s.decode(s.exchange(method, params), link::result);
}

std::string Tessarix::connectionFailure() const { return state_->connectionFailure; }

void Tessarix::adoptPrinters(std::vector<Printer> printers) { state_->adopt(std::move(printers)); }

void Tessarix::refreshPrinters() {
    State& s = *state_;
    if (!s.address) link::notConnected();
    s.fetchPrinters();
}

const Address* Tessarix::address() const { return state_->address.get(); }

}  // namespace tessarix
