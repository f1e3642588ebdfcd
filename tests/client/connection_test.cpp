// The connection against small peers written here that misbehave on purpose.
#include "client/addresses.h"
#include "client/connection.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The message of the std::runtime_error that f throws ("" when none).
template <typename F>
std::string failureOf(F f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// A UNIX socket whose listen queue is full and that never accepts: a connect can only wait.
class FullListener {
public:
    explicit FullListener(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 0) == 0;
        // Fill the queue until a connect would block.
        for (int i = 0; ok_ && i < 8; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            clients_.push_back(client);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                full_ = errno == EAGAIN;
                break;
            }
        }
    }
    ~FullListener() {
        for (int client : clients_) ::close(client);
        if (fd_ >= 0) ::close(fd_);
    }
    bool full() const { return ok_ && full_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    bool full_ = false;
    std::vector<int> clients_;
};

TEST(ConnectTimeout, IsWordedAlikeForBothKindsOfSocket) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("full.socket").toStdString();
    FullListener listener(path);
    ASSERT_TRUE(listener.full());
    QElapsedTimer clock;
    clock.start();
    const std::string message =
        failureOf([&] { tessarix::Connection(tessarix::UnixAddress(path), 300); });
    EXPECT_EQ(message, "Print service at unix:" + path + ": no connection within 300 ms");
    EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
