// The stand-in service at its limits: clients, descriptors, line length, printers files, jobs.
#include "rawclient.h"
#include "simprocess.h"

#include "sim/dispatch.h"
#include "sim/simserver.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_sim::RawClient;
using testing_sim::SimProcess;

const std::string probe = R"({"jsonrpc":"2.0","method":"probe","id":1})" "\n";
const std::string probeReply =
    R"({"error":{"code":-32601,"data":{"method":"probe"},"message":"Method not found"},"id":1,"jsonrpc":"2.0"})";

std::string refusal(const std::string& detail) {
    return R"({"error":{"code":-32010,"data":")" + detail +
           R"(","message":"Too many clients"},"id":null,"jsonrpc":"2.0"})";
}

// User and system CPU time of a process so far, in clock ticks.
long cpuTicks(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // from field 3, the state
    std::string skipped;
    for (int field = 3; field <= 13; ++field) fields >> skipped;
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

std::set<rlim_t> openDescriptors(qint64 pid) {
    std::set<rlim_t> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        open.insert(std::stoul(entry.path().filename().string()));
    return open;
}

std::size_t descriptorCount(qint64 pid) { return openDescriptors(pid).size(); }

// The descriptor limit that leaves a process exactly `free` more descriptors: the limit is on
// numbers, and a new descriptor takes the lowest free one.
rlim_t limitLeaving(qint64 pid, int free) {
    const std::set<rlim_t> open = openDescriptors(pid);
    rlim_t number = 0;
    for (int left = free; left > 0; ++number)
        if (open.count(number) == 0) --left;
    return number;
}

// A client that the service serves: it may need a moment to notice that another one left.
bool servedSoon(const std::string& address) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        RawClient client(address);
        if (client.send(probe) && client.readLine() == probeReply) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class Limits : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const std::string listen =
            tcp() ? "tcp:127.0.0.1:0" : "unix:" + testing_sim::socketPath(dir_);
        sim_ = std::make_unique<SimProcess>(QStringList{"--listen", QString::fromStdString(listen)});
        ASSERT_TRUE(sim_->listening()) << sim_->standardError();
    }
    bool tcp() const { return std::string(GetParam()) == "tcp"; }
    bool socketFileIsThere() const {
        struct stat info {};
        return ::stat(testing_sim::socketPath(dir_).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }

    QTemporaryDir dir_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_P(Limits, RefusesTheClientOverTheCapUntilOneLeaves) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (std::size_t i = 0; i < sim::maxClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(sim_->address()));
        ASSERT_TRUE(clients.back()->send(probe));
        ASSERT_EQ(clients.back()->readLine(), probeReply) << "client " << i;
    }
    RawClient extra(sim_->address());
    EXPECT_EQ(extra.readLine().value_or("(none)"), refusal("the service serves at most 64 clients at once"));
    EXPECT_TRUE(extra.closedByService());
    clients.pop_back();
    EXPECT_TRUE(servedSoon(sim_->address()));
}

TEST_P(Limits, KeepsListeningWithoutSpinningAtTheDescriptorLimit) {
    const qint64 pid = sim_->pid();
    // One client served and dropped first: a sanitizer's runtime needs descriptors of its own the
    // first time it checks an object's type, which it would not get at the limit.
    const std::size_t idle = descriptorCount(pid);
    ASSERT_TRUE(servedSoon(sim_->address()));
    for (int wait = 0; wait < 100 && descriptorCount(pid) != idle; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const rlim_t three = limitLeaving(pid, 3);
    const rlimit limit{three, three};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &limit, nullptr), 0);

    std::vector<std::unique_ptr<RawClient>> clients;
    int served = 0, refused = 0;
    auto connectMore = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<RawClient>(sim_->address()));
            // A refused client may find the connection closed before it sends; the refusal is
            // still there to read.
            clients.back()->send(probe);
            const std::string first = clients.back()->readLine().value_or("");
            if (first == probeReply) ++served;
            else if (first == refusal("the service has run out of file descriptors")) ++refused;
            else ADD_FAILURE() << "client " << clients.size() << ": " << first;
        }
    };
    connectMore(10);
    EXPECT_EQ(served, 3);
    EXPECT_EQ(refused, 7);

    // Clients keep coming while it is full: each is refused, and nothing runs in between.
    const long before = cpuTicks(pid);
    connectMore(5);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    EXPECT_LT(cpuTicks(pid) - before, ticksPerSecond / 4) << "busy at the descriptor limit";
    EXPECT_EQ(served + refused, 15);

    if (!tcp()) {
        EXPECT_TRUE(socketFileIsThere());
    }
    clients.clear();
    EXPECT_TRUE(servedSoon(sim_->address()));
}

TEST_P(Limits, RefusesARequestLineLongerThanTheBoundAndClosesTheConnection) {
    // Just within the bound: an ordinary request.
    const std::string head = R"({"jsonrpc":"2.0","method":"probe","id":1,"params":[")";
    const std::string tail = "\"]}\n";
    RawClient within(sim_->address());
    ASSERT_TRUE(within.send(head + std::string(sim::maxRequestBytes - head.size() - tail.size() + 1, 'x') + tail));
    EXPECT_EQ(within.readLine(), probeReply);

    RawClient over(sim_->address());
    ASSERT_TRUE(over.send(std::string(sim::maxRequestBytes + 1, ' ')));
    EXPECT_EQ(over.readLine().value_or("(none)"),
              R"({"error":{"code":-32600,"data":"a request line longer than 8 MiB","message":"Invalid Request"},)"
              R"("id":null,"jsonrpc":"2.0"})");
    EXPECT_TRUE(over.closedByService());
    EXPECT_TRUE(servedSoon(sim_->address()));
}

// A printers file of count archetypes with display names of nameBytes each, for large replies.
QString largePrinters(const QTemporaryDir& dir, int count, std::size_t nameBytes) {
    std::string printers = "[";
    const std::string name(nameBytes, 'n');
    for (int i = 0; i < count; ++i)
        printers += std::string(i ? "," : "") + R"({"key":"k)" + std::to_string(i) + R"(","displayName":")" + name +
                    R"(","canPrint":false})";
    return testing_sim::writeFile(dir, "printers.json", printers + "]");
}

TEST(Replies, ThatWaitUnsentHoldBackTheClientsNextRequestsUntilItReads) {
    // Four replies of about 10 MiB asked for at once: past 16 MiB unsent the service stops
    // reading the client's requests, and goes on when the client has taken the replies.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::size_t nameBytes = 10 * 1024;
    const QString file = largePrinters(dir, 1000, nameBytes);
    SimProcess sim({"--listen", "unix:" + dir.filePath("sim.socket"), "--printers", file});
    ASSERT_TRUE(sim.listening()) << sim.standardError();
    RawClient client(sim.address());
    std::string requests;
    for (int id = 1; id <= 4; ++id)
        requests += R"({"jsonrpc":"2.0","method":"printers.list","id":)" + std::to_string(id) + "}\n";
    ASSERT_TRUE(client.send(requests));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it fill what it may
    for (int id = 1; id <= 4; ++id) {
        const std::string reply = client.readLine(10000).value_or("");
        EXPECT_EQ(reply.rfind(R"({"id":)" + std::to_string(id) + ",", 0), 0u) << id;
        EXPECT_GT(reply.size(), 1000 * nameBytes) << id;
        EXPECT_EQ(sim::json::check(reply), "") << id;
    }
}

// Resident memory of a process in KiB (VmRSS), or -1.
long residentKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(Replies, HeldBackBySlowModeCountAgainstTheUnsentBound) {
    // A hundred replies of about 1 MiB asked for at once from a slow service: held back, they
    // count as unsent ones, so the service reads no further request past 16 MiB and its memory
    // stays near that instead of holding all hundred.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = largePrinters(dir, 100, 10 * 1024);
    SimProcess sim({"--listen", "unix:" + dir.filePath("sim.socket"), "--printers", file, "--fault", "slow:300"});
    ASSERT_TRUE(sim.listening()) << sim.standardError();
    const long before = residentKiB(sim.pid());
    RawClient client(sim.address());
    std::string requests;
    const int count = 100;
    for (int id = 1; id <= count; ++id)
        requests += R"({"jsonrpc":"2.0","method":"printers.list","id":)" + std::to_string(id) + "}\n";
    ASSERT_TRUE(client.send(requests));
    // By the first reply every request the service would read has been read and answered.
    const std::string first = client.readLine(10000).value_or("");
    EXPECT_EQ(first.rfind(R"({"id":1,)", 0), 0u);
    const long grown = residentKiB(sim.pid()) - before;
    EXPECT_LT(grown, 40 * 1024) << "KiB";
    // And every reply still comes, in order.
    for (int id = 2; id <= count; ++id) {
        const std::string reply = client.readLine(10000).value_or("");
        ASSERT_EQ(reply.rfind(R"({"id":)" + std::to_string(id) + ",", 0), 0u) << id;
    }
}

TEST(SocketFile, IsRemovedAtTheEndOnlyWhenItIsStillTheServicesOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = testing_sim::socketPath(dir);
    SimProcess first({"--listen", QString::fromStdString("unix:" + path)});
    ASSERT_TRUE(first.listening()) << first.standardError();
    // Another service takes the name over (the first one's socket file was removed meanwhile).
    ASSERT_EQ(::unlink(path.c_str()), 0);
    SimProcess second({"--listen", QString::fromStdString("unix:" + path)});
    ASSERT_TRUE(second.listening()) << second.standardError();
    EXPECT_EQ(first.stop(), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "the second service's socket was removed";
    EXPECT_TRUE(servedSoon(second.address()));
    // Its own socket file the second one removes.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_NE(::lstat(path.c_str(), &info), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, Limits, testing::Values("unix", "tcp"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PrintersFile, WithStateThatCannotBeUsedEndsTheServiceWithAMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string printer = R"({"key":"a","displayName":"A","canPrint":true,)";
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"[" + printer + R"("extruders":"two"}])", R"(printer "a": "extruders" must be 1 or 2)"},
        {"[" + printer + R"("extruders":1e10}])", R"(printer "a": "extruders" must be 1 or 2)"},
        {"[" + printer + R"("buildVolume":{"x":100,"y":100}}])", R"(printer "a": "buildVolume" must hold)"},
        {"[" + printer + R"("position":{"x":500,"y":0,"z":0,"homed":true}}])", R"(printer "a": "position" must hold)"},
        {"[" + printer + R"("firmware":{"version":7}}])", R"(printer "a": "firmware" must hold)"},
        {"[" + printer + R"("onboard":{"toolCount":3}}])",
         "printer \"a\": Onboard value 'toolCount' must lie between 1 and 2"},
        {"[" + printer + R"("onboard":{"colour":"red"}}])", R"(printer "a": unknown onboard value "colour")"},
        {"[{\"key\":\"a\",\"displayName\":\"\xff\",\"canPrint\":true}]", "not valid JSON: a byte that is not UTF-8 at byte 28"},
        {"[/* printers */]", "not valid JSON: a comment at byte 2"},
    };
    for (const auto& c : cases) {
        const QString path = testing_sim::writeFile(dir, "printers.json", c.file);
        SimProcess sim({"--listen", "unix:" + dir.filePath("sim.socket"), "--printers", path});
        EXPECT_EQ(sim.waitForExit(), 1) << c.file;
        EXPECT_NE(sim.standardError().find(c.message), std::string::npos) << c.file;
    }
}

class Methods : public testing::Test {
protected:
    void SetUp() override {
        sim::addPrinterMethods(table_);
        sim::addDialogMethods(table_);
    }
    Json::Value call(const std::string& method, const Json::Value& params) {
        return table_.at(method)(state_, params);
    }

    sim::State state_;
    sim::MethodTable table_;
};

TEST_F(Methods, KeepTheNewestJobsAndGoOnCountingTheirIds) {
    state_.setPrinters(sim::samplePrinters());
    sim::addDialogState(state_);
    Json::Value params(Json::objectValue);
    params["printer"] = "vx2-4f1c";
    params["kind"] = "gcode";
    params["file"] = "/tmp/part.gcode";
    params["name"] = "part";
    params["print"] = false;
    for (int i = 0; i < 105; ++i) call("jobs.submit", params);
    const Json::Value jobs = call("sim.state", Json::Value())["jobs"];
    ASSERT_EQ(jobs.size(), sim::maxJobs);
    EXPECT_EQ(jobs[0]["id"], 6);
    EXPECT_EQ(jobs[sim::maxJobs - 1]["id"], 105);
}

TEST_F(Methods, GiveAMachineNameThatTheMachineCanHold) {
    Json::Value printers = sim::readPrinters(
        R"([{"key":"a","displayName":"Caf\u00e9 \u00dcnterwerk Gro\u00dfdrucker","canPrint":true}])");
    state_.setPrinters(printers);
    sim::addDialogState(state_);
    EXPECT_EQ(state_.printers[0]["onboard"]["machineName"], "Caf? ?nterwerk G");
}

TEST_F(Methods, ServeTheListFromTheTextBuiltOnceUntilThePrintersChange) {
    state_.setPrinters(sim::samplePrinters());
    const sim::Answer first = table_.at("printers.list").answer(state_, Json::Value());
    ASSERT_TRUE(first.text);
    EXPECT_EQ(table_.at("printers.list").answer(state_, Json::Value()).text, first.text);
    EXPECT_EQ(call("printers.list", Json::Value()).size(), 5u);
    state_.setPrinters(sim::readPrinters(R"([{"key":"b","displayName":"B \"q\" \\ \n\u0001\u00e9","canPrint":false}])"));
    EXPECT_EQ(*table_.at("printers.list").answer(state_, Json::Value()).text,
              "[{\"canPrint\":false,\"displayName\":\"B \\\"q\\\" \\\\ \\u000a\\u0001\xc3\xa9\",\"key\":\"b\"}]");
    EXPECT_EQ(call("printers.list", Json::Value())[0]["displayName"], "B \"q\" \\ \n\x01\xc3\xa9");
}

}  // namespace
