// The TCP connection's name lookup, against a resolver written here: this program's own
// getaddrinfo takes the place of the system's for a few test names.
#include "client/addresses.h"
#include "client/asynccall.h"
#include "client/connection.h"
#include "failureof.h"
#include "scopedenv.h"

#include <QCoreApplication>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

// All three names end in .test, a domain reserved for testing, so none of them can be a real host.
const char* const neverAnswers = "resolver-never-answers.test";
const char* const unknown = "no-such-host.test";
const char* const loopback = "loopback-by-name.test";

}  // namespace

// Being defined in the program itself, this function is found before the C library's when the
// dynamic linker resolves the name, so lookups by the client code land here. Names other than the
// three above go on to the system's resolver unchanged.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT asks for the next definition after this one, which is the system's; calling
    // getaddrinfo by name here would only recurse. The static is initialised once, even when
    // lookups run on several threads.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node != nullptr && std::strcmp(node, neverAnswers) == 0) {
        // As a resolver that never answers, for longer than any wait of the tests.
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return EAI_AGAIN;
    }
    // A caller may pass a null node to ask for a service alone, and strcmp must not see it.
    if (node != nullptr && std::strcmp(node, unknown) == 0) return EAI_NONAME;
    // A numeric address needs no name server, and the result still comes from the system's
    // allocator, so freeaddrinfo can release it.
    if (node != nullptr && std::strcmp(node, loopback) == 0) node = "127.0.0.1";
    return real(node, service, hints, result);
}

namespace {

using testing_sim::failureOf;

// What a window's request says for the same address: the asynchronous way, on the event loop,
// with both waits of timeoutMs.
std::string asyncFailureOf(const tessarix::Address& address, const char* timeoutMs) {
    ScopedEnv timeout("TESSARIX_TIMEOUT_MS", timeoutMs);
    // Unset means the callback has not run yet; an empty string means success. It is declared
    // before the call that refers to it, so it is destroyed after it.
    std::optional<std::string> outcome;
    tessarix::AsyncCall call(&address, "printers.list", Json::Value(), [&](const tessarix::AsyncReply& reply) {
        try {
            reply.printers();
            outcome = std::string();
        } catch (const std::exception& e) {
            outcome = std::string(e.what());
        }
    });
    while (!outcome) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return *outcome;
}

// Both ways together may take about 500 + 500 ms. The bound of 3000 ms leaves room for a slow
// machine and is still far below the 20 s of the stalled resolver, so waiting for that lookup to
// end would fail the test.
TEST(NameLookup, CountsAgainstTheConnectWait) {
    QElapsedTimer clock;
    clock.start();
    const std::string message =
        failureOf([] { tessarix::Connection(tessarix::TcpAddress(neverAnswers, 7000), {500, 500}); });
    EXPECT_EQ(message, std::string("Print service at tcp:") + neverAnswers +
                           ":7000: no connection within 500 ms: the lookup of the host name did "
                           "not finish");
    EXPECT_EQ(asyncFailureOf(tessarix::TcpAddress(neverAnswers, 7000), "500"), message);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(NameLookup, SaysWhenTheHostIsUnknown) {
    const std::string expected = std::string("Print service at tcp:") + unknown + ":7000: host not found (" + unknown + ")";
    EXPECT_EQ(failureOf([] { tessarix::Connection(tessarix::TcpAddress(unknown, 7000), {500, 500}); }), expected);
    EXPECT_EQ(asyncFailureOf(tessarix::TcpAddress(unknown, 7000), "500"), expected);
}

TEST(NameLookup, ConnectsToTheAddressFound) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // The port was left at zero, so bind picked a free one; it is read back here in network byte
    // order.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const auto port = ntohs(address.sin_port);
    // The kernel completes the handshake for a listening socket by itself, so connecting succeeds
    // although accept is never called.
    EXPECT_EQ(failureOf([&] { tessarix::Connection(tessarix::TcpAddress(loopback, port), {2000, 2000}); }), "");
    // The listener accepts and never answers: the request got through to it.
    EXPECT_EQ(asyncFailureOf(tessarix::TcpAddress(loopback, port), "500"),
              "Print service at tcp:" + std::string(loopback) + ":" + std::to_string(port) +
                  ": no reply to printers.list within 500 ms");
    ::close(listener);
    // Nobody listens there any more.
    EXPECT_NE(failureOf([&] { tessarix::Connection(tessarix::TcpAddress(loopback, port), {2000, 2000}); })
                  .find("connection refused"),
              std::string::npos);
    EXPECT_EQ(asyncFailureOf(tessarix::TcpAddress(loopback, port), "2000"),
              "Print service at tcp:" + std::string(loopback) + ":" + std::to_string(port) +
                  ": connection refused (is the print service running?)");
}

}  // namespace
