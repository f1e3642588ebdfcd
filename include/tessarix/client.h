// The print service's client library: addresses, printers and the service object.
#pragma once

#include <json/value.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tessarix {

// Where the print service listens. Texts are "unix:<path>" or "tcp:<host>:<port>".
class Address {
public:
    virtual ~Address();

    // The per-user address that the stand-in service also listens on by default.
    static std::unique_ptr<Address> defaultAddress();
    // Throws a std::exception that says what was wrong and what is expected.
    static std::unique_ptr<Address> parse(const std::string& text);

    // The address written back as text, for messages ("unix:/run/user/1000/tessarix.socket").
    virtual std::string text() const = 0;

protected:
    Address() = default;
};

// The key by which the service knows a printer.
class MachineName {
public:
    MachineName();
    explicit MachineName(std::string name);
    const std::string& name() const;

    bool operator<(const MachineName& other) const;
    bool operator==(const MachineName& other) const;

private:
    std::string name_;
};

class Printer {
public:
    Printer(MachineName key, std::string displayName, bool canPrint);
    ~Printer();
    Printer(const Printer&);
    Printer& operator=(const Printer&);

    // True for a printer that is connected to the service, false for an archetype (a model).
    bool canPrint() const;
    const std::string& displayName() const;
    const MachineName& key() const;

    // Printers are ordered by key; printers() lists them in this order too.
    bool operator<(const Printer& other) const;

private:
    MachineName key_;
    std::string displayName_;
    bool canPrint_;
};

// The client side of one connection to the print service.
class Tessarix {
public:
    // Once per process, after the Qt application exists.
    static void initialize();

    Tessarix();

    // Connects to the service and fetches its printers before it returns; throws on failure.
    // The caller keeps the address.
    virtual void connectTo(Address* address);
    virtual ~Tessarix();

    Tessarix(const Tessarix&) = delete;
    Tessarix& operator=(const Tessarix&) = delete;

    // All printers, owned by this object, in the order of Printer's less-than.
    std::list<Printer*> printers() const;
    std::set<Printer> connectedPrinters() const;
    std::set<Printer> archetypePrinters() const;

    // For tests only: whether the blocking connection is still open.
    bool isConnected() const;
    // The address of the last connection attempt as text, or "" before any.
    std::string addressText() const;
    // The address of the last connection attempt, with whom it trusts, or null before any: the
    // windows send their requests there, under the same rule as connectTo.
    const Address* address() const;

    // For tests and tools only: the launcher and the windows do not use these two. One JSON-RPC
    // request on the open connection, blocking the thread. Throws JsonRpcException for an error
    // reply, std::runtime_error for every other failure (not connected, timed out, closed,
    // malformed).
    Json::Value call(const std::string& method, const Json::Value& params);
    // For tests only: fetches the printer list again; printers handed out before stay valid until
    // the next refresh.
    void refreshPrinters();

    // Why the last connectTo failed, as its exception said; "" after a success or before any.
    std::string connectionFailure() const;
    // Takes a printer list fetched without this object's connection (the windows fetch without
    // blocking) as if refreshPrinters had fetched it; it counts as a success.
    void adoptPrinters(std::vector<Printer> printers);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tessarix
