// The launcher as a whole process: exit status, standard output and error, and every call it made
// into the service client library and the dialog library (through the scripted double).
#include "launcher_run.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Compared with the whole standard output, so a changed blank or line end in the launcher's help
// fails the tests. It also shows that nothing else is printed beside the help.
const char* const help =
    "Usage: tessarix-ui [-s <socket>] --list\n"
    "       tessarix-ui [-s <socket>] [-m <machine>]\n"
    "       tessarix-ui [-s <socket>] [-m <machine>] --control-panel\n"
    "       tessarix-ui [-s <socket>] [-m <machine>] --print <filename>\n"
    "       tessarix-ui [-s <socket>] [-m <machine>] --make-gcode <filename>\n"
    "       tessarix-ui [-s <socket>] [-m <machine>] --machine-settings\n"
    "       tessarix-ui [-s <socket>] [-m <machine>] --upload-firmware\n"
    "       tessarix-ui [-s <socket>] [-m <machine>] --onboard-preferences\n"
    "\n"
    "options:\n"
    "  -h, --help                    Print usage and exit.\n"
    "  --log-level={error|info|spam} Set the amount of logging\n"
    "\n"
    "  -s, --socket <socket>         Path to Tessarix's socket, e.g.\n"
    "                                -s unix:/path/to/tessarix/socket\n"
    "                                -s tcp:tcp-tessarix-address\n"
    "  -m, --machine <machine>       Machine index as given by --list, e.g.\n"
    "                                -m 0 (first connected printer)\n"
    "                                -m a0 (first archetype printer)\n"
    "actions:\n"
    "  -l, --list                    Print list of connected and archetype machines\n"
    "  --control-panel               Display control panel (default action)\n"
    "  -p, --print                   Display a dialog for making an object\n"
    "  --make-gcode                  Display a dialog for making from GCode\n"
    "  --direct-controls             Jog controls\n"
    "  --upload-firmware             Display a dialog for uploading firmware\n"
    "  --onboard-preferences         Display a dialog for setting EEPROM values\n"
    "\n"
    "Environmental variables:\n"
    "  TESSARIX_SOCKET Path to tessarix socket, e.g.\n"
    "                  unix:/path/to/tessarixd.socket\n"
    "                  tcp:printhost.example.com:8080\n";

// One entry of the script's printer list. canPrint decides the group: true puts the printer among
// the connected ones, false among the archetypes.
Json::Value printer(const char* key, const char* name, bool canPrint) {
    Json::Value p;
    p["key"] = key;
    p["displayName"] = name;
    p["canPrint"] = canPrint;
    return p;
}

// Describes an exception for the double to throw. A jsonrpc failure carries a code, a message and
// structured data, the other types one text. The two data members come back in the log record that
// TopLevelHandler expects, so changing them here means changing that text too.
Json::Value failure(const std::string& type, const std::string& text) {
    Json::Value f;
    f["type"] = type;
    if (type == "jsonrpc") {
        f["code"] = -32001;
        f["message"] = text;
        f["data"]["reason"] = "offline";
        f["data"]["retry"] = false;
    } else {
        f["what"] = text;
    }
    return f;
}

// printers() order differs from the key order that the lists use.
Json::Value fleet(int exec = 5) {
    Json::Value script;
    // The value the double's event loop returns. It becomes the exit status when a window was
    // shown, so 5 in the tables below means that the run reached its window, as distinct from the
    // launcher's own 0, 1, 2 and 3.
    script["exec"] = exec;
    // Two connected printers and one archetype. In service order zeta comes first, and that is
    // what -m 0 selects; in key order beta comes first, and that is what --list prints at the top.
    script["printers"].append(printer("zeta", "Zeta Printer", true));
    script["printers"].append(printer("alpha", "Alpha Model", false));
    script["printers"].append(printer("beta", "Beta Printer", true));
    return script;
}

// Adds one failure to a script: the named call throws when the launcher makes it. script is taken
// by value, so the caller's copy stays as it was, and the default is a new fleet for each use.
Json::Value throwing(const std::string& call, const std::string& type, const std::string& text,
                     Json::Value script = fleet()) {
    script["throw"][call] = failure(type, text);
    return script;
}

// Tells three outcomes apart in one string: the window was not shown, it was shown without a
// printer, or it was shown with the printer of this key. A "printer" member that is absent from
// the event reads as null too.
std::string shownPrinter(const LauncherRun& run, const std::string& call) {
    const Json::Value* shown = run.find(call);
    if (shown == nullptr) return "<not shown>";
    return (*shown)["printer"].isNull() ? "<null>" : (*shown)["printer"].asString();
}

LauncherOptions withScript(Json::Value script) {
    LauncherOptions options;
    options.script = std::move(script);
    return options;
}

// Tests that expect no window rely on this list. A window call that is added to the launcher must
// be added here as well, or those checks would pass although the window was shown.
bool anyWindow(const LauncherRun& run) {
    for (const char* call : {"showControlPanel", "showDirectControls", "showMakeThingDialog",
                             "showMakeGCodeDialog", "showFirmwareUploadDialog",
                             "showOnboardPreferences"})
        if (run.find(call)) return true;
    return false;
}

// True as soon as the launcher has started on the service's address, whether or not a connection
// came of it. Tests use it to show that a run ended before it turned to the service at all.
bool connected(const LauncherRun& run) {
    return run.find("defaultAddress") || run.find("parse") || run.find("connectTo");
}

// Each test gets a new, empty home. Runs within one test share it, so what one run saves the next
// one finds.
class Launcher : public ::testing::Test {
protected:
    LauncherHome home;
};

// ---- Start-up and shutdown -------------------------------------------------------------------

TEST_F(Launcher, NormalRunCallsTheLibrariesInOrderAndReturnsTheEventLoopsResult) {
    // Both directories exist here, so the log and the profiles go to the deepest place the
    // launcher looks in. HomeLayout covers the cases where parts are missing.
    home.makeDirectory("My Things/Logs");
    home.makeDirectory("My Things/Profiles");
    // 7 differs from the default 5 and from the launcher's own statuses, so the check below can be
    // met only by passing the event loop's result on.
    const LauncherRun run = home.run({}, withScript(fleet(7)));
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.err, "");
    // The full order matters at both ends. The log is installed before the service is contacted,
    // so connection failures can be recorded, and the address is released before the printers are
    // read. The factory and the handle go last, in the reverse order of their creation.
    EXPECT_EQ(run.calls(),
              (Strings{"initialize", "handle", "factory", "createOnDiskLog", "setGlobalLog", "log",
                       "setGlobalProfileDirectory", "defaultAddress", "connectTo", "~Address",
                       "printers", "showControlPanel", "~factory", "~handle"}));
    const std::string logPath = (home.path() + "/My Things/Logs/tessarix-ui.log").toStdString();
    EXPECT_EQ((*run.find("createOnDiskLog"))["path"].asString(), logPath);
    EXPECT_EQ((*run.find("setGlobalLog"))["flush"].asInt(), 0);
    const Json::Value& record = *run.find("log");
    EXPECT_EQ(record["text"].asString(), "On-disk log initialized in " + logPath);
    // Severity 1 is the level that --log-level=info selects; the failures in TopLevelHandler are
    // logged with 0, the error level.
    EXPECT_EQ(record["severity"].asInt(), 1);
    EXPECT_EQ(record["file"].asString(), "src/standalone/standalone");
    // Searched for and not compared, because the form of a function's name depends on the
    // compiler.
    EXPECT_NE(record["function"].asString().find("main"), std::string::npos);
    EXPECT_GT(record["line"].asInt(), 0);
    EXPECT_GT(record["time"].asInt64(), 1700000000);
    EXPECT_EQ((*run.find("setGlobalProfileDirectory"))["path"].asString(),
              (home.path() + "/My Things/Profiles").toStdString());
    EXPECT_TRUE((*run.find("showControlPanel"))["parentIsNull"].asBool());
}

// One kind of exception with the traces it must leave. record and err are separate because the two
// differ for each kind, and a jsonrpc failure writes nothing at all to standard error.
struct HandlerCase {
    const char* kind;
    const char* record;  // the log record's text
    const char* err;     // the standard error stream
};
// GoogleTest calls this to show the parameter in its messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const HandlerCase& c, std::ostream* out) { *out << c.kind; }

class TopLevelHandler : public Launcher, public ::testing::WithParamInterface<HandlerCase> {};

// Throws the same exception once from the first library call and once from the last one before the
// event loop. Both must end in the same handler with status 2, although the early one comes before
// a log has been installed.
TEST_P(TopLevelHandler, LogsReportsAndEndsWithStatusTwoFromAnEarlyAndAWindowCall) {
    const HandlerCase& c = GetParam();
    for (const char* call : {"initialize", "showControlPanel"}) {
        SCOPED_TRACE(call);
        const LauncherRun run = home.run({}, withScript(throwing(call, c.kind, "it broke")));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        // Stops here when there is no record, since back() on an empty list is undefined.
        ASSERT_FALSE(run.records().empty());
        EXPECT_EQ(run.records().back(), c.record);
        // Walks the whole trace to keep the last log event. find() would return the first, which
        // in the late run is the record about the on-disk log.
        const Json::Value* record = nullptr;
        for (const Json::Value& event : run.trace)
            if (event["call"] == "log") record = &event;
        EXPECT_EQ((*record)["severity"].asInt(), 0);
        EXPECT_EQ((*record)["file"].asString(), "src/standalone/standalone");
        // The early call fails before the factory and the handle exist, so the order of their
        // destruction can be checked only in the late run.
        if (std::string(call) == "showControlPanel") {
            // Unwinding destroyed main's objects before the handler ran.
            const Strings calls = run.calls();
            // The record comes after both destructors, so the handler must not depend on anything
            // that main created.
            EXPECT_EQ(Strings(calls.end() - 3, calls.end()), (Strings{"~factory", "~handle", "log"}));
        }
    }
}

// For jsonrpc the record joins the message and the data, the latter laid out over several lines
// with tabs and a final newline. An exception that is not derived from std::exception has no text
// to give, so "it broke" appears nowhere in the last row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TopLevelHandler,
    ::testing::Values(
        HandlerCase{"jsonrpc",
                    "it broke, {\n\t\"reason\" : \"offline\",\n\t\"retry\" : false\n}\n", ""},
        HandlerCase{"runtime_error", "it broke", "Exception: it broke\n"},
        HandlerCase{"other", "Invalid exception type", "Unknown exception type\n"}),
    [](const auto& info) { return std::string(info.param.kind == std::string("jsonrpc") ? "JsonRpc" : info.param.kind == std::string("other") ? "Other" : "Std"); });

// directories is what exists before the run; the two paths are where the launcher must then put
// its log and look for profiles.
struct LayoutCase {
    const char* name;
    Strings directories;
    const char* logFile;     // relative to the home directory
    const char* profileDir;  // relative to the home directory; "" is the home directory itself
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class HomeLayout : public Launcher, public ::testing::WithParamInterface<LayoutCase> {};

// Checks that the launcher goes down only as far as directories exist: "My Things" if it is there,
// and inside it or the home itself "Logs" and "Profiles", each on its own.
TEST_P(HomeLayout, LogAndProfilesComeFromTheDeepestDirectoryThatExists) {
    const LayoutCase& c = GetParam();
    for (const std::string& directory : c.directories)
        home.makeDirectory(QString::fromStdString(directory));
    const LauncherRun run = home.run({}, withScript(fleet()));
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ((*run.find("createOnDiskLog"))["path"].asString(),
              (home.path() + "/" + c.logFile).toStdString());
    // An empty profileDir stands for the home itself. It is handled apart because joining it as
    // usual would leave a slash at the end and the comparison would fail.
    const std::string profiles = *c.profileDir ? (home.path() + "/" + c.profileDir).toStdString()
                                               : home.path().toStdString();
    EXPECT_EQ((*run.find("setGlobalProfileDirectory"))["path"].asString(), profiles);
    // The launcher creates none of these directories.
    EXPECT_EQ(QDir(home.path() + "/My Things").exists(),
              std::find(c.directories.begin(), c.directories.end(), "My Things") !=
                  c.directories.end());
}

// OnlyLogsAndProfiles shows that the two subdirectories count without "My Things" above them. In
// MyThingsWithoutLogs both fall back one level, to "My Things" itself and not to the home.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, HomeLayout,
    ::testing::Values(
        LayoutCase{"Nothing", {}, "tessarix-ui.log", ""},
        LayoutCase{"OnlyLogsAndProfiles", {"Logs", "Profiles"}, "Logs/tessarix-ui.log", "Profiles"},
        LayoutCase{"MyThingsWithoutLogs", {"My Things"}, "My Things/tessarix-ui.log", "My Things"},
        LayoutCase{"Complete",
                   {"My Things", "My Things/Logs", "My Things/Profiles"},
                   "My Things/Logs/tessarix-ui.log",
                   "My Things/Profiles"}),
    [](const auto& info) { return std::string(info.param.name); });

// Losing the log must not cost the user the window. The failure is told on standard error, no log
// is installed, and the run ends with the event loop's 4.
TEST_F(Launcher, UnopenableLogFileIsReportedAndTheRunGoesOn) {
    // A directory where the log file should be cannot be opened for appending.
    home.makeDirectory("My Things/Logs/tessarix-ui.log");
    const LauncherRun run = home.run({}, withScript(fleet(4)));
    const std::string logPath = (home.path() + "/My Things/Logs/tessarix-ui.log").toStdString();
    // The fields are separated by tabs, and the last one is the system's own text for the error.
    EXPECT_EQ(run.err, "Failed to open file for logging:\tpath: " + logPath + "\tIs a directory\n");
    EXPECT_EQ(run.find("setGlobalLog"), nullptr);
    EXPECT_TRUE(run.records().empty());
    EXPECT_NE(run.find("showControlPanel"), nullptr);
    EXPECT_EQ(run.status, 4);
}

// The same report covers a failure to create the log and a failure to install it; the exception's
// text takes the place of the system's message. Only std::runtime_error is forgiven in this way,
// as the next test shows.
TEST_F(Launcher, ARuntimeErrorWhileInstallingTheLogIsReportedAndTheRunGoesOn) {
    for (const char* call : {"setGlobalLog", "createOnDiskLog"}) {
        SCOPED_TRACE(call);
        const LauncherRun run =
            home.run({}, withScript(throwing(call, "runtime_error", "cannot install", fleet(4))));
        // This test makes no directories, so the log belongs directly in the home.
        const std::string logPath = (home.path() + "/tessarix-ui.log").toStdString();
        EXPECT_EQ(run.err, "Failed to open file for logging:\tpath: " + logPath + "\tcannot install\n");
        EXPECT_NE(run.find("showControlPanel"), nullptr);
        EXPECT_EQ(run.status, 4);
    }
}

// A logic_error is not taken for a log that cannot be opened: it ends the run with status 2 before
// any window. Catching std::exception around the log's installation would break this.
TEST_F(Launcher, OtherStdExceptionsWhileInstallingTheLogReachTheTopLevel) {
    for (const char* call : {"setGlobalLog", "createOnDiskLog"}) {
        SCOPED_TRACE(call);
        const LauncherRun run = home.run({}, withScript(throwing(call, "logic_error", "bad log")));
        EXPECT_EQ(run.err, "Exception: bad log\n");
        EXPECT_FALSE(anyWindow(run));
        EXPECT_EQ(run.status, 2);
    }
}

// An unset and an empty HOME count as the same thing. Neither call of the log library may be made,
// and the message names the cause instead of a path.
TEST_F(Launcher, WithoutAHomeThereIsNoOnDiskLogAndTheRunGoesOn) {
    for (const char* value : {"<unset>", ""}) {
        SCOPED_TRACE(value);
        LauncherOptions options;
        // Were the log opened after all, the double must not create a file in /.
        options.script = throwing("createOnDiskLog", "runtime_error", "must not be opened", fleet(4));
        // "<unset>" removes the variable in LauncherHome::run, while the empty string sets it to
        // nothing.
        options.environment = {{"HOME", value}};
        const LauncherRun run = home.run({}, options);
        EXPECT_EQ(run.err, "No home directory (HOME is not set): no on-disk log\n");
        EXPECT_EQ(run.find("createOnDiskLog"), nullptr);
        EXPECT_EQ(run.find("setGlobalLog"), nullptr);
        EXPECT_NE(run.find("showControlPanel"), nullptr);
        EXPECT_EQ(run.status, 4);
    }
}

// With the two tests above this completes the rule: a runtime_error is reported and forgiven, a
// logic_error and an exception outside std::exception are not.
TEST_F(Launcher, OtherFailuresOfTheLogAreLeftToTheTopLevel) {
    const LauncherRun run = home.run({}, withScript(throwing("createOnDiskLog", "other", "")));
    EXPECT_EQ(run.err, "Unknown exception type\n");
    EXPECT_EQ(run.status, 2);
}

TEST_F(Launcher, SettingsStoreIsTheOneUserScopeIniFileOfTheProcess) {
    // --print with a file is used because the dialog it opens is handed the settings, so they can
    // be compared with those seen when the handle was made.
    const LauncherRun run = home.run({"--print", "model.stl"}, withScript(fleet()));
    const std::string expected = (home.path() + "/.config/Vandrel/Lumiform.ini").toStdString();
    // The handle event holds the settings' properties itself, the dialog event holds them one
    // level down. Passing the same checks with both, isShared among them, shows that the dialog
    // did not get a store of its own.
    for (const Json::Value& settings :
         {(*run.find("handle")), (*run.find("showMakeThingDialog"))["settings"]}) {
        EXPECT_TRUE(settings["isShared"].asBool());
        EXPECT_TRUE(settings["ini"].asBool());
        EXPECT_TRUE(settings["userScope"].asBool());
        EXPECT_EQ(settings["organization"].asString(), "Vandrel");
        EXPECT_EQ(settings["application"].asString(), "Lumiform");
        EXPECT_EQ(settings["fileName"].asString(), expected);
    }
}

// The file is shared with other programs of the same Qt: each build writes its Qt's own form,
// Qt 5's \x escapes (which Qt 5 programs read without a codec) or Qt 6's UTF-8.
TEST_F(Launcher, SettingsFileIsWrittenInTheFormOfItsQtVersion) {
    Json::Value script = fleet();
    Json::Value& written = script["settings"]["write"];
    // The value covers two widths of escape: the first special character fits in one byte of
    // Latin-1, the second (U+20AC) does not.
    written["firmwareUpload/imagePath"] = "/home/ada/caf\xc3\xa9 \xe2\x82\xac.bin";
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
    // written together, the final e would become part of \x9f.
    written["makeThingDialog/profile"] = "Gr\xc3\xb6\xc3\x9f" "e";
    // --list opens no window and still saves the settings, so the file can be checked after a
    // plain run with status 0.
    ASSERT_EQ(home.run({"--list"}, withScript(script)).status, 0);
    QFile file(home.path() + "/.config/Vandrel/Lumiform.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 also escapes a hexadecimal digit that directly follows an escape, or reading would take
    // it as part of the number. That is why the final e is written as \x65, while the blank after
    // \xe9 and the dot after \x20ac stay as they are.
    EXPECT_EQ(file.readAll().toStdString(),
              "[firmwareUpload]\n"
              "imagePath=/home/ada/caf\\xe9 \\x20ac.bin\n"
              "\n"
              "[makeThingDialog]\n"
              "profile=Gr\\xf6\\xdf\\x65\n");
#else
    // Qt 6 writes the same values as UTF-8 without escapes, so the bytes given in the script come
    // back unchanged.
    EXPECT_EQ(file.readAll().toStdString(),
              "[firmwareUpload]\n"
              "imagePath=/home/ada/caf\xc3\xa9 \xe2\x82\xac.bin\n"
              "\n"
              "[makeThingDialog]\n"
              "profile=Gr\xc3\xb6\xc3\x9f" "e\n");
#endif
}

// Without a home, Qt would put the file in the root directory's configuration (as root: under /).
// The windows keep their settings for the run, and the log says once that they go no further.
TEST_F(Launcher, WithoutAHomeSettingsAreKeptInMemoryOnly) {
    const QString rootSettings = QStringLiteral("/.config/Vandrel/Lumiform.ini");
    // The test removes this directory when a run created it, so it must not start when a file is
    // there already.
    if (QFile::exists(rootSettings)) GTEST_SKIP() << "a settings file is in / already";
    Json::Value script = fleet();
    script["settings"]["write"]["jog/step"] = "10";
    const char* const note = "No home directory (HOME is not set): settings are kept in memory only";
    // The note is tied to opening a window: --direct-controls logs it exactly once, while --list,
    // which has no window to keep settings for, does not log it.
    const struct {
        QStringList arguments;
        int notes;
    } cases[] = {{{"--direct-controls"}, 1}, {{"--list"}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        LauncherOptions options;
        options.script = script;
        options.environment = {{"HOME", "<unset>"}};
        const LauncherRun run = home.run(c.arguments, options);
        // Looked up before the clean-up and judged after it, so a failing run leaves nothing
        // behind that would make the next one skip.
        const bool written = QFile::exists(rootSettings);
        if (written) QDir(QStringLiteral("/.config/Vandrel")).removeRecursively();
        EXPECT_FALSE(written);
        ASSERT_NE(run.find("settingsKept"), nullptr);
        // The value written during the run can still be read at its end, so the store works as
        // usual apart from having no file.
        EXPECT_EQ((*run.find("settingsKept"))["values"]["jog/step"].asString(), "10");
        const Strings records = run.records();
        // Counts equal records instead of looking for one, because a note that is repeated would
        // be wrong too.
        EXPECT_EQ(std::count(records.begin(), records.end(), note), c.notes);
    }
}

// A link that another user put in place of the settings file in a shared home is not written
// through; one of the user's own is, as a plain file is.
TEST_F(Launcher, SettingsAreNotWrittenThroughALinkOfAnotherUser) {
    // Handing a link to another user takes root's rights, so the second case could not be set up
    // without them.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    home.makeDirectory(".config/Vandrel");
    const QString settingsFile = home.path() + "/.config/Vandrel/Lumiform.ini";
    const QString target = home.path() + "/target.ini";
    Json::Value script = fleet();
    script["settings"]["write"]["jog/step"] = "10";
    // Both cases use the same link and the same target and differ in the link's owner alone, so
    // the owner must be what decides. The uid 65534 appears again in the expected message below.
    const struct {
        const char* name;
        unsigned owner;
        bool written;
    } cases[] = {{"ownLink", ::geteuid(), true}, {"othersLink", 65534, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link of the round before, not the file it points to; symlink() fails when
        // the name is taken.
        QFile::remove(settingsFile);
        {
            // Puts the known content back for each round. The block closes the file, so it is
            // complete on disk before the launcher starts.
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[kept]\nvalue=1\n");
        }
        ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), settingsFile.toLocal8Bit().constData()), 0);
        // lchown changes the link itself. chown would follow it and change the target's owner, and
        // the link would still belong to the test's user.
        ASSERT_EQ(::lchown(settingsFile.toLocal8Bit().constData(), c.owner, c.owner), 0);
        const LauncherRun run = home.run({"--print", "model.stl"}, withScript(script));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string held = file.readAll().toStdString();
        ASSERT_NE(run.find("showMakeThingDialog"), nullptr) << run.err;
        const Json::Value& shown = (*run.find("showMakeThingDialog"))["settings"];
        // With the user's own link the setting must arrive in the target and nothing is reported.
        // With the other user's the target must keep its bytes, the dialog gets settings without a
        // file name, and standard error says why.
        if (c.written) {
            EXPECT_NE(held.find("step=10"), std::string::npos) << held;
            EXPECT_TRUE(shown["isShared"].asBool());
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(held, "[kept]\nvalue=1\n");
            EXPECT_FALSE(shown.isMember("fileName"));
            EXPECT_EQ(run.err, "Settings are not saved: " + settingsFile.toStdString() +
                                   " is a symbolic link of another user (uid 65534)\n");
        }
    }
}

// Both builds read Qt 5's escapes; UTF-8 as it stands only Qt 6 reads (Qt 5 programs that read
// without a codec, this build among them, take its bytes for Latin-1).
TEST_F(Launcher, SettingsAreReadFromEscapesAndOnQt6FromUtf8) {
    // The file is written before the launcher's first run, so its directory has to be made here.
    home.makeDirectory(".config/Vandrel");
    QFile file(home.path() + "/.config/Vandrel/Lumiform.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // What Qt 5 writes by default beside raw UTF-8.
    file.write("[firmwareUpload]\nimagePath=/home/ada/caf\\xe9 \\x20ac.bin\n"
               "[makeThingDialog]\nprofile=Gr\xc3\xb6\xc3\x9f" "e\n");
    // Writes out what is still buffered; the launcher must find the complete file.
    file.close();
    Json::Value script = fleet();
    script["settings"]["read"].append("firmwareUpload/imagePath");
    script["settings"]["read"].append("makeThingDialog/profile");
    // Reading alone would leave the file untouched. This write makes the launcher save it, which
    // the Qt 5 check of the file's content below depends on.
    script["settings"]["write"]["jog/step"] = "10";
    const LauncherRun run = home.run({"--list"}, withScript(script));
    const Json::Value* read = run.find("settingsRead");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ((*read)["values"]["firmwareUpload/imagePath"].asString(),
              "/home/ada/caf\xc3\xa9 \xe2\x82\xac.bin");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Each UTF-8 byte is taken for a character of its own: C3 B6 is read as U+00C3 and U+00B6,
    // which are C3 83 and C2 B6 when written as UTF-8 again. One letter has become two.
    EXPECT_EQ((*read)["values"]["makeThingDialog/profile"].asString(),
              "Gr\xc3\x83\xc2\xb6\xc3\x83\xc2\x9f" "e");
    // A value written with escapes by another program stays in that form when the file is saved.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read again after the run: saving the new value must leave the other program's
    // escaped line exactly as it was.
    EXPECT_NE(file.readAll().indexOf("imagePath=/home/ada/caf\\xe9 \\x20ac.bin\n"), -1);
#else
    EXPECT_EQ((*read)["values"]["makeThingDialog/profile"].asString(), "Gr\xc3\xb6\xc3\x9f" "e");
#endif
}

// At scale 2 an icon that has a picture for that scale (as the icon theme's message box icons
// have) is drawn with it, as Qt 6 does by itself, not blown up from the small one.
TEST_F(Launcher, IconsAreDrawnAtTheScreensScale) {
    LauncherOptions options;
    options.script = fleet();
    // Set through the environment, as a user would do it, so the launcher's own start-up code is
    // what has to respect it.
    options.environment = {{"QT_SCALE_FACTOR", "2"}};
    const LauncherRun run = home.run({"--control-panel"}, options);
    ASSERT_NE(run.find("initialize"), nullptr);
    // The first ratio shows that the scale took effect at all, without which an icon drawn at the
    // small size would be correct. The second is the icon's own.
    EXPECT_EQ((*run.find("initialize"))["devicePixelRatio"].asDouble(), 2.0);
    EXPECT_EQ((*run.find("initialize"))["iconPixelRatio"].asDouble(), 2.0);
}

// Qt 6 follows the screen's DPI by itself, Qt 5 only when the user asks; windows keep Qt 5's way.
TEST_F(Launcher, WindowsAreScaledOnlyWhenTheUserAsks) {
    // Describes a screen to the offscreen platform through a configuration file, so the result
    // does not depend on the machine that runs the test.
    const QString screen = home.path() + "/screen.json";
    QFile file(screen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 192 against a base of 96 would mean a scale of 2 if the DPI were followed, while the
    // expected ratio without a request is 1.
    file.write(R"({"screens": [{"name": "dense", "x": 0, "y": 0, "width": 1920, "height": 1080,
                   "logicalDpi": 192, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // The screen is the same in both rows; only the user's variable differs. The first row proves
    // that the dense screen alone changes nothing, the second that the variable still works.
    const struct {
        const char* variable;
        const char* value;
        double ratio;
    } cases[] = {{"QT_SCALE_FACTOR", "<unset>", 1.0}, {"QT_SCALE_FACTOR", "2", 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        LauncherOptions options;
        options.script = fleet();
        // The two other variables that turn scaling on are removed, since one inherited from the
        // environment of the test run would spoil the first row.
        options.environment = {{"QT_QPA_PLATFORM", "offscreen:configfile=" + screen},
                               {"QT_ENABLE_HIGHDPI_SCALING", "<unset>"},
                               {"QT_AUTO_SCREEN_SCALE_FACTOR", "<unset>"},
                               {c.variable, c.value}};
        const LauncherRun run = home.run({"--control-panel"}, options);
        ASSERT_NE(run.find("initialize"), nullptr);
        EXPECT_EQ((*run.find("initialize"))["devicePixelRatio"].asDouble(), c.ratio);
    }
}

// ---- The command line ------------------------------------------------------------------------

struct CommandCase {
    // One command line with all that it must lead to. The rows fill the members in this order, and
    // those that give no script get the fleet of three printers whose event loop returns 5.
    const char* name;
    QStringList arguments;
    std::map<QString, QString> environment;
    int status;
    const char* err;
    // Checks beyond status and standard error; it may be empty, as in DefaultAddressThrows.
    std::function<void(const LauncherRun&)> check;
    Json::Value script = fleet();
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public Launcher, public ::testing::WithParamInterface<CommandCase> {};

// Status and standard error are compared in full for every row, so an empty err also states that
// nothing was reported. That is why the checks of the single rows need not repeat it.
TEST_P(CommandLine, Runs) {
    const CommandCase& c = GetParam();
    LauncherOptions options;
    options.script = c.script;
    options.environment = c.environment;
    const LauncherRun run = home.run(c.arguments, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.check) c.check(run);
}

// What a refused command line must not have done: no output, no log level set, no step towards the
// service, no window. All arguments are thus examined before the first one takes effect.
auto refused = [](const LauncherRun& run) {
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(connected(run));
    EXPECT_EQ(run.find("setGlobalLogThreshold"), nullptr);
    EXPECT_FALSE(anyWindow(run));
};

// Returns a check that holds its own copy of the text, since the argument is gone by the time the
// row runs. The address must be parsed once and the default address not asked for, so the two
// sources exclude each other.
auto parsed = [](const std::string& text) {
    return [text](const LauncherRun& run) {
        ASSERT_NE(run.find("parse"), nullptr);
        EXPECT_EQ((*run.find("parse"))["text"].asString(), text);
        EXPECT_EQ(run.count("parse"), 1);
        EXPECT_EQ(run.find("defaultAddress"), nullptr);
        EXPECT_NE(run.find("showControlPanel"), nullptr);
    };
};

// Used with 0 for error, 1 for info and 2 for spam.
auto threshold = [](int severity) {
    return [severity](const LauncherRun& run) {
        ASSERT_NE(run.find("setGlobalLogThreshold"), nullptr);
        EXPECT_EQ((*run.find("setGlobalLogThreshold"))["severity"].asInt(), severity);
    };
};

// The first argument is the window call that the row's action leads to. Should another window or
// none be shown, the comparison fails with "<not shown>".
auto selected = [](const std::string& call, const std::string& key) {
    return [call, key](const LauncherRun& run) { EXPECT_EQ(shownPrinter(run, call), key); };
};

// The version comes from the build's macro, joined to the text at compile time, so a new version
// needs no change here.
auto printedVersion = [](const LauncherRun& run) {
    EXPECT_EQ(run.out, "tessarix-ui " TESSARIX_VERSION "\n");
    EXPECT_FALSE(connected(run));
    EXPECT_FALSE(anyWindow(run));
};

// Marks rows where an argument has no effect: the default action runs, and no print dialog
// appears.
auto controlPanel = [](const LauncherRun& run) {
    EXPECT_NE(run.find("showControlPanel"), nullptr);
    EXPECT_EQ(run.find("showMakeThingDialog"), nullptr);
};

// Fills the environment's place in rows that set nothing, because the members after it can be
// given only in order.
const std::map<QString, QString> noEnvironment;

// The rows fix several rules of precedence. Of --help and --version the first one counts, but a
// bad value elsewhere is refused before either prints. Of several sockets or machines the first is
// used, yet a later bad machine still refuses the whole line. Reading stops at the first file
// name, so model.stl --version opens the control panel. An empty socket option counts as missing,
// while an empty variable is passed on to be parsed.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        CommandCase{"NoArguments", {}, noEnvironment, 5, "",
                    [](const LauncherRun& run) {
                        // Without --log-level the library's own threshold is left alone, not set
                        // to some default.
                        EXPECT_EQ(run.find("setGlobalLogThreshold"), nullptr);
                        EXPECT_NE(run.find("defaultAddress"), nullptr);
                        EXPECT_EQ(run.find("parse"), nullptr);
                        EXPECT_NE(run.find("showControlPanel"), nullptr);
                    }},
        CommandCase{"HelpWithOtherOptions", {"-m", "0", "--help", "-s", "unix:/x"}, noEnvironment,
                    0, "",
                    [](const LauncherRun& run) {
                        // The whole output must be the help, even though a machine and a socket
                        // stand on the same line.
                        EXPECT_EQ(run.out, help);
                        EXPECT_FALSE(connected(run));
                        EXPECT_FALSE(anyWindow(run));
                    }},
        CommandCase{"HelpWithLoudLogLevel", {"-h", "--log-level=loud"}, noEnvironment, 1,
                    "Invalid argument to --log-level: loud\n", refused},
        CommandCase{"Version", {"--version"}, noEnvironment, 0, "", printedVersion},
        CommandCase{"VersionWithOtherOptions", {"-m", "0", "--version", "--list"}, noEnvironment,
                    0, "", printedVersion},
        CommandCase{"VersionBeforeHelp", {"--version", "-h"}, noEnvironment, 0, "",
                    printedVersion},
        CommandCase{"HelpBeforeVersion", {"--help", "--version"}, noEnvironment, 0, "",
                    [](const LauncherRun& run) { EXPECT_EQ(run.out, help); }},
        CommandCase{"VersionWithBadMachine", {"--version", "-m", "x"}, noEnvironment, 1,
                    "Invalid machine argument: format must be [a]<n>, where <n> is an integer\n",
                    refused},
        // Long options are written in full: an abbreviation is an unknown option.
        CommandCase{"VersionAbbreviated", {"--vers"}, noEnvironment, 5, "", controlPanel},
        CommandCase{"VersionAfterFile", {"model.stl", "--version"}, noEnvironment, 5, "",
                    controlPanel},
        CommandCase{"LogLevelCapitalised", {"--log-level=Error"}, noEnvironment, 1,
                    "Invalid argument to --log-level: Error\n", refused},
        CommandCase{"LogLevelUpperCase", {"--log-level", "INFO"}, noEnvironment, 1,
                    "Invalid argument to --log-level: INFO\n", refused},
        CommandCase{"LogLevelPrefix", {"--log-level=inf"}, noEnvironment, 1,
                    "Invalid argument to --log-level: inf\n", refused},
        CommandCase{"LogLevelLonger", {"--log-level=infox"}, noEnvironment, 1,
                    "Invalid argument to --log-level: infox\n", refused},
        CommandCase{"LogLevelLast", {"--log-level"}, noEnvironment, 1,
                    "option 'log-level' requires argument\n", refused},
        CommandCase{"LogLevelEmptyAfterEquals", {"--log-level="}, noEnvironment, 1,
                    "option 'log-level' requires argument\n", refused},
        CommandCase{"LogLevelFollowedByOption", {"--log-level", "--list"}, noEnvironment, 1,
                    "Invalid argument to --log-level: --list\n", refused},
        CommandCase{"ShortSocketLast", {"-s"}, noEnvironment, 1,
                    "option 'socket' requires argument\n", refused},
        CommandCase{"EmptySocketOption", {"-s", ""}, noEnvironment, 1,
                    "option 'socket' requires argument\n", refused},
        CommandCase{"MachineNotANumber", {"-m", "x"}, noEnvironment, 1,
                    "Invalid machine argument: format must be [a]<n>, where <n> is an integer\n",
                    refused},
        CommandCase{"MachineNegative", {"--machine=-1"}, noEnvironment, 1,
                    "Invalid machine argument: must be positive\n", refused},
        CommandCase{"BadLaterOccurrenceStillRefused", {"-m", "0", "-m", "a-3"}, noEnvironment, 1,
                    "Invalid machine argument: must be positive\n", refused},
        // U+2212 MINUS SIGN is a minus to the integer conversion.
        CommandCase{"MachineNegativeWithMinusSign", {"-m", "\xe2\x88\x92" "1"}, noEnvironment, 1,
                    "Invalid machine argument: must be positive\n", refused},
        CommandCase{"LogLevelError", {"--log-level=error"}, noEnvironment, 5, "", threshold(0)},
        CommandCase{"LogLevelInfoAsNextWord", {"--log-level", "info"}, noEnvironment, 5, "",
                    threshold(1)},
        CommandCase{"LogLevelSpam", {"--log-level=spam"}, noEnvironment, 5, "", threshold(2)},
        CommandCase{"SocketFromVariable", {}, {{"TESSARIX_SOCKET", "unix:/run/env.socket"}}, 5,
                    "", parsed("unix:/run/env.socket")},
        CommandCase{"SocketOptionWinsOverVariable", {"--socket", "tcp:h:1"},
                    {{"TESSARIX_SOCKET", "unix:/run/env.socket"}}, 5, "", parsed("tcp:h:1")},
        CommandCase{"FirstSocketOptionWins", {"-s", "first", "--socket=second"}, noEnvironment, 5,
                    "", parsed("first")},
        CommandCase{"EmptyVariableGoesToParse", {}, {{"TESSARIX_SOCKET", ""}}, 5, "", parsed("")},
        CommandCase{"SocketSwallowsFollowingOption", {"-s", "--list"}, noEnvironment, 5, "",
                    parsed("--list")},
        CommandCase{"SocketReadAsUtf8", {"-sunix:/tmp/d\xc3\xa9j\xc3\xa0.socket"}, noEnvironment,
                    5, "", parsed("unix:/tmp/d\xc3\xa9j\xc3\xa0.socket")},
        CommandCase{"MachineSettingsIgnored", {"--machine-settings"}, noEnvironment, 5, "",
                    controlPanel},
        CommandCase{"FileBeforeOption", {"model.stl", "--print"}, noEnvironment, 5, "",
                    controlPanel}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Connection, CommandLine,
    ::testing::Values(
        CommandCase{"ParseThrowsStdException", {"-s", "nonsense"}, noEnvironment, 5,
                    "Exception: bad address\n",
                    [](const LauncherRun& run) {
                        EXPECT_EQ(run.records().back(), "bad address");
                        // Without an address there is nothing to connect to, so the connection
                        // must not be tried.
                        EXPECT_EQ(run.find("connectTo"), nullptr);
                        // Selection and the action still run.
                        EXPECT_EQ(shownPrinter(run, "showControlPanel"), "<null>");
                        // The printers are asked for even after the failure; selection takes its
                        // usual path.
                        EXPECT_NE(run.find("printers"), nullptr);
                    },
                    throwing("parse", "runtime_error", "bad address")},
        CommandCase{"ConnectThrowsOtherType", {}, noEnvironment, 5,
                    "Unknown exception type in connectToTessarix\n",
                    [](const LauncherRun& run) {
                        EXPECT_EQ(run.records().back(), "Invalid exception type");
                        // The address was parsed or looked up before the call that threw, so it
                        // must be released on this path too, and once only.
                        EXPECT_EQ(run.count("~Address"), 1);
                        EXPECT_NE(run.find("showControlPanel"), nullptr);
                    },
                    throwing("connectTo", "other", "")},
        CommandCase{"ConnectThrowsJsonRpcError", {}, noEnvironment, 5,
                    "Exception: service refused\n",
                    [](const LauncherRun& run) {
                        EXPECT_EQ(run.records().back(), "service refused");
                        EXPECT_EQ(run.count("~Address"), 1);
                    },
                    throwing("connectTo", "jsonrpc", "service refused")},
        CommandCase{"ConnectFailureIsReportedVisibly", {}, noEnvironment, 5,
                    "Exception: Print service at unix:/x\\x1b]0;t\\x07: \\u009b2J\n",
                    [](const LauncherRun& run) {
                        // The log facility writes its records safely itself.
                        EXPECT_EQ(run.records().back(),
                                  "Print service at unix:/x\x1b]0;t\x07: \xC2\x9B" "2J");
                    },
                    throwing("connectTo", "runtime_error",
                             "Print service at unix:/x\x1b]0;t\x07: \xC2\x9B" "2J")},
        CommandCase{"DefaultAddressThrows", {}, noEnvironment, 5, "Exception: no runtime dir\n",
                    nullptr, throwing("defaultAddress", "runtime_error", "no runtime dir")},
        CommandCase{"SuccessfulConnectionIsSilent", {"-s", "unix:/x"}, noEnvironment, 5, "",
                    [](const LauncherRun& run) {
                        // Success may add nothing to the log: if there are records at all, the
                        // last one is still that of the on-disk log, recognised by how it begins.
                        EXPECT_TRUE(run.records().empty() ||
                                    run.records().back().rfind("On-disk", 0) == 0);
                        EXPECT_EQ(run.count("~Address"), 1);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Replaces the fleet's printers by a single archetype, so the group of connected printers is empty
// and the other is not.
Json::Value noConnectedPrinters() {
    Json::Value script = fleet();
    // Assigning a new array drops the three printers of the fleet; append alone would add to them.
    script["printers"] = Json::Value(Json::arrayValue);
    script["printers"].append(printer("alpha", "Alpha Model", false));
    return script;
}

// Archetypes listed by the service in the reverse order of their keys.
Json::Value archetypesAgainstKeyOrder() {
    // The fleet has just one archetype and so could not show an order. Here a0, a1 and a2 must
    // give omega, mu and alpha; sorting by key would turn that round.
    Json::Value script = fleet();
    script["printers"] = Json::Value(Json::arrayValue);
    script["printers"].append(printer("zeta", "Zeta Printer", true));
    script["printers"].append(printer("omega", "Omega Model", false));
    script["printers"].append(printer("mu", "Mu Model", false));
    script["printers"].append(printer("alpha", "Alpha Model", false));
    return script;
}

// The index counts within its group, with "a" for archetypes, and blanks around it or a plus sign
// are accepted. An index past the end is reported as it was typed and the window opens without a
// printer: with two connected printers, " 2 " is one too far. When no machine was asked for and
// none is connected, the printer is null as well, but nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    Selection, CommandLine,
    ::testing::Values(
        CommandCase{"FirstConnectedInServiceOrder", {"--direct-controls"}, noEnvironment, 5, "",
                    selected("showDirectControls", "zeta")},
        CommandCase{"Zero", {"-m", "0", "--direct-controls"}, noEnvironment, 5, "",
                    selected("showDirectControls", "zeta")},
        CommandCase{"ArchetypeZero", {"-ma0", "--direct-controls"}, noEnvironment, 5, "",
                    selected("showDirectControls", "alpha")},
        CommandCase{"PlusSign", {"-m", "+1", "--upload-firmware"}, noEnvironment, 5, "",
                    selected("showFirmwareUploadDialog", "beta")},
        CommandCase{"Blanks", {"-m", " 1 ", "--onboard-preferences"}, noEnvironment, 5, "",
                    selected("showOnboardPreferences", "beta")},
        CommandCase{"ArchetypeMinusSignZero", {"-m", "a\xe2\x88\x92" "0", "--direct-controls"},
                    noEnvironment, 5, "", selected("showDirectControls", "alpha")},
        CommandCase{"OutOfRangeKeepsBlanksAndRunsWithNull", {"-m", " 2 ", "--direct-controls"},
                    noEnvironment, 5, "Invalid machine ' 2 ' specified\n",
                    selected("showDirectControls", "<null>")},
        CommandCase{"ArchetypesInServiceOrderFirst", {"-m", "a0", "--direct-controls"},
                    noEnvironment, 5, "", selected("showDirectControls", "omega"),
                    archetypesAgainstKeyOrder()},
        CommandCase{"ArchetypesInServiceOrderSecond", {"-m", "a1", "--direct-controls"},
                    noEnvironment, 5, "", selected("showDirectControls", "mu"),
                    archetypesAgainstKeyOrder()},
        CommandCase{"ArchetypesInServiceOrderLast", {"-m", "a2", "--direct-controls"},
                    noEnvironment, 5, "", selected("showDirectControls", "alpha"),
                    archetypesAgainstKeyOrder()},
        CommandCase{"ArchetypeOutOfRange", {"-m", "a1", "--direct-controls"}, noEnvironment, 5,
                    "Invalid machine 'a1' specified\n", selected("showDirectControls", "<null>")},
        CommandCase{"FirstMachineOptionWins", {"-m", "1", "-m", "5", "--direct-controls"},
                    noEnvironment, 5, "", selected("showDirectControls", "beta")},
        CommandCase{"NoConnectedPrinterIsNullWithoutMessage", {"--direct-controls"},
                    noEnvironment, 5, "", selected("showDirectControls", "<null>"),
                    noConnectedPrinters()},
        CommandCase{"FilteringSwallowsStdException", {"-m", "0", "--direct-controls"},
                    noEnvironment, 5, "Invalid machine '0' specified\n",
                    [](const LauncherRun& run) {
                        // The failure while sorting the printers into groups goes to the log
                        // alone. Standard error shows its consequence: the group came out empty,
                        // so 0 is not a valid index.
                        EXPECT_EQ(run.records().back(), "printer went away");
                        EXPECT_EQ(shownPrinter(run, "showDirectControls"), "<null>");
                    },
                    throwing("canPrint", "runtime_error", "printer went away")},
        CommandCase{"FilteringPassesOtherTypesOn", {"--direct-controls"}, noEnvironment, 2,
                    "Unknown exception type\n",
                    [](const LauncherRun& run) { EXPECT_FALSE(anyWindow(run)); },
                    throwing("printers", "other", "")}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the complete output, so order, headings and the width of the index column are all fixed
// by the expected text.
auto listed = [](const std::string& expected) {
    return [expected](const LauncherRun& run) {
        EXPECT_EQ(run.out, expected);
        EXPECT_FALSE(anyWindow(run));
    };
};

// Enough printers to outgrow the index column, which is three characters wide. The connected ones
// run from 0 to 1000 and the archetypes from a0 to a100, so both groups pass from a label that
// fits to one that is too long.
Json::Value manyPrinters() {
    Json::Value script;
    for (int i = 0; i < 1001; ++i) {
        char key[16];
        // The zeros in front keep the order of the keys equal to the order of the numbers. Without
        // them c1000 would sort before c999, and index and key would no longer match.
        std::snprintf(key, sizeof key, "c%04d", i);
        script["printers"].append(printer(key, "C", true));
    }
    for (int i = 0; i < 101; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "m%03d", i);
        script["printers"].append(printer(key, "M", false));
    }
    return script;
}

// Names with terminal escape sequences, a line break and a DEL, and between them one with ordinary
// letters outside ASCII. The first and the last must be made visible, the middle one printed as it
// is.
Json::Value hostileNames() {
    Json::Value script;
    script["printers"].append(printer("k\x1b[2J", "Clear\x1b[H\x1b[2J", true));
    script["printers"].append(printer("plain", "Caf\xC3\xA9 \xE2\x82\xAC", true));
    // C2 9B is the UTF-8 form of the control character U+009B. The literal is split there because
    // the 1 that follows is a hexadecimal digit.
    script["printers"].append(printer("m\xC2\x9B" "1m", "Title\x1b]0;owned\x07\nnext\x7f", false));
    return script;
}

// --list ignores -m and sorts each group by key. Its status tells a script whether the lists can
// be relied on: 0 for a real answer, even one with an empty group, and 2 when the connection or
// the reading of the printers failed. The latter holds even where the output looks complete, as in
// ListAfterUnreadablePrintersEndsWithTwo. In ListFailureAfterHeader the first heading is already
// out when the call fails.
INSTANTIATE_TEST_SUITE_P(
    Lists, CommandLine,
    ::testing::Values(
        CommandCase{"BothGroupsInKeyOrder", {"--list", "-m", "0"}, noEnvironment, 0, "",
                    listed("Connected bots:\n"
                           "  0: Beta Printer (beta)\n"
                           "  1: Zeta Printer (zeta)\n"
                           "Archetype bots:\n"
                           " a0: Alpha Model (alpha)\n")},
        CommandCase{"EmptyGroup", {"-l"}, noEnvironment, 0, "",
                    listed("Connected bots:\nArchetype bots:\n a0: Alpha Model (alpha)\n"),
                    noConnectedPrinters()},
        CommandCase{"WideIndices", {"--list"}, noEnvironment, 0, "",
                    [](const LauncherRun& run) {
                        // Searches a piece of the output instead of comparing more than a thousand
                        // lines. The line breaks around it prove that no blank stands before 999
                        // and that the heading follows right after the last printer.
                        EXPECT_NE(run.out.find("\n999: C (c0999)\n1000: C (c1000)\nArchetype"),
                                  std::string::npos);
                        // The label a99 fills the three characters exactly, and a100 pushes its
                        // line one to the right.
                        EXPECT_NE(run.out.find("\na99: M (m099)\na100: M (m100)\n"),
                                  std::string::npos);
                    },
                    manyPrinters()},
        CommandCase{"ControlCharactersInNamesAreWrittenVisibly", {"--list"}, noEnvironment, 0, "",
                    listed("Connected bots:\n"
                           "  0: Clear\\x1b[H\\x1b[2J (k\\x1b[2J)\n"
                           "  1: Caf\xC3\xA9 \xE2\x82\xAC (plain)\n"
                           "Archetype bots:\n"
                           " a0: Title\\x1b]0;owned\\x07\\nnext\\x7f (m\\u009b1m)\n"),
                    hostileNames()},
        // The lists of a service that could not be reached are not an empty answer.
        CommandCase{"ListWithoutServiceEndsWithTwo", {"--list"}, noEnvironment, 2,
                    "Exception: no service here\n",
                    listed("Connected bots:\nArchetype bots:\n"),
                    throwing("connectTo", "runtime_error", "no service here")},
        CommandCase{"ListWithUnknownFailureEndsWithTwo", {"--list"}, noEnvironment, 2,
                    "Unknown exception type in connectToTessarix\n",
                    listed("Connected bots:\nArchetype bots:\n"),
                    throwing("connectTo", "other", "")},
        CommandCase{"ListWithBadAddressEndsWithTwo", {"-s", "nonsense", "--list"}, noEnvironment, 2,
                    "Exception: bad address\n", listed("Connected bots:\nArchetype bots:\n"),
                    throwing("parse", "runtime_error", "bad address")},
        CommandCase{"ListAfterUnreadablePrintersEndsWithTwo", {"--list"}, noEnvironment, 2, "",
                    listed("Connected bots:\n"
                           "  0: Beta Printer (beta)\n"
                           "  1: Zeta Printer (zeta)\n"
                           "Archetype bots:\n"
                           " a0: Alpha Model (alpha)\n"),
                    throwing("printers", "runtime_error", "list went away")},
        CommandCase{"ListFailureAfterHeader", {"--list"}, noEnvironment, 2,
                    "Exception: list failed\n", listed("Connected bots:\n"),
                    throwing("connectedPrinters", "runtime_error", "list failed")}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the arguments that the print dialog receives. The printer is expected to be zeta, the
// first connected one, so this suits only rows that use the fleet's printers and give no -m.
auto makeThing = [](const std::string& path) {
    return [path](const LauncherRun& run) {
        const Json::Value* shown = run.find("showMakeThingDialog");
        // Ends the check when the dialog did not appear, because the lines below dereference the
        // pointer.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ((*shown)["path"].asString(), path);
        EXPECT_EQ((*shown)["extruder"].asInt(), 1);
        EXPECT_TRUE((*shown)["settings"]["isShared"].asBool());
        EXPECT_EQ((*shown)["printer"].asString(), "zeta");
        EXPECT_TRUE((*shown)["textIsNull"].asBool());
        EXPECT_TRUE((*shown)["flag"].asBool());
        EXPECT_TRUE((*shown)["parentIsNull"].asBool());
    };
};

// The counterpart for GCode files: the same expectations, but without an extruder.
auto makeGCode = [](const std::string& path) {
    return [path](const LauncherRun& run) {
        const Json::Value* shown = run.find("showMakeGCodeDialog");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ((*shown)["path"].asString(), path);
        EXPECT_TRUE((*shown)["settings"]["isShared"].asBool());
        EXPECT_EQ((*shown)["printer"].asString(), "zeta");
        EXPECT_TRUE((*shown)["textIsNull"].asBool());
        EXPECT_TRUE((*shown)["flag"].asBool());
        EXPECT_TRUE((*shown)["parentIsNull"].asBool());
    };
};

// For actions that take no file. The window must be shown once, stand on its own without a parent,
// and have an icon.
auto window = [](const std::string& call) {
    return [call](const LauncherRun& run) {
        const Json::Value* shown = run.find(call);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE((*shown)["parentIsNull"].asBool());
        EXPECT_TRUE((*shown)["windowIconDrawn"].asBool());
        // The control panel is left out because the run does not hand it the selected printer in
        // the way the other windows get theirs.
        if (call != "showControlPanel") {
            EXPECT_EQ((*shown)["printer"].asString(), "zeta");
        }
        EXPECT_EQ(run.count(call), 1);
    };
};

// Has the double use Latin-1 as the local encoding, although the process itself runs under a UTF-8
// locale. Only so do the two ways of decoding a file name give different results.
Json::Value latin1() {
    Json::Value script = fleet();
    script["localeCodec"] = "ISO-8859-1";
    return script;
}

// The first action on the line decides: --print followed by --list still prints. After "--" a name
// may begin with a dash. The two file actions count differently: --print uses the first of several
// files, while --make-gcode insists on exactly one. A missing file ends with 3, which sets it
// apart from a refused command line with 1.
INSTANTIATE_TEST_SUITE_P(
    Actions, CommandLine,
    ::testing::Values(
        CommandCase{"ControlPanel", {"--control-panel"}, noEnvironment, 5, "",
                    window("showControlPanel")},
        CommandCase{"DirectControls", {"--direct-controls"}, noEnvironment, 5, "",
                    window("showDirectControls")},
        CommandCase{"UploadFirmware", {"--upload-firmware"}, noEnvironment, 5, "",
                    window("showFirmwareUploadDialog")},
        CommandCase{"OnboardPreferences", {"--onboard-preferences"}, noEnvironment, 5, "",
                    window("showOnboardPreferences")},
        CommandCase{"PrintOneFile", {"-p", "model.stl"}, noEnvironment, 5, "",
                    makeThing("model.stl")},
        CommandCase{"PrintTakesTheFirstOfTwo", {"--print", "a.stl", "b.stl"}, noEnvironment, 5,
                    "", makeThing("a.stl")},
        CommandCase{"PrintWithoutFile", {"--print"}, noEnvironment, 3,
                    "'--print' action requires path of file name to print\n",
                    [](const LauncherRun& run) { EXPECT_FALSE(anyWindow(run)); }},
        CommandCase{"PrintThenListThenFile", {"--print", "--list", "model.stl"}, noEnvironment, 5,
                    "", makeThing("model.stl")},
        CommandCase{"PrintDashedFileAfterDoubleDash", {"--print", "--", "-file"}, noEnvironment,
                    5, "", makeThing("-file")},
        CommandCase{"MakeGCodeOneFile", {"--make-gcode", "part.gcode"}, noEnvironment, 5, "",
                    makeGCode("part.gcode")},
        CommandCase{"MakeGCodeWithoutFile", {"--make-gcode"}, noEnvironment, 3,
                    "'--make-gcode' action requires path of GCode file to make\n",
                    [](const LauncherRun& run) { EXPECT_FALSE(anyWindow(run)); }},
        CommandCase{"MakeGCodeWithTwoFiles", {"--make-gcode", "a.gcode", "b.gcode"},
                    noEnvironment, 3,
                    "'--make-gcode' action requires path of GCode file to make\n",
                    [](const LauncherRun& run) { EXPECT_FALSE(anyWindow(run)); }},
        // With a Latin-1 local encoding the two bytes of a UTF-8 "é" are two characters to the print
        // action, which decodes the local 8-bit encoding, and one to make-gcode, which reads UTF-8.
        CommandCase{"PrintDecodesLocalEncoding", {"--print", "caf\xc3\xa9.stl"}, noEnvironment,
                    5, "", makeThing("caf\xc3\x83\xc2\xa9.stl"), latin1()},
        CommandCase{"MakeGCodeDecodesUtf8", {"--make-gcode", "caf\xc3\xa9.gcode"}, noEnvironment,
                    5, "", makeGCode("caf\xc3\xa9.gcode"), latin1()}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments that fail include two that are whole numbers: 2147483648 is one more than a 32-bit
// int can hold, and -2147483649 one less. A capital A, a sign in the wrong place and a fraction
// are refused with the same message, and so is a string of blanks.
TEST_F(Launcher, MachineArgumentsThatAreNoNumberAreRefused) {
    // Qt's own integer conversion decides what a number is.
    for (const char* argument :
         {"A0", "a", "x1", "1.5", "0x10", "   ", "a 1x", "2147483648", "a-2147483649",
          "+\xe2\x88\x92" "1", "1\xe2\x88\x92" "1", "\xef\xbc\x8d" "1"}) {
        SCOPED_TRACE(argument);
        const LauncherRun run = home.run({"-m", argument}, withScript(fleet()));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "Invalid machine argument: format must be [a]<n>, where <n> is an integer\n");
        // The refusal comes before the service is contacted, so a mistyped index needs no running
        // service to be noticed.
        EXPECT_FALSE(connected(run));
    }
}

// Standard error says the same for a number that is too large and for a text that is no number.
// The log alone tells them apart, which helps whoever reads it later. Minus signs, the typographic
// one included, and the "a" in front do not hide that the rest is a number.
TEST_F(Launcher, MachineNumbersOutOfRangeAreSaidToBeSoInTheLog) {
    const struct {
        const char* argument;
        bool outOfRange;
    } cases[] = {{"99999999999999999999", true}, {" a-2147483649 ", true}, {"+2147483648", true},
                 {"-99999999999", true}, {"\xe2\x88\x92" "99999999999", true},
                 {"a\xe2\x88\x92" "2147483649", true}, {"1.5", false}, {"x1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const LauncherRun run = home.run({"-m", c.argument}, withScript(fleet()));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "Invalid machine argument: format must be [a]<n>, where <n> is an integer\n");
        // The record quotes the argument as it was typed, blanks included: " a-2147483649 " keeps
        // both of its own. The rows with false expect no record at all.
        const Strings expected =
            c.outOfRange ? Strings{std::string("Invalid machine argument '") + c.argument +
                                   "': the number is out of range"}
                         : Strings{};
        // A copy, so that the first record of the log can be taken out before the comparison; it
        // would otherwise stand in every row.
        Strings records = run.records();
        // The on-disk log's own first record is not the point here.
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [](const std::string& r) { return r.rfind("On-disk", 0) == 0; }),
                      records.end());
        EXPECT_EQ(records, expected);
    }
}

// ---- Output that cannot be written, and no display ---------------------------------------------

TEST_F(Launcher, HelpAndListToAFullDeviceEndWithStatusTwo) {
    // Help, version and list must not claim success when their text was lost. All three end with
    // the same status and message, so a script can notice the loss whichever it asked for.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"--list"}, QStringList{"--version"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        LauncherOptions options;
        options.script = fleet();
        // Every write to this device fails with "No space left on device", which imitates a full
        // disk without filling one.
        options.standardOutputFile = "/dev/full";
        const LauncherRun run = home.run(arguments, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "Cannot write to the standard output: No space left on device\n");
    }
}

TEST_F(Launcher, HelpAndListWithClosedStandardStreamsEndWithStatusTwo) {
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"--list"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        LauncherOptions options;
        options.script = fleet();
        // Shell syntax that closes standard input and output before the launcher starts, so its
        // first write meets a bad descriptor.
        options.closedDescriptors = "<&- >&-";
        LauncherRun run = home.run(arguments, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "Cannot write to the standard output: Bad file descriptor\n");
        // With standard error closed as well there is nowhere left to put the message. Only the
        // status can be checked, and it must stay 2.
        options.closedDescriptors = "<&- >&- 2>&-";
        run = home.run(arguments, options);
        EXPECT_EQ(run.status, 2);
    }
}

// `--list | head -1`: a reader that went away wanted no more. Nothing is said, and the status is
// that of an output that could not be written.
TEST_F(Launcher, HelpAndListToAReaderThatWentAwayEndQuietlyWithStatusTwo) {
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"--list"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        int ends[2];
        // The reading end is closed before the launcher starts, so the outcome does not depend on
        // timing: the first write already finds no reader.
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        LauncherOptions options;
        options.script = fleet();
        // The descriptor's number is put in at both places: for 7 the result is ">&7 7>&-". That
        // makes the pipe the launcher's standard output and then closes the extra descriptor, so
        // the launcher holds the pipe once.
        options.closedDescriptors = QStringLiteral(">&%1 %1>&-").arg(ends[1]);
        const LauncherRun run = home.run(arguments, options);
        ::close(ends[1]);
        // A launcher killed by SIGPIPE would be reported as -1, so the 2 also proves that it
        // outlived the failed write and ended by itself.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "");
    }
}

// The outcome of one command line on a machine without any display; the window check is the same
// for all rows and stands in the test.
struct HeadlessCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* err;
};

void PrintTo(const HeadlessCase& c, std::ostream* out) { *out << c.name; }

class WithoutDisplay : public Launcher, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(WithoutDisplay, StartsOffscreenAndRefusesOnlyWindows) {
    const HeadlessCase& c = GetParam();
    LauncherOptions options;
    options.script = fleet();
    // LauncherHome::run already removes DISPLAY and WAYLAND_DISPLAY. Taking away its offscreen
    // default too leaves the launcher with no platform chosen by anyone.
    options.environment = {{"QT_QPA_PLATFORM", "<unset>"}};
    const LauncherRun run = home.run(c.arguments, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    // Holds for every row: those that end with 0, 1 or 3 want no window, and the others must be
    // refused theirs.
    EXPECT_FALSE(anyWindow(run));
}

const char* const noDisplay =
    "No display is available to show the window: set DISPLAY or WAYLAND_DISPLAY, or choose a "
    "platform with -platform\n";

// The order of the checks shows in MissingFile: --print without a file is told about the file with
// status 3, not about the display with 2.
INSTANTIATE_TEST_SUITE_P(
    Runs, WithoutDisplay,
    ::testing::Values(HeadlessCase{"Help", {"--help"}, 0, ""},
                      HeadlessCase{"Version", {"--version"}, 0, ""},
                      HeadlessCase{"List", {"--list"}, 0, ""},
                      HeadlessCase{"Refusal", {"-m"}, 1, "option 'machine' requires argument\n"},
                      HeadlessCase{"MissingFile", {"--print"}, 3,
                                   "'--print' action requires path of file name to print\n"},
                      HeadlessCase{"ControlPanel", {}, 2, noDisplay},
                      HeadlessCase{"PrintWithFile", {"-p", "model.stl"}, 2, noDisplay}),
    [](const auto& info) { return std::string(info.param.name); });

// When the user names a platform on the command line the launcher must not step in, even though no
// display variable is set. The window opens, and the event loop's 6 comes back.
TEST_F(Launcher, ChosenPlatformIsLeftAlone) {
    LauncherOptions options;
    options.script = fleet(6);
    options.environment = {{"QT_QPA_PLATFORM", "<unset>"}};
    const LauncherRun run = home.run({"-platform", "offscreen"}, options);
    EXPECT_EQ(run.status, 6);
    EXPECT_NE(run.find("showControlPanel"), nullptr);
}

// A display that is named in the environment but cannot be used, in contrast to WithoutDisplay,
// where none is named.
struct UnreachableCase {
    const char* name;
    std::map<QString, QString> environment;
    // A socket that accepts at $XDG_RUNTIME_DIR/wayland-live, for a Qt that would not use it.
    bool liveWaylandSocket = false;
};

void PrintTo(const UnreachableCase& c, std::ostream* out) { *out << c.name; }

class UnreachableDisplay : public Launcher, public ::testing::WithParamInterface<UnreachableCase> {};

// A display that is named but cannot be opened must not end the process before it has read its
// command line: the help, the lists and every message work, and only a window is refused.
TEST_P(UnreachableDisplay, RefusesOnlyWindows) {
    // The cases depend on nothing answering at this display number, so a machine that has such a
    // display skips the test.
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X4711"))) GTEST_SKIP() << "display :4711 exists";
    const UnreachableCase& c = GetParam();
    // Stays -1 when the case needs no socket, which the end of the test uses to decide whether
    // there is one to close.
    int listening = -1;
    if (c.liveWaylandSocket) {
        // Close-on-exec keeps the launcher from inheriting the listening socket; it can reach it
        // through its path alone.
        listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = (home.path() + "/wayland-live").toLocal8Bit();
        // Strictly less, so at least one byte of the zeroed address is left to end the path.
        ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // No accept() is needed: the system completes connections while they wait in the queue, so
        // to a client the socket looks alive.
        ASSERT_EQ(::listen(listening, 4), 0);
    }
    const std::string refusal =
        "The display could not be opened to show the window: check DISPLAY or WAYLAND_DISPLAY, or "
        "choose a platform with -platform\n";
    // Every case goes through all five command lines. The first three must behave as if the
    // display were fine, and the last two are refused with a message that differs from the one for
    // no display at all.
    const struct {
        QStringList arguments;
        int status;
        std::string err;
    } runs[] = {{{"--help"}, 0, ""},
                {{"--list"}, 0, ""},
                {{"-m"}, 1, "option 'machine' requires argument\n"},
                {{}, 2, refusal},
                {{"-p", "model.stl"}, 2, refusal}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.arguments.join(' ').toStdString());
        LauncherOptions options;
        options.script = fleet();
        // The case's variables come first and the removals after them, so no case can bring a
        // platform back. Without XDG_SESSION_TYPE the run does not count as a Wayland session,
        // whatever session the tests themselves run in.
        options.environment = c.environment;
        options.environment["QT_QPA_PLATFORM"] = "<unset>";
        options.environment["XDG_SESSION_TYPE"] = "<unset>";
        const LauncherRun run = home.run(r.arguments, options);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err, r.err);
        EXPECT_FALSE(anyWindow(run));
        // The lists and the refusals show on standard error and in the status; for the help the
        // text itself is checked too.
        if (r.arguments == QStringList{"--help"}) {
            EXPECT_EQ(run.out, help);
        }
    }
    // Closed only after all runs, because the socket has to accept connections while each launcher
    // starts.
    if (listening >= 0) ::close(listening);
}

// A function builds the rows because one of them depends on the Qt version, and a preprocessor
// condition within a macro's arguments is undefined behaviour. The DISPLAY rows name the same
// number in three forms: short, explicitly local, and over TCP.
std::vector<UnreachableCase> unreachableCases() {
    std::vector<UnreachableCase> cases = {
        {"NoXServer", {{"DISPLAY", ":4711"}}},
        {"NoLocalXServer", {{"DISPLAY", "unix:4711.0"}}},
        {"NoXServerOverTcp", {{"DISPLAY", "127.0.0.1:4711"}}},
        {"MissingWaylandSocket", {{"WAYLAND_DISPLAY", "wayland-missing"}}},
    };
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 goes to Wayland only in a Wayland session (Qt 6 wherever its Wayland platform is
    // installed): outside one, a live socket is no display.
    cases.push_back({"WaylandOnlyOutsideAWaylandSession", {{"WAYLAND_DISPLAY", "wayland-live"}}, true});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, UnreachableDisplay, ::testing::ValuesIn(unreachableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The tests bring their own main because Qt needs an application object, which has to exist before
// the first test starts a process and must live until the last one has ended.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
