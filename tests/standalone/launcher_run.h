// Runs tessarix-ui-double as a whole process in a temporary home and reads back what it did.
#pragma once

#include <json/value.h>

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

struct LauncherRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Json::Value> trace;

    // The names of the traced calls, in order.
    std::vector<std::string> calls() const;
    // The first traced event of this call, or null.
    const Json::Value* find(const std::string& call) const;
    int count(const std::string& call) const;
    // The texts of the log records, in order.
    std::vector<std::string> records() const;
};

struct LauncherOptions {
    Json::Value script = Json::Value(Json::objectValue);
    // Variables to set; a value of "<unset>" removes the variable.
    std::map<QString, QString> environment;
    QString standardOutputFile;  // empty: captured
    // Redirections that close standard descriptors before the launcher starts, e.g. "<&- >&-".
    QString closedDescriptors;
};

class LauncherHome {
public:
    LauncherHome();
    QString path() const { return home_.path(); }
    void makeDirectory(const QString& relative) const;
    LauncherRun run(const QStringList& arguments, const LauncherOptions& options = {}) const;

private:
    QTemporaryDir home_;
};
