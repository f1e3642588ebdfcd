// Starts a command and reports how long its first top-level window took to be mapped on the X
// display: the program watches the root window for MapNotify, so the moment comes from the X
// server's own event, not from polling. The command is ended with SIGTERM once the window is
// there. Prints the nanoseconds from the start of the command to the event. With --settle-ms, it
// lets the program run that much longer after the event (to paint and settle) and adds its peak
// resident memory so far in KiB (VmHWM of /proc/<pid>/status), the program's own process only.
//
// Usage: window_map [--timeout-ms N] [--settle-ms N] command [arguments...]
// Exit status: 0 with a figure, 1 when no window was mapped in time or the command ended first,
// 2 for a usage or display error.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

long long now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Peak resident set of a running process in KiB, or -1.
long peakResidentKiB(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void endChild(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {  // up to 10 s: a program under callgrind writes its profile
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    int timeoutMs = 60000;
    int settleMs = -1;
    while (first + 1 < argc) {
        if (std::strcmp(argv[first], "--timeout-ms") == 0)
            timeoutMs = std::atoi(argv[first + 1]);
        else if (std::strcmp(argv[first], "--settle-ms") == 0)
            settleMs = std::atoi(argv[first + 1]);
        else
            break;
        first += 2;
    }
    if (first >= argc || timeoutMs <= 0) {
        std::fputs("usage: window_map [--timeout-ms N] [--settle-ms N] command [arguments...]\n",
                   stderr);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("window_map: cannot open the display\n", stderr);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the server has taken the mask before the command starts.
    if (std::unique_ptr<xcb_generic_error_t, void (*)(void*)> error{
            xcb_request_check(connection, xcb_change_window_attributes_checked(
                                              connection, root, XCB_CW_EVENT_MASK, &mask)),
            std::free}) {
        std::fputs("window_map: cannot watch the root window\n", stderr);
        return 2;
    }

    const long long start = now();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }

    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    const long long deadline = start + static_cast<long long>(timeoutMs) * 1000000LL;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped) {
                const long long elapsed = now() - start;
                if (settleMs >= 0) {
                    usleep(static_cast<useconds_t>(settleMs) * 1000);
                    std::printf("%lld %ld\n", elapsed, peakResidentKiB(child));
                } else {
                    std::printf("%lld\n", elapsed);
                }
                std::fflush(stdout);
                endChild(child);
                xcb_disconnect(connection);
                return 0;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fputs("window_map: the command ended before it mapped a window\n", stderr);
            return 1;
        }
        const long long left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(connection)) {
            std::fputs("window_map: no window was mapped in time\n", stderr);
            endChild(child);
            return 1;
        }
        // Wakes for the event itself; the short cap only notices a command that ended.
        poll(&watched, 1, static_cast<int>(left / 1000000 < 100 ? left / 1000000 + 1 : 100));
    }
}
