// Test entry point: Qt's socket classes want an application object, and no event loop.
#include <tessarix/client.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Death tests run in a fresh copy of this program, so that the log facility starts unset.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QCoreApplication app(argc, argv);
    tessarix::Tessarix::initialize();
    return RUN_ALL_TESTS();
}
