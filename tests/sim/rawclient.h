// A client that speaks bytes, not JSON-RPC: for requests no well-behaved client sends. Every wait
// is bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testing_sim {

class RawClient {
public:
    // address: unix:<path> or tcp:127.0.0.1:<port>, as tessarix-sim prints it.
    explicit RawClient(const std::string& address);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes);
    // Tells the service that nothing more will come (the connection stays open for reading).
    void finishSending();
    // The next line without its '\n'; nothing when none comes within the wait or the
    // connection ends first.
    std::optional<std::string> readLine(int timeoutMs = 5000);
    // Whether the service closes the connection within the wait (after any lines it sent).
    bool closedByService(int timeoutMs = 5000);

private:
    // Reads more into buffer_; false on end, error or timeout.
    bool fill(int timeoutMs);

    int fd_ = -1;
    std::string buffer_;
};

}  // namespace testing_sim
