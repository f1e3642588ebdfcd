/*
 * Runs code as uid and gid 65534 in forked children, either as a listening service that lives as
 * long as its object or as a single probe whose text is returned. A child gives up root before it
 * does anything else for the test, and leaves through _exit so that it never runs on into the
 * parent's code. A pipe links it to the parent: one byte reports that the service listens, or the
 * probe's text comes through, and end of file means the child has closed its end.
 */
#include "otheruser.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testing_sim {

namespace {

// Answers one connection: each request line gets an empty list under the request's id. Only
// system calls and fixed buffers: this runs in a forked child of a process with threads.
void serve(int connection) {
    char line[4096];
    std::size_t used = 0;
    for (;;) {
        // One byte is held back for the terminator that strchr and strstr need.
        const ssize_t n = ::read(connection, line + used, sizeof line - 1 - used);
        if (n <= 0) return;
        used += static_cast<std::size_t>(n);
        line[used] = '\0';
        char* end = std::strchr(line, '\n');
        if (end == nullptr) {
            if (used == sizeof line - 1) return;
            continue;
        }
        long id = 0;
        // The id is found by text search, not by parsing: in "id":12 the five characters up to the
        // colon are skipped and strtol reads 12. Without an id the reply carries 0.
        if (const char* at = std::strstr(line, "\"id\":")) id = std::strtol(at + 5, nullptr, 10);
        char reply[128];
        const int size =
            std::snprintf(reply, sizeof reply, "{\"jsonrpc\":\"2.0\",\"id\":%ld,\"result\":[]}\n", id);
        if (::write(connection, reply, static_cast<std::size_t>(size)) != size) return;
        // With 50 bytes read and the newline at index 39, 10 bytes belong to the next request and
        // move to the front.
        const std::size_t rest = used - static_cast<std::size_t>(end + 1 - line);
        std::memmove(line, end + 1, rest);
        used = rest;
    }
}

[[noreturn]] void runChild(const std::string& path, int ready) {
    ::alarm(60);  // Never outlives a test that forgot it.
    const gid_t group = OtherUserService::uid;
    // The order matters: once setuid has given up root, the groups could no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(OtherUserService::uid) != 0)
        ::_exit(10);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0)
        ::_exit(11);
    // Sent only after listen, so a parent that has the byte can connect at once.
    if (::write(ready, "r", 1) != 1) ::_exit(12);
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) ::_exit(0);
        serve(connection);
        ::close(connection);
    }
}

}  // namespace

OtherUserService::OtherUserService(const std::string& path) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
        ::close(pipe[0]);
        runChild(path, pipe[1]);
    }
    ::close(pipe[1]);
    // The parent's write end is already closed, so a child that exits early gives end of file here
    // and ready_ stays false.
    if (child_ > 0) {
        pollfd wait{pipe[0], POLLIN, 0};
        char byte = 0;
        ready_ = ::poll(&wait, 1, 10000) == 1 && ::read(pipe[0], &byte, 1) == 1;
    }
    ::close(pipe[0]);
}

OtherUserService::~OtherUserService() {
    // A pid of -1 passed to kill would signal every process it may reach.
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
}

std::string asOtherUser(const std::function<std::string()>& probe, bool* ran) {
    *ran = false;
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(60);
        const gid_t group = OtherUserService::uid;
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(OtherUserService::uid) != 0)
            ::_exit(10);
        const std::string text = probe();
        const bool written = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 12);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    // Read to the end before waiting: a text larger than the pipe's buffer would otherwise block
    // the child in write while the parent waits for it.
    for (ssize_t n; child > 0 && (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return {};
    *ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return text;
}

std::string otherUserUnavailable() {
    if (::geteuid() != 0) return "only root can run a service as another user (uid 65534) here";
    return {};
}

}  // namespace testing_sim
