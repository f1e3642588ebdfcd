// The parts of the dialogs that need no window: the stand-in service's dialog methods, profile
// files and the checking of onboard values.
#include "dialogs/jsontext.h"
#include "dialogs/onboardfields.h"
#include "dialogs/profiles.h"
#include "sim/simstate.h"

#include <json/reader.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Text that does not parse is reported with ADD_FAILURE, which, unlike the ASSERT macros, may be
// used in a function that returns a value. The test goes on with whatever value was read.
Json::Value parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) ADD_FAILURE() << errors << text;
    return value;
}

// ---- the stand-in service's dialog methods -----------------------------------------------------

class DialogMethods : public testing::Test {
protected:
    // Three printers for three situations: one that gets everything filled in, one that brings its
    // own position and extruder count, and one that cannot print. The printers must be there
    // before addDialogState, which completes what it finds. googletest makes a new fixture for
    // each test, so changes do not carry over.
    DialogMethods() {
        state.printers = parse(R"([
            {"key": "dual", "displayName": "Dual Bench", "canPrint": true},
            {"key": "single", "displayName": "Single Desk", "canPrint": true, "extruders": 1,
             "position": {"x": 100.0, "y": 50.0, "z": 10.0, "homed": true}},
            {"key": "model", "displayName": "Model X", "canPrint": false}])");
        sim::addDialogState(state);
        sim::addDialogMethods(table);
    }

    // Calls the method directly, without a socket. at() throws for a name that is not in the
    // table, so a misspelt method fails the test and is not taken for a refusal.
    Json::Value call(const std::string& method, const std::string& params) {
        return table.at(method)(state, parse(params));
    }
    // The error code of a call that must fail, or 0 when it succeeded.
    int errorOf(const std::string& method, const std::string& params) {
        // Only an RpcError counts as a refusal. Any other exception passes through and fails the
        // test.
        try {
            call(method, params);
        } catch (const sim::RpcError& e) {
            return e.code;
        }
        return 0;
    }
    // Gives the entry in the state itself, not a copy, so tests can also write through it. The key
    // must exist, since the result is dereferenced unchecked.
    Json::Value& printer(const std::string& key) { return *state.findPrinter(key); }

    sim::State state;
    sim::MethodTable table;
};

TEST_F(DialogMethods, StateIsAddedOnlyWhereMissing) {
    // No extruder count was given for this printer, so it gets 2. The single one was given 1, and
    // its onboard toolCount below follows that.
    EXPECT_EQ(printer("dual")["extruders"].asInt(), 2);
    EXPECT_EQ(printer("dual")["firmware"]["version"].asString(), "7.5");
    EXPECT_EQ(printer("dual")["onboard"]["machineName"].asString(), "Dual Bench");
    // Given state stays as it was.
    EXPECT_EQ(printer("single")["position"]["x"].asDouble(), 100.0);
    EXPECT_EQ(printer("single")["onboard"]["toolCount"].asInt(), 1);
    // An archetype is a model, not a machine: nothing to move, flash or configure.
    EXPECT_FALSE(printer("model").isMember("position"));
    EXPECT_FALSE(printer("model").isMember("firmware"));
    EXPECT_FALSE(printer("model").isMember("onboard"));
}

// A call that must fail and the code it must fail with. The params are JSON text, parsed when the
// case runs.
struct ErrorCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    const char* method;
    const char* params;
    int code;
};

// Joins the fixture above with a parameter, so each row starts with fresh printers and no jobs.
class DialogMethodErrors : public DialogMethods, public testing::WithParamInterface<ErrorCase> {};

TEST_P(DialogMethodErrors, AreRefusedWithoutChangingAnything) {
    // A deep copy, as jsoncpp copies by value. Comparing it afterwards finds a change to any
    // printer, including a half-done write.
    const Json::Value before = state.printers;
    EXPECT_EQ(errorOf(GetParam().method, GetParam().params), GetParam().code);
    EXPECT_EQ(state.printers, before);
    EXPECT_EQ(state.jobs.size(), 0u);
}

// In these rows -32602 stands for parameters of the wrong form, -32001 for an unknown printer,
// -32002 for a well-formed value that is not allowed, -32003 for something this printer cannot do
// and -32005 for an image that is not firmware. The type is told apart from the range: a toolCount
// of "2" or 1.5 gives -32602, a temperature of 281 gives -32002. BeyondTheVolume starts at the
// given x of 100, so 125.5 more would end at 225.5. OnboardNameTooLong has 17 characters where 16
// are allowed.
const ErrorCase errorCases[] = {
    {"NoParams", "machine.position", "null", -32602},
    {"UnknownPrinter", "machine.position", R"({"printer": "nobody"})", -32001},
    {"PrinterNotAText", "machine.jog", R"({"printer": 7, "axis": "x", "distance": 1})", -32602},
    {"ArchetypeJog", "machine.jog", R"({"printer": "model", "axis": "x", "distance": 1})", -32003},
    {"UnknownAxis", "machine.jog", R"({"printer": "dual", "axis": "w", "distance": 1})", -32602},
    {"DistanceAsText", "machine.jog", R"({"printer": "dual", "axis": "x", "distance": "1"})", -32602},
    {"ZeroDistance", "machine.jog", R"({"printer": "dual", "axis": "x", "distance": 0})", -32002},
    {"BelowTheVolume", "machine.jog", R"({"printer": "dual", "axis": "z", "distance": -0.1})", -32002},
    {"BeyondTheVolume", "machine.jog", R"({"printer": "single", "axis": "x", "distance": 125.5})", -32002},
    {"HomeBadAxes", "machine.home", R"({"printer": "dual", "axes": ["x", "q"]})", -32602},
    {"HomeArchetype", "machine.home", R"({"printer": "model"})", -32003},
    {"VersionNotOffered", "firmware.upload", R"({"printer": "dual", "version": "9.9"})", -32002},
    {"VersionAndImage", "firmware.upload",
     R"({"printer": "dual", "version": "7.6", "image": "OjAw", "fileName": "a.hex"})", -32602},
    {"NeitherVersionNorImage", "firmware.upload", R"({"printer": "dual"})", -32602},
    {"ImageNotBase64", "firmware.upload", R"({"printer": "dual", "image": "!!!", "fileName": "a.hex"})", -32602},
    {"ImageNotHex", "firmware.upload", R"({"printer": "dual", "image": "aGVsbG8K", "fileName": "a.hex"})", -32005},
    {"FirmwareArchetype", "firmware.versions", R"({"printer": "model"})", -32003},
    {"OnboardUnknownValue", "onboard.write", R"({"printer": "dual", "values": {"colour": "red"}})", -32602},
    {"OnboardWrongType", "onboard.write", R"({"printer": "dual", "values": {"toolCount": "2"}})", -32602},
    {"OnboardFraction", "onboard.write", R"({"printer": "dual", "values": {"toolCount": 1.5}})", -32602},
    {"OnboardOutOfRange", "onboard.write", R"({"printer": "dual", "values": {"extruderTemperature": 281}})", -32002},
    {"OnboardNameTooLong", "onboard.write", R"({"printer": "dual", "values": {"machineName": "12345678901234567"}})",
     -32002},
    // All or nothing: the good value is not written either.
    {"OnboardOneBadOfTwo", "onboard.write",
     R"({"printer": "dual", "values": {"toolCount": 1, "platformTemperature": -5}})", -32002},
    {"OnboardNoValues", "onboard.write", R"({"printer": "dual", "values": {}})", -32602},
    {"PrintOnArchetype", "jobs.submit",
     R"({"printer": "model", "kind": "gcode", "file": "/a.gcode", "name": "a", "print": true})", -32003},
    {"LeftOnSingle", "jobs.submit",
     R"({"printer": "single", "kind": "model", "file": "/a.stl", "name": "a", "print": true, "extruder": "left",
         "profile": {"name": "Standard", "settings": {}}})",
     -32003},
    {"ModelWithoutProfile", "jobs.submit",
     R"({"printer": "dual", "kind": "model", "file": "/a.stl", "name": "a", "print": true, "extruder": "right"})",
     -32602},
    {"UnknownKind", "jobs.submit", R"({"printer": "dual", "kind": "svg", "file": "/a", "name": "a", "print": true})",
     -32602},
    {"EmptyName", "jobs.submit", R"({"printer": "dual", "kind": "gcode", "file": "/a", "name": "", "print": true})",
     -32602},
    {"PrintNotBool", "jobs.submit", R"({"printer": "dual", "kind": "gcode", "file": "/a", "name": "a", "print": 1})",
     -32602},
};

// The generator names each test after its row, so a failure shows the case and not just its index.
INSTANTIATE_TEST_SUITE_P(Cases, DialogMethodErrors, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(DialogMethods, JogStaysInsideTheBuildVolumeEdges) {
    // The edge belongs to the volume: from 0, a move of 225 is taken and ends at 225.0, and half a
    // millimetre more is refused. The way back of the same length ends at 0 again.
    call("machine.jog", R"({"printer": "dual", "axis": "x", "distance": 225})");
    EXPECT_EQ(printer("dual")["position"]["x"].asDouble(), 225.0);
    EXPECT_EQ(errorOf("machine.jog", R"({"printer": "dual", "axis": "x", "distance": 0.5})"), -32002);
    const Json::Value back = call("machine.jog", R"({"printer": "dual", "axis": "x", "distance": -225})");
    EXPECT_EQ(back["x"].asDouble(), 0.0);
}

TEST_F(DialogMethods, HomingSomeAxesLeavesTheOthers) {
    // Only x goes to 0; y keeps the 50 it was given in the fixture.
    const Json::Value position = call("machine.home", R"({"printer": "single", "axes": ["x"]})");
    EXPECT_EQ(position["x"].asDouble(), 0.0);
    EXPECT_EQ(position["y"].asDouble(), 50.0);
    EXPECT_TRUE(position["homed"].asBool());  // it was homed before
    // Written straight into the state to have something to home. The call below names no axes,
    // which means all of them.
    printer("dual")["position"]["z"] = 20.0;
    EXPECT_TRUE(call("machine.home", R"({"printer": "dual"})")["homed"].asBool());
    EXPECT_EQ(printer("dual")["position"]["z"].asDouble(), 0.0);
}

// Progress is driven by the polls and not by a clock: each firmware.status call takes a running
// upload 25 further, so the test needs no waiting and the order of its calls matters.
TEST_F(DialogMethods, AnUploadRunsOverFourPollsAndOneAtATime) {
    EXPECT_EQ(call("firmware.status", R"({"printer": "dual"})")["state"].asString(), "idle");
    const Json::Value started = call("firmware.upload", R"({"printer": "dual", "version": "7.3"})");
    EXPECT_EQ(started["state"].asString(), "running");
    EXPECT_EQ(started["target"].asString(), "7.3");
    // A second upload is refused while one runs, even for another version, and the first one goes
    // on towards 7.3.
    EXPECT_EQ(errorOf("firmware.upload", R"({"printer": "dual", "version": "7.4"})"), -32004);
    // Asking for the versions shows the running upload but does not move it on; the first status
    // call after it still says 25.
    EXPECT_EQ(call("firmware.versions", R"({"printer": "dual"})")["upload"]["target"].asString(), "7.3");
    for (int progress : {25, 50, 75}) {
        const Json::Value status = call("firmware.status", R"({"printer": "dual"})");
        EXPECT_EQ(status["state"].asString(), "running");
        EXPECT_EQ(status["progress"].asInt(), progress);
        // The old version stays in force until the upload is done.
        EXPECT_EQ(status["version"].asString(), "7.5");
    }
    // The fourth poll reaches the end, installs the version and removes the upload from the state.
    // It is the one reply that says "done"; the next poll finds no upload and says "idle" again.
    const Json::Value done = call("firmware.status", R"({"printer": "dual"})");
    EXPECT_EQ(done["state"].asString(), "done");
    EXPECT_EQ(done["version"].asString(), "7.3");
    EXPECT_EQ(printer("dual")["firmware"]["version"].asString(), "7.3");
    EXPECT_TRUE(printer("dual")["firmware"]["upload"].isNull());
    EXPECT_EQ(call("firmware.status", R"({"printer": "dual"})")["state"].asString(), "idle");
}

TEST_F(DialogMethods, AnImageFileIsInstalledUnderItsName) {
    // ":00000001FF" (the end-of-file record), base64.
    call("firmware.upload", R"({"printer": "single", "image": "OjAwMDAwMDAxRkYK", "fileName": "board.hex"})");
    // Four polls complete the upload, as for an offered version. Their replies do not matter here.
    for (int i = 0; i < 4; ++i) call("firmware.status", R"({"printer": "single"})");
    EXPECT_EQ(printer("single")["firmware"]["version"].asString(), "custom (board.hex)");
}

TEST_F(DialogMethods, OnboardWritesChangeOnlyTheGivenValues) {
    const Json::Value reply =
        call("onboard.write", R"({"printer": "dual", "values": {"toolCount": 1, "zHomeOffset": -0.5}})");
    EXPECT_EQ(printer("dual")["onboard"]["toolCount"].asInt(), 1);
    EXPECT_EQ(printer("dual")["onboard"]["zHomeOffset"].asDouble(), -0.5);
    // A value that was not named in the call keeps what it had.
    EXPECT_EQ(printer("dual")["onboard"]["extruderTemperature"].asInt(), 230);
    // A write answers with the same full description as a read, so a form can be refreshed from
    // the reply without asking again.
    EXPECT_EQ(reply, call("onboard.read", R"({"printer": "dual"})"));
    // The reply describes each value well enough for a form.
    const Json::Value& first = reply["fields"][0];
    EXPECT_EQ(first["name"].asString(), "machineName");
    EXPECT_EQ(first["type"].asString(), "string");
    EXPECT_EQ(first["maxLength"].asInt(), 16);
    // The second field is a number with limits, where the first is a text with a length.
    EXPECT_EQ(reply["fields"][1]["min"].asDouble(), 1.0);
}

TEST_F(DialogMethods, JobsAreNumberedAndKeepWhatWasAsked) {
    // A printer that cannot print may still be given a job as long as "print" is false: the result
    // is made and not sent. With true the same printer is refused, as PrintOnArchetype shows.
    const Json::Value first = call("jobs.submit", R"({"printer": "model", "kind": "model", "file": "/m/cube.stl",
        "name": "cube", "print": false, "extruder": "left", "profile": {"name": "Fine", "settings": {"shells": 3}}})");
    const Json::Value second = call("jobs.submit", R"({"printer": "single", "kind": "gcode", "file": "/m/a.gcode",
        "name": "a", "print": true})");
    EXPECT_EQ(first["id"].asInt(), 1);
    EXPECT_EQ(first["state"].asString(), "made");
    EXPECT_EQ(first["profile"]["settings"]["shells"].asInt(), 3);
    // The numbers run across all printers, so the second job is 2 although it is the first for its
    // printer.
    EXPECT_EQ(second["id"].asInt(), 2);
    EXPECT_EQ(second["state"].asString(), "printing");
    // ASSERT stops the test here when the count is wrong, before the index below could reach past
    // the end.
    ASSERT_EQ(state.jobs.size(), 2u);
    // What is stored is the same as what the caller was told.
    EXPECT_EQ(state.jobs[1], second);
}

// ---- profiles ----------------------------------------------------------------------------------

struct ProfileCase {
    const char* name;
    const char* text;
    bool ok;
    const char* profileName;  // or the start of the error
};

class ProfileFiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileFiles, AreReadOrRefusedWithAReason) {
    using namespace tessarix::dialogs;
    Profile profile;
    QString error;
    // The second argument is the name a profile gets when its text has none.
    const bool ok = parseProfile(QByteArray(GetParam().text), QStringLiteral("fallback"), &profile, &error);
    ASSERT_EQ(ok, GetParam().ok) << error.toStdString();
    if (ok) {
        EXPECT_EQ(profile.name.toStdString(), GetParam().profileName);
        // The name is taken out of the settings, so it is not passed on as if it were one of them.
        EXPECT_FALSE(profile.settings.isMember("name"));
    } else {
        // Only the start of the message is compared, which leaves the JSON parser's own wording
        // free to differ.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().profileName))) << error.toStdString();
    }
}

// A missing name falls back, but an empty one is refused. Settings that are not known pass
// unchecked, while known ones are held to type and range. Infill is a fraction, so 0.1 means 10 %
// and 20 is refused as a percentage typed by mistake. Text behind the closing brace also makes the
// file invalid.
const ProfileCase profileCases[] = {
    {"Named", R"({"name": "Draft", "layerHeight": 0.3, "infill": 0.1, "shells": 2, "raft": true})", true, "Draft"},
    {"Unnamed", R"({"layerHeight": 0.2})", true, "fallback"},
    {"UnknownSettingsPass", R"({"name": "X", "fanSpeed": 50})", true, "X"},
    {"Empty", "{}", true, "fallback"},
    {"NotJson", "{ layerHeight: 0.2 }", false, "not valid JSON"},
    {"TrailingGarbage", R"({"name": "X"} extra)", false, "not valid JSON"},
    {"NotAnObject", "[1, 2]", false, "a profile must be"},
    {"EmptyName", R"({"name": ""})", false, "'name'"},
    {"LayerTooThick", R"({"layerHeight": 1.5})", false, "'layerHeight'"},
    {"InfillAsPercent", R"({"infill": 20})", false, "'infill'"},
    {"FractionalShells", R"({"shells": 2.5})", false, "'shells'"},
    {"RaftAsNumber", R"({"raft": 1})", false, "'raft'"},
    {"TemperatureAsText", R"({"extruderTemperature": "230"})", false, "'extruderTemperature'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileFiles, testing::ValuesIn(profileCases),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on. The
// file is flushed and closed when the QFile goes out of scope.
void write(const QTemporaryDir& dir, const char* name, const char* text) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(ProfileDirectory, WithoutUsableProfilesGivesTheDefault) {
    using namespace tessarix::dialogs;
    QTemporaryDir dir;
    // A directory that does not exist and one that is empty are both normal: the default profile
    // comes back and nothing is reported.
    for (const QString& path : {dir.filePath(QStringLiteral("missing")), dir.path()}) {
        QStringList problems;
        const std::vector<Profile> profiles = loadProfiles(QDir(path), &problems);
        ASSERT_EQ(profiles.size(), 1u);
        EXPECT_EQ(profiles[0].name.toStdString(), "Standard");
        // An empty file name marks the profile as built in and not read from disk.
        EXPECT_TRUE(profiles[0].file.isEmpty());
        EXPECT_TRUE(problems.isEmpty());
    }
    write(dir, "bad.json", "[]");
    // Files without the .json ending are passed over silently, so the one problem below is that of
    // bad.json.
    write(dir, "readme.txt", "not a profile");
    QStringList problems;
    const std::vector<Profile> profiles = loadProfiles(QDir(dir.path()), &problems);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].name.toStdString(), "Standard");
    ASSERT_EQ(problems.size(), 1);
    // Each problem begins with the file's name, so a person can tell which file to mend.
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("bad.json: ")));
}

TEST(ProfileDirectory, ListsUsableProfilesByName) {
    using namespace tessarix::dialogs;
    QTemporaryDir dir;
    write(dir, "a.json", R"({"name": "Zebra"})");
    write(dir, "b.json", R"({"shells": 0})");
    // Without a name in the text, the profile is called after the file, here "fast".
    write(dir, "fast.json", R"({"infill": 0.05})");
    QStringList problems;
    const std::vector<Profile> profiles = loadProfiles(QDir(dir.path()), &problems);
    ASSERT_EQ(profiles.size(), 2u);
    // The order follows the profile names and not the files: a.json holds "Zebra" and comes last.
    // Case does not decide it either, since by character code the capital Z would stand before the
    // small f.
    EXPECT_EQ(profiles[0].name.toStdString(), "fast");
    EXPECT_EQ(profiles[1].name.toStdString(), "Zebra");
    EXPECT_EQ(profiles[1].file.toStdString(), dir.filePath(QStringLiteral("a.json")).toStdString());
    EXPECT_EQ(problems.size(), 1);
}

// What a name leads to is checked on what was opened, and only a regular file of profile size is
// read: a link to /dev/zero would be read until memory runs out, a FIFO would wait for a writer.
TEST(ProfileDirectory, ReadsOnlyRegularFilesOfProfileSizeWhateverTheNameLeadsTo) {
    using namespace tessarix::dialogs;
    QTemporaryDir dir;
    write(dir, "good.json", R"({"name": "Good"})");
    const std::string path = dir.path().toStdString();
    ASSERT_EQ(::symlink("/dev/zero", (path + "/zero.json").c_str()), 0);
    // Reading this device would simply give nothing, so the message below shows that the kind of
    // file is what is refused, not its content.
    ASSERT_EQ(::symlink("/dev/null", (path + "/null.json").c_str()), 0);
    ASSERT_EQ(::mkfifo((path + "/fifo.json").c_str(), 0600), 0);
    {
        QFile big(dir.filePath(QStringLiteral("big.json")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte more than the limit: 256 * 1024 is 262144, and the file has 262145. resize()
        // sets the length without any data being written, and the closing brace ends the block so
        // that the file is closed before it is read.
        ASSERT_TRUE(big.resize(256 * 1024 + 1));
    }
    // A link as such is allowed when it leads to a regular file of fitting size.
    ASSERT_EQ(::symlink((path + "/good.json").c_str(), (path + "/linked.json").c_str()), 0);
    QStringList problems;
    const std::vector<Profile> profiles = loadProfiles(QDir(dir.path()), &problems);
    ASSERT_EQ(profiles.size(), 2u);
    // Both the file and the link to it are listed; profiles with equal names are not merged.
    EXPECT_EQ(profiles[0].name.toStdString(), "Good");
    EXPECT_EQ(profiles[1].name.toStdString(), "Good");
    // Qt leaves a FIFO out of the listing; were it listed, it would be refused as the devices are.
    problems.removeAll(QStringLiteral("fifo.json: not a regular file"));
    // Sorted so that the comparison does not depend on the order in which the directory was read.
    problems.sort();
    EXPECT_EQ(problems.join(QLatin1Char('|')).toStdString(),
              "big.json: larger than 256.0 KiB|null.json: not a regular file|zero.json: not a regular file");
}

TEST(ProfileSummary, NamesTheSettingsAPersonCaresAbout) {
    using namespace tessarix::dialogs;
    // The infill is stored as a fraction and shown in per cent, and the layer height is given with
    // two decimals.
    EXPECT_EQ(profileSummary(defaultProfile()).toStdString(), "0.20 mm layers, 10 % infill, 2 shells, 230 \u00b0C");
    // A profile without settings leaves everything to the slicer, and the summary has to say so
    // instead of staying empty.
    Profile bare;
    EXPECT_EQ(profileSummary(bare).toStdString(), "slicer defaults");
}

// ---- onboard values as typed -------------------------------------------------------------------

struct InputCase {
    const char* name;
    tessarix::dialogs::OnboardField::Type type;
    const char* text;
    // Compared as parsed JSON, so a text needs its own quotes inside the string.
    const char* expected;  // the JSON value, or nullptr when refused
};

class OnboardInput : public testing::TestWithParam<InputCase> {};

// Each type is given the same limits, from -10 to 280 and at most 8 characters, and uses those
// that concern it. A refusal must also come with a message.
TEST_P(OnboardInput, IsCheckedAgainstTheField) {
    using namespace tessarix::dialogs;
    OnboardField field;
    field.type = GetParam().type;
    field.min = -10;
    field.max = 280;
    field.maxLength = 8;
    QString error;
    const std::optional<Json::Value> value = parseFieldInput(field, QString::fromUtf8(GetParam().text), &error);
    if (GetParam().expected) {
        ASSERT_TRUE(value) << error.toStdString();
        // jsoncpp values are equal only if their types are too. That is why "1e2" in a number
        // field is expected as 100.0 and not as 100, and why an integer field must give an
        // integer.
        EXPECT_EQ(*value, parse(GetParam().expected));
    } else {
        EXPECT_FALSE(value);
        EXPECT_FALSE(error.isEmpty());
    }
}

using T = tessarix::dialogs::OnboardField::Type;
// The limits themselves are allowed: -10 passes, -11 and 281 do not. Spaces around a number are
// ignored, but a decimal comma is refused and not read as something else. An empty text is a valid
// text, though not a valid number. "123456789" has 9 characters where 8 are allowed.
const InputCase inputCases[] = {
    {"Integer", T::Integer, "245", "245"},
    {"IntegerWithSpaces", T::Integer, " 12 ", "12"},
    {"IntegerAtMinimum", T::Integer, "-10", "-10"},
    {"IntegerBelow", T::Integer, "-11", nullptr},
    {"IntegerAbove", T::Integer, "281", nullptr},
    {"IntegerFraction", T::Integer, "2.5", nullptr},
    {"IntegerEmpty", T::Integer, "", nullptr},
    {"Number", T::Number, "88.5", "88.5"},
    {"NumberCommaDecimal", T::Number, "88,5", nullptr},
    {"NumberInfinite", T::Number, "inf", nullptr},
    {"NumberExponent", T::Number, "1e2", "100.0"},
    {"Text", T::Text, "Bench 1", "\"Bench 1\""},
    {"TextEmpty", T::Text, "", "\"\""},
    {"TextTooLong", T::Text, "123456789", nullptr},
    {"TextNotAscii", T::Text, "caf\u00e9", nullptr},
    {"TextControl", T::Text, "a\tb", nullptr},
    {"BooleanTrue", T::Boolean, "true", "true"},
    {"BooleanOther", T::Boolean, "yes", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, OnboardInput, testing::ValuesIn(inputCases),
                         [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(OnboardReply, AMalformedReplyIsRefusedWhole) {
    using namespace tessarix::dialogs;
    std::vector<OnboardField> fields;
    QString error;
    // The refusals in turn: no object at all, a type that is not known, an integer without limits,
    // and a text field whose value is a number. The same vector is used for each, so the check
    // that follows finds anything one of them left behind.
    EXPECT_FALSE(parseOnboardFields(parse("[]"), &fields, &error));
    EXPECT_FALSE(parseOnboardFields(parse(R"({"fields": [{"name": "a", "type": "colour", "value": 1}]})"), &fields,
                                    &error));
    EXPECT_FALSE(parseOnboardFields(parse(R"({"fields": [{"name": "a", "type": "integer", "value": 1}]})"), &fields,
                                    &error));
    EXPECT_FALSE(parseOnboardFields(parse(R"({"fields": [{"name": "a", "type": "string", "value": 1}]})"), &fields,
                                    &error));
    EXPECT_TRUE(fields.empty());
    // A well-formed reply as the counterpart: with limits present, the integer that was refused
    // above is taken.
    ASSERT_TRUE(parseOnboardFields(
        parse(R"({"fields": [{"name": "t", "label": "T", "type": "integer", "min": 0, "max": 9, "value": 3}]})"),
        &fields, &error));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fieldText(fields[0]).toStdString(), "3");
    EXPECT_EQ(fields[0].max, 9.0);
}

// A printer's memory holds a bounded number of values: a reply with more is refused whole, with
// a message that says how many there may be.
TEST(OnboardReply, MoreValuesThanAPrinterHoldsAreRefused) {
    using namespace tessarix::dialogs;
    // Builds a reply with the given number of fields. Booleans need no limits, so each field is
    // valid and only the count can be the reason for a refusal.
    auto reply = [](int count) {
        Json::Value fields(Json::arrayValue);
        for (int i = 0; i < count; ++i) {
            Json::Value field;
            field["name"] = "v" + std::to_string(i);
            field["type"] = "boolean";
            field["value"] = true;
            fields.append(field);
        }
        Json::Value root;
        root["fields"] = fields;
        return root;
    };
    const struct {
        int count;
        // The limit itself is still taken and one more is not. The last case shows that the
        // message gives the full count sent, even when it is far above the limit.
        bool taken;
    } cases[] = {{0, true}, {1, true}, {maxOnboardFields, true}, {maxOnboardFields + 1, false}, {100000, false}};
    for (const auto& c : cases) {
        std::vector<OnboardField> fields;
        QString error;
        EXPECT_EQ(parseOnboardFields(reply(c.count), &fields, &error), c.taken) << c.count;
        if (c.taken) {
            EXPECT_EQ(fields.size(), static_cast<std::size_t>(c.count));
        } else {
            EXPECT_EQ(error.toStdString(), "The service sent " + std::to_string(c.count) +
                                               " onboard values; a printer holds at most 512.");
            // Nothing of an oversized reply is kept, not even the first values that would have
            // fitted.
            EXPECT_TRUE(fields.empty());
        }
    }
}

// ---- texts of any length -----------------------------------------------------------------------

TEST(Screenful, ShowsAtMostAScreenfulAndSaysTheRestIsInTheLog) {
    using namespace tessarix::dialogs;
    const QString note = QStringLiteral(" more characters; the whole message is in the log)");
    // Eleven lines with a break and one without make exactly twelve, the most that is shown.
    const QString twelveLines = QStringLiteral("line\n").repeated(11) + QStringLiteral("last");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x96\xA8");  // two UTF-16 units
    // The count in the note is of UTF-16 units left out. In ThirteenLines these are the line break
    // and "more", 1 + 4 = 5. In PairNotSplit the text is one unit too long and the limit falls
    // inside the emoji; half a pair would be broken text, so both of its units are left out and
    // the note says 2.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"Empty", QString(), QString()},
        {"Short", QStringLiteral("refused: no"), QStringLiteral("refused: no")},
        {"JustFits", QString(maxShownCharacters, QLatin1Char('x')), QString(maxShownCharacters, QLatin1Char('x'))},
        {"OneTooMany", QString(maxShownCharacters + 1, QLatin1Char('x')),
         QString(maxShownCharacters, QLatin1Char('x')) + QStringLiteral("\u2026 (1") + note},
        {"FourMiB", QString(4 << 20, QLatin1Char('x')),
         QString(maxShownCharacters, QLatin1Char('x')) + QStringLiteral("\u2026 (%1").arg((4 << 20) - maxShownCharacters) + note},
        {"TwelveLines", twelveLines, twelveLines},
        {"ThirteenLines", twelveLines + QStringLiteral("\nmore"), twelveLines + QStringLiteral("\u2026 (5") + note},
        {"PairNotSplit", QString(maxShownCharacters - 1, QLatin1Char('x')) + emoji,
         QString(maxShownCharacters - 1, QLatin1Char('x')) + QStringLiteral("\u2026 (2") + note},
    };
    for (const auto& c : cases) {
        // Starts as true so that a text shown whole passes only if the function really sets it to
        // false.
        bool cut = true;
        EXPECT_EQ(screenful(c.text, &cut).toStdString(), c.shown.toStdString()) << c.name;
        EXPECT_EQ(cut, c.shown != c.text) << c.name;
    }
}

TEST(FirstAndCount, NamesTheFirstProblemAndCountsTheOthers) {
    using namespace tessarix::dialogs;
    // No problems give an empty text, and a single one stands without a count.
    EXPECT_EQ(firstAndCount({}).toStdString(), "");
    EXPECT_EQ(firstAndCount({QStringLiteral("a: bad")}).toStdString(), "a: bad");
    QStringList many;
    for (int i = 0; i < 10000; ++i) many << QStringLiteral("p%1.json: not valid JSON").arg(i);
    // The first of the 10000 is named, so 9999 remain to be counted. The text stays short however
    // long the list is.
    EXPECT_EQ(firstAndCount(many).toStdString(), "p0.json: not valid JSON (and 9999 more)");
}

// ---- reading replies of any shape -------------------------------------------------------------

TEST(ReplyReading, NeverThrowsWhateverTheShape) {
    using namespace tessarix::dialogs;
    // No object, or an object whose members have the wrong type. jsoncpp throws when a member is
    // asked of an array or a text, or when a value cannot be converted, so the helpers have to
    // check before they read.
    const Json::Value shapes[] = {Json::Value(), parse("[1, 2]"), parse("\"text\""), parse("7"),
                                  parse(R"({"state": {"nested": true}, "progress": "half"})")};
    for (const Json::Value& reply : shapes) {
        EXPECT_NO_THROW({
            EXPECT_TRUE(displayText(member(reply, "state")).isEmpty());
            EXPECT_EQ(intOf(member(reply, "progress"), -1), -1);
        });
    }
    // The largest unsigned and, below, the smallest signed 64-bit integer. Every digit must
    // survive, which would not be so if they went through a double.
    EXPECT_EQ(displayText(parse("18446744073709551615")).toStdString(), "18446744073709551615");
    EXPECT_EQ(displayText(parse("-9223372036854775808")).toStdString(), "-9223372036854775808");
    EXPECT_EQ(displayText(parse("1e300")).toStdString(), "1e+300");
    EXPECT_EQ(displayText(parse("2.50")).toStdString(), "2.5");
    EXPECT_EQ(displayText(parse("false")).toStdString(), "no");
    // A number that no int can hold gives the fallback. One written with a decimal point is taken
    // when it is whole, as 42.0 is below.
    EXPECT_EQ(intOf(parse("1e300"), -1), -1);
    EXPECT_EQ(intOf(parse("42.0"), -1), 42);

    // An onboard value far outside every integer still shows, as the number it is.
    std::vector<OnboardField> fields;
    QString error;
    // The value 1e30 lies far outside its limits of 0 to 9 and is accepted all the same: limits
    // bind what a person types, not what a printer reports. A maxLength beyond any integer does
    // not spoil the reply either.
    ASSERT_TRUE(parseOnboardFields(
        parse(R"({"fields": [{"name": "t", "type": "integer", "min": 0, "max": 9, "value": 1e30, "maxLength": 1e40}]})"),
        &fields, &error));
    EXPECT_EQ(fieldText(fields[0]).toStdString(), "1e+30");
}

}  // namespace
