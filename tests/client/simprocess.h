// Starts tessarix-sim for a test and stops it when the test ends, all with bounded waits.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace testing_sim {

class SimProcess {
public:
    // Starts the sim with these arguments and waits for its listen line.
    explicit SimProcess(const QStringList& arguments);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Whether the listen line came; address() is the address it named.
    bool listening() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    qint64 pid() const { return process_.processId(); }

    // Ends the sim with a signal and returns its exit code, or -1 when it did not end cleanly.
    int stop(int signal = 15);
    // Ends it at once, as a crash would: a socket file stays behind.
    void kill();
    // Runs the sim to its end and returns its exit code (for starts that must fail).
    int waitForExit();
    std::string standardError();

private:
    QProcess process_;
    std::string address_;
};

// A path for a socket in a directory that lives as long as the test needs it.
std::string socketPath(const QTemporaryDir& dir, const char* name = "sim.socket");

// Writes a printers file and returns its path.
QString writeFile(const QTemporaryDir& dir, const char* name, const std::string& content);

}  // namespace testing_sim
