// The client library against the stand-in service, and the service's own behaviour as a process.
#include <tessarix/client.h>
#include <tessarix/jsonrpcexception.h>

#include "client/connection.h"
#include "fixture.h"
#include "otheruser.h"
#include "scopedenv.h"
#include "simprocess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_sim::SimProcess;


// Keeps the order of the list it is given, so a comparison of the result also checks the order.
std::vector<std::string> keysOf(const std::list<tessarix::Printer*>& printers, bool canPrint) {
    std::vector<std::string> keys;
    for (const tessarix::Printer* p : printers)
        if (p->canPrint() == canPrint) keys.push_back(p->key().name());
    return keys;
}

// A set is walked in the order of its comparison, so equal results from both overloads mean that
// the list is sorted the same way.
std::vector<std::string> keysOf(const std::set<tessarix::Printer>& printers) {
    std::vector<std::string> keys;
    for (const tessarix::Printer& p : printers) keys.push_back(p.key().name());
    return keys;
}

// The message of the std::runtime_error that f throws ("" when none).
template <typename F>
std::string failureOf(F f) {
    // The JsonRpcException handler stands first and adds a prefix, by which the Faults test tells
    // an error sent by the service from a failure noticed by the client. Exceptions of other types
    // pass through and fail the test.
    try {
        f();
    } catch (const JsonRpcException& e) {
        return std::string("JsonRpcException: ") + e.what();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// The parsed address is a temporary that lives until the call has returned, which is as long as
// the pointer from get() may be used here. A text that does not parse throws from here too.
void connect(tessarix::Tessarix& service, const std::string& address) {
    service.connectTo(tessarix::Address::parse(address).get());
}

// Gives each test its own temporary directory, so sockets and files of different tests cannot
// collide. The simulators are locals of the test bodies and are therefore gone before the
// directory is removed with the fixture.
class AgainstSim : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its directory.
        ASSERT_TRUE(dir_.isValid());
        printers_ = testing_sim::writeFile(dir_, "printers.json", testing_sim::fixturePrinters);
    }
    // The arguments in more go after the common ones; the fault tests add --fault this way.
    std::unique_ptr<SimProcess> start(const std::string& listen, const QStringList& more = {}) {
        auto sim = std::make_unique<SimProcess>(
            QStringList{"--listen", QString::fromStdString(listen), "--printers", printers_} + more);
        // EXPECT, not ASSERT: the latter returns without a value, which does not compile in a
        // function that returns one.
        EXPECT_TRUE(sim->listening()) << sim->standardError();
        return sim;
    }
    // Gives the same address on each call within a test, so a service can be restarted in the same
    // place. The name hides the system call inside the fixture, hence the :: where that one is
    // meant.
    std::string socket() const { return "unix:" + testing_sim::socketPath(dir_); }

    QTemporaryDir dir_;
    QString printers_;
};

TEST_F(AgainstSim, ListsThePrintersInOneOrderThatBothViewsShare) {
    auto sim = start(socket());
    tessarix::Tessarix service;
    connect(service, sim->address());
    EXPECT_TRUE(service.isConnected());
    EXPECT_EQ(service.addressText(), sim->address());
    const auto printers = service.printers();
    // Three printers that can print and two archetypes. ASSERT, because front() on an empty list
    // is undefined.
    ASSERT_EQ(printers.size(), 5u);
    EXPECT_EQ(printers.front()->displayName(), "Alpha (bench 1)");
    // What --list numbers and what -m selects.
    EXPECT_EQ(keysOf(printers, true), (std::vector<std::string>{"alpha-1", "mid-3", "zeta-2"}));
    // Compares the filtered list with the set, so the numbering and the separate view must agree
    // in order as well as in content.
    EXPECT_EQ(keysOf(printers, true), keysOf(service.connectedPrinters()));
    EXPECT_EQ(keysOf(printers, false), (std::vector<std::string>{"model-a", "model-b"}));
    EXPECT_EQ(keysOf(printers, false), keysOf(service.archetypePrinters()));
}

TEST_F(AgainstSim, ReachesTheServiceOverLoopbackTcp) {
    auto sim = start("tcp:127.0.0.1:0");
    // rfind with start 0 can match at the beginning only, which makes it a test for a prefix.
    ASSERT_EQ(sim->address().rfind("tcp:127.0.0.1:", 0), 0u);
    // Port 0 asks the system to choose; the simulator must report the port it got, or no client
    // could find it.
    EXPECT_NE(sim->address(), "tcp:127.0.0.1:0");
    const std::string port = sim->address().substr(sim->address().rfind(':') + 1);
    // localhost may also resolve to ::1, where this service does not listen; the client must still
    // get through to 127.0.0.1.
    for (const std::string& address : {sim->address(), "tcp:localhost:" + port}) {
        tessarix::Tessarix service;
        connect(service, address);
        EXPECT_EQ(service.printers().size(), 5u) << address;
    }
}

TEST_F(AgainstSim, CallsOtherMethodsOnTheSameConnection) {
    auto sim = start(socket());
    tessarix::Tessarix service;
    connect(service, sim->address());
    const Json::Value state = service.call("sim.state", Json::Value());
    // Exact comparison works for 0.4 because the JSON text and the literal are rounded to the same
    // double.
    EXPECT_EQ(state["printers"][0]["nozzle"]["mm"], 0.4);
    try {
        service.call("no.such.method", Json::Value(Json::objectValue));
        FAIL() << "no error";
    } catch (const JsonRpcException& e) {
        // The JSON-RPC code for a method that does not exist.
        EXPECT_EQ(e.code(), -32601);
        EXPECT_EQ(e.data()["method"], "no.such.method");
    }
    // An error reply leaves the connection usable.
    EXPECT_TRUE(service.call("sim.state", Json::Value())["jobs"].isArray());
    service.refreshPrinters();
    EXPECT_EQ(service.printers().size(), 5u);
}

TEST_F(AgainstSim, ConnectsAgainWhenTheServiceWasRestarted) {
    auto sim = start(socket());
    tessarix::Tessarix service;
    connect(service, sim->address());
    ASSERT_EQ(sim->stop(), 0);
    // The client must notice the lost service by itself: no call has been made since it stopped.
    EXPECT_FALSE(service.isConnected());
    sim = start(socket());
    // There is no second connect() here, so call() has to open the connection again at the address
    // it remembers.
    EXPECT_TRUE(service.call("sim.state", Json::Value())["printers"].isArray());
}

TEST_F(AgainstSim, ServesManyClientsAtOnce) {
    auto sim = start(socket());
    std::vector<std::unique_ptr<tessarix::Tessarix>> clients;
    // The calls below run one after another; what exists at once is the twenty open connections,
    // which the vector keeps alive until the end.
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<tessarix::Tessarix>());
        connect(*clients.back(), sim->address());
    }
    for (auto& client : clients) EXPECT_EQ(client->call("sim.state", Json::Value())["printers"].size(), 5u);
}

TEST_F(AgainstSim, FailsToConnectWithTheAddressAndTheCause) {
    // This test starts nothing at this path, so no file exists there.
    const std::string missing = socket();
    QFile regular(dir_.filePath("regular-file"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    // A socket file that nobody listens on any more.
    const std::string stale = "unix:" + testing_sim::socketPath(dir_, "stale.socket");
    // A killed process cannot clean up, so its socket file stays behind. The next line makes sure
    // of that, since the stale case would otherwise repeat the missing one.
    start(stale)->kill();
    ASSERT_TRUE(QFile::exists(dir_.filePath("stale.socket")));

    // The TCP row relies on nothing listening on port 1 of this machine.
    const struct {
        std::string address;
        std::string cause;
    } cases[] = {
        {missing, "no such socket"},
        {stale, "connection refused: the socket file exists but no service listens on it"},
        {"tcp:127.0.0.1:1", "connection refused"},
    };
    for (const auto& c : cases) {
        tessarix::Tessarix service;
        const std::string message = failureOf([&] { connect(service, c.address); });
        EXPECT_NE(message.find("Print service at " + c.address + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        // After a failed connect the object must stay usable: not connected, without printers, and
        // with calls that throw instead of hanging or returning an empty value.
        EXPECT_FALSE(service.isConnected());
        EXPECT_TRUE(service.printers().empty());
        EXPECT_NE(failureOf([&] { service.call("sim.state", Json::Value()); }), "");
    }
}

TEST_F(AgainstSim, AFailedConnectionForgetsThePrintersOfTheLastOne) {
    auto sim = start(socket());
    tessarix::Tessarix service;
    connect(service, sim->address());
    ASSERT_FALSE(service.printers().empty());
    // Nothing exists at this path while the first service is still running, so the lists are
    // emptied by the failed attempt and not by a lost service.
    EXPECT_NE(failureOf([&] { connect(service, socket() + ".other"); }), "");
    EXPECT_TRUE(service.printers().empty());
    EXPECT_TRUE(service.connectedPrinters().empty());
}

TEST(LocalFailures, GiveDistinctMessages) {
    using tessarix::LocalFailure;
    // Asks the wording function directly, so these causes need not be produced with real sockets.
    const std::string noSocket = tessarix::describeLocalFailure(LocalFailure::NoSuchSocket, "");
    const std::string refused = tessarix::describeLocalFailure(LocalFailure::Refused, "");
    const std::string denied = tessarix::describeLocalFailure(LocalFailure::PermissionDenied, "");
    EXPECT_NE(noSocket.find("no such socket"), std::string::npos);
    EXPECT_NE(refused.find("refused"), std::string::npos);
    EXPECT_NE(denied.find("permission denied"), std::string::npos);
    EXPECT_NE(noSocket, refused);
    EXPECT_NE(refused, denied);
}

TEST_F(AgainstSim, SaysPermissionDeniedForASocketThisUserMayNotOpen) {
    auto sim = start(socket());
    const QString path = QString::fromStdString(testing_sim::socketPath(dir_));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    if (::geteuid() != 0) {
        tessarix::Tessarix service;
        EXPECT_NE(failureOf([&] { connect(service, sim->address()); }).find("permission denied"),
                  std::string::npos);
        return;
    }
    // Root may open any socket: the client asks as an unprivileged user instead, in a child
    // process that became one (its way to the socket's directory stays open).
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ExeOther));
    const std::string address = sim->address();
    bool ran = false;
    // The lambda runs in the child, and its text comes back as the result here. ran is kept apart
    // from the text because an empty text could also mean that the connection succeeded.
    const std::string message = testing_sim::asOtherUser(
        [&address] {
            tessarix::Tessarix service;
            return failureOf([&] { connect(service, address); });
        },
        &ran);
    ASSERT_TRUE(ran) << "the child could not become uid " << testing_sim::OtherUserService::uid;
    EXPECT_NE(message.find("permission denied: this user may not open the socket"), std::string::npos)
        << message;
}

// A null timeoutMs marks the faults that must be noticed without waiting for a time limit.
struct FaultCase {
    const char* fault;
    const char* timeoutMs;
    std::string message;
};

// Uses WithParamInterface because AgainstSim already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class Faults : public AgainstSim, public testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, EndWithinTheirBoundAndSayWhatHappened) {
    ScopedEnv timeout("TESSARIX_TIMEOUT_MS", GetParam().timeoutMs);
    auto sim = start(socket(), {"--fault", GetParam().fault});
    tessarix::Tessarix service;
    // Connecting is enough to meet the fault, since the client asks for printers.list as part of
    // it.
    const std::string message = failureOf([&] { connect(service, sim->address()); });
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    // An error sent by the service passes through with its own text; failures that the client
    // finds itself must name the address.
    if (message.rfind("JsonRpcException", 0) != 0) {
        EXPECT_NE(message.find("Print service at " + sim->address()), std::string::npos) << message;
    }
    EXPECT_TRUE(service.printers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Faults,
    testing::Values(
        FaultCase{"silent", "300", "no reply to printers.list within 300 ms"},
        FaultCase{"slow:5000", "300", "no reply to printers.list within 300 ms"},
        FaultCase{"garbage", nullptr, "bad reply to printers.list: the reply is not JSON"},
        FaultCase{"close", nullptr, "closed the connection in the middle of the reply to printers.list"},
        FaultCase{"error", nullptr, "JsonRpcException: Simulated failure of the print service"}),
    [](const auto& info) {
        // Test names may not contain a colon, so "slow:5000" becomes "slow". For a fault without
        // one, find gives npos and substr keeps the whole text.
        std::string name = info.param.fault;
        return name.substr(0, name.find(':'));
    });

// The counterpart of slow:5000 above: a delay alone must not count as a failure.
TEST_F(AgainstSim, ASlowServiceWithinTheBoundIsFine) {
    auto sim = start(socket(), {"--fault", "slow:50"});
    tessarix::Tessarix service;
    connect(service, sim->address());
    EXPECT_EQ(service.printers().size(), 5u);
}

TEST_F(AgainstSim, TheErrorFaultCarriesData) {
    auto sim = start(socket(), {"--fault", "error"});
    tessarix::Tessarix service;
    try {
        connect(service, sim->address());
        FAIL() << "connected";
    } catch (const JsonRpcException& e) {
        // Belongs to the range that JSON-RPC leaves to servers for errors of their own.
        EXPECT_EQ(e.code(), -32000);
        EXPECT_EQ(e.data()["fault"], "error");
    }
}

// A one-shot service that answers the first request line with fixed bytes, for replies that
// tessarix-sim never sends.
class CannedService {
public:
    // Binds and listens before the thread starts, so a client may connect as soon as the
    // constructor returns, even if accept has not been reached yet.
    CannedService(const std::string& path, std::string reply, std::size_t repeat)
        : path_(path), reply_(std::move(reply)), repeat_(repeat) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        // Started last, when the members that serve() reads are set. The thread holds this, so the
        // object must stay where it is.
        thread_ = std::thread([this] { serve(); });
    }
    ~CannedService() {
        // Joins first because serve() still uses the listener. accept has no time limit, so a
        // client has to connect once or this waits on. Unlinking the path afterwards lets the next
        // case bind it again.
        thread_.join();
        ::close(listener_);
        ::unlink(path_.c_str());
    }

private:
    void serve() {
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0) return;
        // Five seconds for each send and receive, so a client that stalls cannot hold up the join
        // in the destructor for good.
        timeval limit{5, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte = 0;
        // Reads up to the newline that ends the request; the reply must not go out before the
        // client has asked.
        while (::recv(peer, &byte, 1, 0) == 1 && byte != '\n') {
        }
        // A client that refuses an oversized reply may hang up midway. MSG_NOSIGNAL turns that
        // into a failed send, which ends the loop, instead of a SIGPIPE that would end the test
        // process.
        for (std::size_t i = 0; i < repeat_; ++i)
            if (::send(peer, reply_.data(), reply_.size(), MSG_NOSIGNAL) < 0) break;
        ::shutdown(peer, SHUT_WR);
        // Holds the socket open until the client closes its end (0) or the time limit passes (-1).
        while (::recv(peer, &byte, 1, 0) > 0) {
        }
        ::close(peer);
    }

    std::string path_;
    std::string reply_;
    // How often reply_ is sent in a row, so a reply of many megabytes needs just one of them in
    // memory.
    std::size_t repeat_;
    int listener_ = -1;
    std::thread thread_;
};

TEST_F(AgainstSim, RefusesRepliesThatBreakTheProtocol) {
    const std::string path = testing_sim::socketPath(dir_, "canned.socket");
    // The first reply is well formed apart from its id, the second has the right id but an object
    // for a result. The third sends 1 MiB 65 times without a newline, so the client must stop at
    // its 64 MiB limit and not wait for the end of the line.
    const struct {
        std::string reply;
        std::size_t repeat;
        std::string message;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":99,"result":[]})" "\n", 1, "the reply's id 99 does not match the request's id 1"},
        {R"({"jsonrpc":"2.0","id":1,"result":{"printers":[]}})" "\n", 1, "the printer list is not an array"},
        {std::string(1 << 20, 'x'), 65, "the reply to printers.list is larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        // Declared before the client and so destroyed after it: the client's connection is closed
        // by the time the destructor joins the thread. A new client per case also makes the
        // request id start at 1 again.
        CannedService canned(path, c.reply, c.repeat);
        tessarix::Tessarix service;
        const std::string message = failureOf([&] { connect(service, "unix:" + path); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(service.printers().empty());
    }
}

// The service as a process: start-up, take-over and shutdown.
TEST_F(AgainstSim, RefusesToStartWhereALiveServiceListens) {
    auto first = start(socket());
    // Uses SimProcess directly, because start() would report the expected refusal to listen as a
    // failure.
    SimProcess second({"--listen", QString::fromStdString(socket())});
    EXPECT_FALSE(second.listening());
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_NE(second.standardError().find("another service is already listening on " + socket()),
              std::string::npos);
    tessarix::Tessarix service;
    // Also shows that the refused second process left the socket file in place, since a new client
    // still finds the service through it.
    connect(service, first->address());  // The first one is unharmed.
}

TEST_F(AgainstSim, TakesOverAStaleSocketFileAndRemovesItOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        // Leaves a stale file for this round; the next start must replace it, and a stop by either
        // signal must then remove it and exit with 0.
        start(socket())->kill();
        ASSERT_TRUE(QFile::exists(QString::fromStdString(testing_sim::socketPath(dir_))));
        auto sim = start(socket());
        EXPECT_EQ(sim->stop(signal), 0);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(testing_sim::socketPath(dir_))));
    }
}

TEST_F(AgainstSim, RefusesBadStartArguments) {
    const QString notSocket = testing_sim::writeFile(dir_, "not-a-socket", "data");
    // Valid JSON with a key but no displayName, so the refusal comes from the check of the fields
    // and not from the JSON parser.
    const QString badPrinters = testing_sim::writeFile(dir_, "bad.json", R"([{"key":"a"}])");
    const struct {
        QStringList arguments;
        std::string message;
    } cases[] = {
        {{"--listen", "unix:" + notSocket}, "exists and is not a socket"},
        {{"--listen", QString::fromStdString(socket()), "--printers", badPrinters},
         "has no string \"displayName\""},
        {{"--listen", QString::fromStdString(socket()), "--printers", dir_.filePath("none.json")},
         "cannot read printers from"},
        {{"--listen", QString::fromStdString(socket()), "--fault", "loud"}, "unknown fault 'loud'"},
        {{"--listen", "tcp:localhost"}, "the port is missing"},
        {{"--bogus"}, "unknown argument '--bogus'"},
    };
    for (const auto& c : cases) {
        SimProcess sim(c.arguments);
        EXPECT_EQ(sim.waitForExit(), 1) << c.message;
        EXPECT_NE(sim.standardError().find(c.message), std::string::npos) << c.message;
    }
    // Taking over a stale socket deletes a file, so this makes sure that a regular file at the
    // same place survives the refusal.
    EXPECT_TRUE(QFile::exists(notSocket));
}

TEST_F(AgainstSim, OffersSamplePrintersByDefault) {
    // No --printers here, so the three printers and two archetypes come from the simulator itself
    // and not from the fixture file, which happens to have the same counts.
    SimProcess sim({"--listen", QString::fromStdString(socket())});
    ASSERT_TRUE(sim.listening());
    tessarix::Tessarix service;
    connect(service, sim.address());
    EXPECT_EQ(service.connectedPrinters().size(), 3u);
    EXPECT_EQ(service.archetypePrinters().size(), 2u);
}

}  // namespace
