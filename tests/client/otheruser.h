// A print service of another local user, for the tests of whom the client trusts: a child process
// that drops to uid and gid 65534, listens on a UNIX socket and answers every request with an
// empty printer list. Only root can start one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace testing_sim {

class OtherUserService {
public:
    static constexpr unsigned uid = 65534;

    // Listens at path; its directory must let the other user create the socket.
    explicit OtherUserService(const std::string& path);
    ~OtherUserService();
    OtherUserService(const OtherUserService&) = delete;
    OtherUserService& operator=(const OtherUserService&) = delete;

    bool ready() const { return ready_; }

private:
    pid_t child_ = -1;
    bool ready_ = false;
};

// Why a test of another user cannot run here, or "" when it can.
std::string otherUserUnavailable();

// Runs probe in a forked child that has become the other user (uid and gid 65534), and gives
// back the text it returned. *ran is false when the child could not be made or become that user.
// No new program is started, so the build may sit where that user cannot reach it.
std::string asOtherUser(const std::function<std::string()>& probe, bool* ran);

}  // namespace testing_sim
