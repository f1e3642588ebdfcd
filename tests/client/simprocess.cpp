/*
 * Runs the simulator as a child process and learns its address from the first line it prints. The
 * constructor returns once that line has come, the process has ended or a wait has run out, so a
 * test checks listening() before using address(). The ways to end it fall back on a hard kill when
 * the process does not finish in time.
 */
#include "simprocess.h"

#include <QFile>

#include <cstring>

#include <signal.h>

namespace testing_sim {

namespace {
const char* const listenPrefix = "tessarix-sim listening on ";
}

SimProcess::SimProcess(const QStringList& arguments) {
    process_.setProgram(QStringLiteral(TESSARIX_SIM_PATH));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    QByteArray out;
    // The line may arrive in pieces, so output is gathered up to a newline; a sim that exits early
    // also ends the loop.
    while (!out.contains('\n') && process_.state() == QProcess::Running) {
        if (!process_.waitForReadyRead(10000)) break;
        out += process_.readAllStandardOutput();
    }
    out += process_.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n'));
    if (line.startsWith(listenPrefix)) address_ = line.mid(int(std::strlen(listenPrefix))).toStdString();
}

SimProcess::~SimProcess() {
    if (process_.state() != QProcess::NotRunning) stop();
}

int SimProcess::stop(int signal) {
    // A finished process has pid 0, and signalling that would hit the test's own process group.
    if (process_.state() == QProcess::NotRunning) return process_.exitCode();
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
        return -1;
    }
    // The exit code means something only after a normal exit; death by a signal gives -1.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void SimProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

int SimProcess::waitForExit() {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
        return -1;
    }
    return process_.exitCode();
}

std::string SimProcess::standardError() { return process_.readAllStandardError().toStdString(); }

std::string socketPath(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

QString writeFile(const QTemporaryDir& dir, const char* name, const std::string& content) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(content.data(), qint64(content.size()));
    return path;
}

}  // namespace testing_sim
