/*
 * Connects a blocking stream socket, Unix or TCP on loopback, and exchanges raw bytes over it.
 * Received bytes gather in one buffer from which lines are cut, so what arrives behind a line, or
 * while waiting for the close, stays readable.
 */
#include "rawclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace testing_sim {

RawClient::RawClient(const std::string& address) {
    if (address.rfind("unix:", 0) == 0) {
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const std::string path = address.substr(5);
        // The path must leave room for its terminating zero, which is copied along with it.
        if (path.size() >= sizeof where.sun_path) return;
        std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    } else if (address.rfind("tcp:127.0.0.1:", 0) == 0) {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(14))));
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ >= 0) {
        // A peer that stops reading makes a send fail after 10 seconds instead of blocking the
        // test forever.
        const timeval limit{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // May take only part of the bytes, hence the loop; without MSG_NOSIGNAL a closed peer
        // would raise SIGPIPE and end the test process.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Closes the sending direction only; replies can still be read.
void RawClient::finishSending() { ::shutdown(fd_, SHUT_WR); }

bool RawClient::fill(int timeoutMs) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) != 1) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// The timeout holds for each wait for more bytes, not for the whole line. On failure an unfinished
// line stays in the buffer.
std::optional<std::string> RawClient::readLine(int timeoutMs) {
    std::size_t end;
    while ((end = buffer_.find('\n')) == std::string::npos)
        if (!fill(timeoutMs)) return std::nullopt;
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

// Pending data has to be read before the end shows, and each chunk starts the timeout afresh.
bool RawClient::closedByService(int timeoutMs) {
    for (;;) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1) return false;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return true;  // the end, or a reset
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace testing_sim
