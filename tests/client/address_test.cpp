/*
 * Checks which address texts the client library accepts, how it words a refusal, and which address
 * it picks when none is given. Two tables feed Address::parse: a good text must come back as
 * written, a bad one must throw with a message that says what was wrong. The remaining tests give
 * address::parse its flag for port zero and ask for the default address under changed environment
 * variables. The checks compare texts, so no service has to run.
 */
#include "client/addresses.h"

#include "scopedenv.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct GoodCase {
    std::string text;
    std::string written;
};

class GoodAddress : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodAddress, ParsesAndWritesBack) {
    const auto address = tessarix::Address::parse(GetParam().text);
    // Ends the test on null, because the next line dereferences the result.
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), GetParam().written);
}

// The limits are covered from inside here: a path of exactly maxSocketPathBytes() bytes and the
// ports 1 and 65535. BadAddress has the values just outside: a path one byte longer and the ports
// 0 and 65536.
INSTANTIATE_TEST_SUITE_P(
    Texts, GoodAddress,
    testing::Values(GoodCase{"unix:/run/user/1000/tessarix.socket", "unix:/run/user/1000/tessarix.socket"},
                    GoodCase{"unix:relative.socket", "unix:relative.socket"},
                    GoodCase{"unix:" + std::string(tessarix::address::maxSocketPathBytes(), 'a'),
                             "unix:" + std::string(tessarix::address::maxSocketPathBytes(), 'a')},
                    GoodCase{"tcp:localhost:7000", "tcp:localhost:7000"},
                    GoodCase{"tcp:127.0.0.1:65535", "tcp:127.0.0.1:65535"},
                    GoodCase{"tcp:print-server.example_lan:1", "tcp:print-server.example_lan:1"},
                    GoodCase{"tcp:[::1]:7000", "tcp:[::1]:7000"},
                    GoodCase{"tcp:[fe80::1:2]:80", "tcp:[fe80::1:2]:80"}));

struct BadCase {
    std::string text;
    std::string message;  // a part of what() that says what was wrong
};

class BadAddress : public testing::TestWithParam<BadCase> {};

TEST_P(BadAddress, IsRefusedWithWhatWasWrongAndWhatIsExpected) {
    try {
        tessarix::Address::parse(GetParam().text);
        // FAIL() returns from the test rather than throwing, so an accepted text does not end up
        // in the catch block.
        FAIL() << "accepted '" << GetParam().text << "'";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
        EXPECT_NE(what.find("expected"), std::string::npos) << what;
    }
}

// The length 13 in the NUL row counts "unix:" (5), "/tmp/a" (6), the NUL and "b". Without it the
// string would end at the NUL and become the valid "unix:/tmp/a".
INSTANTIATE_TEST_SUITE_P(
    Texts, BadAddress,
    testing::Values(BadCase{"", "the address is empty"},
                    BadCase{"/tmp/x.socket", "unknown kind of address"},
                    BadCase{"UNIX:/tmp/x", "unknown kind of address"},
                    BadCase{"unix:", "the socket path is missing"},
                    BadCase{std::string("unix:/tmp/a\0b", 13), "NUL byte"},
                    BadCase{"unix:/" + std::string(tessarix::address::maxSocketPathBytes(), 'a'),
                            "bytes long, the system allows"},
                    BadCase{"tcp:localhost", "the port is missing"},
                    BadCase{"tcp:localhost:", "the port is missing"},
                    BadCase{"tcp::7000", "the host is missing"},
                    BadCase{"tcp:localhost:0", "port 0 is out of range"},
                    BadCase{"tcp:localhost:65536", "port 65536 is out of range"},
                    BadCase{"tcp:localhost:70x", "'70x' is not a port number"},
                    BadCase{"tcp:localhost:-1", "'-1' is not a port number"},
                    BadCase{"tcp:::1:7000", "IPv6 host must be written in brackets"},
                    BadCase{"tcp:[::1:7000", "no closing bracket"},
                    BadCase{"tcp:[::1]7000", "the port is missing"},
                    BadCase{"tcp:[10.0.0.1]:7000", "is not an IPv6 address"},
                    BadCase{"tcp:print server:7000", "is not a host name"}));

TEST(ListenAddress, AcceptsPortZeroWhereAListenerMayChoose) {
    EXPECT_EQ(tessarix::address::parse("tcp:127.0.0.1:0", true)->text(), "tcp:127.0.0.1:0");
    EXPECT_THROW(tessarix::address::parse("tcp:127.0.0.1:0", false), std::exception);
}

TEST(DefaultAddress, IsTheSocketInTheRuntimeDirectoryWhenThereIsOne) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData());
    EXPECT_EQ(tessarix::Address::defaultAddress()->text(),
              "unix:" + runtime.path().toStdString() + "/tessarix.socket");
}

TEST(DefaultAddress, FallsBackToASocketInAPerUserDirectoryInTmp) {
    const std::string fallback =
        "unix:/tmp/tessarix-" + std::to_string(::getuid()) + "/tessarix.socket";
    // 120 bytes exceed the 108 of a Linux sun_path on their own, wherever the parent lies. The
    // directory is really created, so its length is the one reason to pass it over.
    const std::string longName(120, 'd');
    QTemporaryDir longParent;
    ASSERT_TRUE(QDir(longParent.path()).mkdir(QString::fromStdString(longName)));
    const std::string tooLong = longParent.path().toStdString() + "/" + longName;
    // The cast gives the list one element type; a bare nullptr beside a string literal would not
    // compile. Two runtime values times four temporary ones make eight combinations, all with the
    // same answer.
    for (const char* runtime : {static_cast<const char*>(nullptr), "/nonexistent/runtime/dir"}) {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        // Unset, relative, missing, or too long for a socket path: /tmp.
        for (const char* temporary : {static_cast<const char*>(nullptr), "relative", "/nonexistent/tmp",
                                      tooLong.c_str()}) {
            ScopedEnv tmp("TMPDIR", temporary);
            EXPECT_EQ(tessarix::Address::defaultAddress()->text(), fallback)
                << (temporary ? temporary : "unset");
        }
    }
}

}  // namespace
