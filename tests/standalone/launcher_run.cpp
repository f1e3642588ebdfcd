/*
 * Runs the launcher double as a child process and turns what it leaves behind into a value that
 * tests can query. LauncherHome::run writes the script as JSON, passes its path and that of the
 * trace through the environment, waits for the end, and reads the trace back one JSON object per
 * line. The LauncherRun methods then search those events by their "call" member. One home can
 * serve several runs, and files such as settings stay in it from one run to the next.
 */
#include "launcher_run.h"

#include <json/reader.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fstream>
#include <sstream>
#include <stdexcept>

std::vector<std::string> LauncherRun::calls() const {
    std::vector<std::string> names;
    for (const Json::Value& event : trace) names.push_back(event["call"].asString());
    return names;
}

// The pointer refers into trace, so it is valid only as long as this LauncherRun lives and its
// trace is not changed.
const Json::Value* LauncherRun::find(const std::string& call) const {
    for (const Json::Value& event : trace) {
        if (event["call"].asString() == call) return &event;
    }
    return nullptr;
}

int LauncherRun::count(const std::string& call) const {
    int n = 0;
    for (const Json::Value& event : trace) n += event["call"].asString() == call;
    return n;
}

std::vector<std::string> LauncherRun::records() const {
    std::vector<std::string> texts;
    for (const Json::Value& event : trace) {
        if (event["call"].asString() == "log") texts.push_back(event["text"].asString());
    }
    return texts;
}

LauncherHome::LauncherHome() {
    if (!home_.isValid()) throw std::runtime_error("cannot make a temporary home");
}

void LauncherHome::makeDirectory(const QString& relative) const {
    QDir(home_.path()).mkpath(relative);
}

LauncherRun LauncherHome::run(const QStringList& arguments, const LauncherOptions& options) const {
    const QString scriptPath = home_.filePath(".double-script.json");
    const QString tracePath = home_.filePath(".double-trace.jsonl");
    {
        std::ofstream script(scriptPath.toStdString());
        script << options.script.toStyledString();
    }
    // A trace left by an earlier run in this home would otherwise be read as this run's if the
    // launcher ended before writing one.
    QFile::remove(tracePath);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TESSARIX_SOCKET", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME",
                             "LANGUAGE", "LC_CTYPE"})
        environment.remove(name);
    environment.insert("HOME", home_.path());
    // A private runtime directory keeps Qt from warning about a missing one.
    environment.insert("XDG_RUNTIME_DIR", home_.path());
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TESSARIX_DOUBLE_SCRIPT", scriptPath);
    environment.insert("TESSARIX_DOUBLE_TRACE", tracePath);
    // Applied last, so a test can override or remove the defaults set above.
    for (const auto& [name, value] : options.environment) {
        if (value == "<unset>")
            environment.remove(name);
        else
            environment.insert(name, value);
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    if (!options.standardOutputFile.isEmpty())
        process.setStandardOutputFile(options.standardOutputFile);
    // The shell takes the program as $0 and the arguments as $@, so they need no quoting. exec
    // replaces the shell, which makes the exit status the launcher's own.
    if (options.closedDescriptors.isEmpty())
        process.start(LAUNCHER_DOUBLE, arguments);
    else
        process.start("/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" " + options.closedDescriptors,
                                             LAUNCHER_DOUBLE} + arguments);
    LauncherRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("the launcher did not end");
    }
    // A launcher ended by a signal gives -1, which no normal exit yields.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();

    std::ifstream trace(tracePath.toStdString());
    std::string line;
    while (std::getline(trace, line)) {
        Json::Value event;
        std::istringstream stream(line);
        Json::CharReaderBuilder builder;
        std::string errors;
        if (Json::parseFromStream(builder, stream, &event, &errors)) run.trace.push_back(event);
    }
    return run;
}
