// The methods that the dialogs call, and the per-printer state they act on.
//
// Everything a method knows lives in the printer's JSON object or in State::jobs, so that
// "sim.state" shows a test exactly what a window changed. Values are checked as strictly as a
// real machine would: a bad request is answered with an error and changes nothing.
#include "sim/simstate.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {
namespace {

// Error codes beyond the JSON-RPC ones; docs/protocol-dialogs.md lists them.
constexpr int invalidParams = -32602;
constexpr int unknownPrinter = -32001;
// Answers a well-formed value that a limit or the list of offered versions excludes; a wrong type
// or a missing parameter gets invalidParams instead.
constexpr int outOfRange = -32002;
// The request itself is in order, but this printer lacks what it takes: it is an archetype or has
// no left extruder.
constexpr int notPossible = -32003;
constexpr int busy = -32004;
constexpr int badImage = -32005;

// How far one "firmware.status" poll moves a running upload; four polls finish it.
constexpr int uploadStep = 25;
// Firmware images arrive inside one request line; anything larger is not a firmware image.
constexpr int maxImageBytes = 4 * 1024 * 1024;
// No printer is larger than this in any direction (mm).
constexpr double maxVolume = 10000;

const char* const axisNames[] = {"x", "y", "z"};

// Being noreturn, it serves as a guard: the code after a failed check never runs, so later lines
// may rely on what was checked. In completeOnboard the error is caught and turned into a badState
// error.
[[noreturn]] void fail(int code, const std::string& message) {
    throw RpcError{code, message, Json::Value()};
}

// This has to come before a member lookup, because JsonCpp raises its own error when a string,
// number or array is indexed by name.
const Json::Value& requireObject(const Json::Value& params) {
    if (!params.isObject()) fail(invalidParams, "Parameters must be an object");
    return params;
}

// A missing member reads as null through the const lookup, so it gets the same answer as a wrong
// type. An empty string passes; callers that need text test for it themselves.
std::string requireString(const Json::Value& params, const char* name) {
    const Json::Value& value = requireObject(params)[name];
    if (!value.isString()) fail(invalidParams, std::string("Parameter '") + name + "' must be a string");
    return value.asString();
}

double requireNumber(const Json::Value& params, const char* name) {
    const Json::Value& value = requireObject(params)[name];
    if (!value.isNumeric() || value.isBool() || !std::isfinite(value.asDouble()))
        fail(invalidParams, std::string("Parameter '") + name + "' must be a finite number");
    return value.asDouble();
}

// The handlers change the printer through the returned reference. Reading the key also proves that
// params is an object, which is why they can go on to use params["..."] and isMember without
// testing it again.
Json::Value& requirePrinter(State& state, const Json::Value& params) {
    const std::string key = requireString(params, "printer");
    Json::Value* printer = state.findPrinter(key);
    if (!printer) fail(unknownPrinter, "No printer with key '" + key + "'");
    return *printer;
}

std::string keyOf(const Json::Value& printer) { return printer["key"].asString(); }

// A printer without "canPrint" counts as an archetype, since null converts to false.
bool isConnected(const Json::Value& printer) { return printer["canPrint"].asBool(); }

// Archetypes are models of printers: they can make files but have no machine to act on.
Json::Value& requireMachine(State& state, const Json::Value& params, const char* what) {
    // An unknown key is reported before an archetype is. The text in what completes the sentence
    // "... is an archetype and cannot", so it has to start with a verb.
    Json::Value& printer = requirePrinter(state, params);
    if (!isConnected(printer))
        fail(notPossible, "Printer '" + keyOf(printer) + "' is an archetype and cannot " + what);
    return printer;
}

std::string formatMillimetres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// ---- onboard values ------------------------------------------------------------------------

struct OnboardField {
    const char* name;
    const char* label;
    const char* type;  // "string", "integer", "number" or "boolean"
    // Both bounds are inclusive for "integer" and "number". Nothing reads them for a boolean, nor
    // the minimum of a string.
    double min;
    double max;  // for strings: the longest length
};

// Lookup, checking and the reply all run off this table, and the reply keeps its order. A new row
// also needs a value in defaultOnboard, or it is reported as null until one is written. The degree
// sign's literal is split because the C after it would otherwise be read as another hex digit of
// the escape.
const OnboardField onboardFields[] = {
    {"machineName", "Machine name", "string", 0, 16},
    {"toolCount", "Tool count", "integer", 1, 2},
    {"heatedPlatform", "Heated platform present", "boolean", 0, 0},
    {"extruderTemperature", "Default extruder temperature (\xC2\xB0" "C)", "integer", 0, 280},
    {"platformTemperature", "Default platform temperature (\xC2\xB0" "C)", "integer", 0, 130},
    {"xStepsPerMm", "X axis steps per mm", "number", 1, 1000},
    {"zHomeOffset", "Z home offset (mm)", "number", -10, 10},
};

// The pointer leads into the static table and so stays valid. Null means an unknown name, which
// onboardWrite and completeOnboard each report with their own kind of error.
const OnboardField* findField(const std::string& name) {
    for (const OnboardField& field : onboardFields)
        if (name == field.name) return &field;
    return nullptr;
}

// The display name as the machine can hold it: printable ASCII, each other character a '?'.
std::string asciiName(const std::string& displayName, std::size_t length) {
    std::string name;
    // The limit applies to the characters produced, not to the bytes read. In "Zo\xC3\xAB" the
    // byte C3 becomes '?' and AB is skipped, which gives "Zo?".
    for (std::size_t i = 0; i < displayName.size() && name.size() < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(displayName[i]);
        if (c >= 0x80 && c < 0xC0) continue;  // the rest of a character already replaced
        name += c >= 0x20 && c <= 0x7e ? static_cast<char>(c) : '?';
    }
    return name;
}

// Call this only after checkExtruders, since the tool count is copied from "extruders". The 16 has
// to match the maximum of machineName in onboardFields, because defaults are stored without
// passing through checkedOnboardValue.
Json::Value defaultOnboard(const Json::Value& printer) {
    Json::Value values(Json::objectValue);
    values["machineName"] = asciiName(printer["displayName"].asString(), 16);
    values["toolCount"] = printer["extruders"].asInt();
    values["heatedPlatform"] = true;
    values["extruderTemperature"] = 230;
    values["platformTemperature"] = 110;
    values["xStepsPerMm"] = 88.573186;
    values["zHomeOffset"] = 0.0;
    return values;
}

// The value as the machine would store it, or an error naming what is wrong with it.
Json::Value checkedOnboardValue(const OnboardField& field, const Json::Value& value) {
    // Copied into strings so that the comparisons with == below compare text and not pointers.
    const std::string type = field.type;
    const std::string name = field.name;
    if (type == "string") {
        if (!value.isString()) fail(invalidParams, "Onboard value '" + name + "' must be a string");
        const std::string text = value.asString();
        // The size is in bytes. That equals the number of characters for each text that gets
        // through, as the loop below admits only single-byte ASCII.
        if (text.size() > static_cast<std::size_t>(field.max))
            fail(outOfRange, "Onboard value '" + name + "' is longer than " +
                                 std::to_string(static_cast<int>(field.max)) + " characters");
        for (unsigned char c : text)
            if (c < 0x20 || c > 0x7e)
                fail(outOfRange, "Onboard value '" + name + "' may hold only printable ASCII");
        return value;
    }
    if (type == "boolean") {
        if (!value.isBool()) fail(invalidParams, "Onboard value '" + name + "' must be true or false");
        return value;
    }
    // The finite test has to stay ahead of the range check: a NaN is neither below min nor above
    // max and would pass as a "number".
    if (!value.isNumeric() || value.isBool() || !std::isfinite(value.asDouble()))
        fail(invalidParams, "Onboard value '" + name + "' must be a number");
    const double number = value.asDouble();
    // The value decides, not how the JSON spells it: 2.0 is accepted as a tool count, 1.5 is not.
    if (type == "integer" && number != std::floor(number))
        fail(invalidParams, "Onboard value '" + name + "' must be a whole number");
    if (number < field.min || number > field.max)
        fail(outOfRange, "Onboard value '" + name + "' must lie between " + formatMillimetres(field.min) +
                             " and " + formatMillimetres(field.max));
    // The range check has already bounded the number, so the cast cannot overflow. An integer
    // field given 230.0 is stored as 230, and a number field given 88 is stored as a double.
    return type == "integer" ? Json::Value(static_cast<int>(number)) : Json::Value(number);
}

// Reading and writing share this reply, so a client sees the values as stored after a write. The
// printer is const here, so looking up a value that is absent gives null and does not add it.
Json::Value onboardReply(const Json::Value& printer) {
    Json::Value fields(Json::arrayValue);
    for (const OnboardField& field : onboardFields) {
        Json::Value entry(Json::objectValue);
        entry["name"] = field.name;
        entry["label"] = field.label;
        entry["type"] = field.type;
        const std::string type = field.type;
        if (type == "string") {
            entry["maxLength"] = static_cast<int>(field.max);
        } else if (type != "boolean") {
            entry["min"] = field.min;
            entry["max"] = field.max;
        }
        entry["value"] = printer["onboard"][field.name];
        fields.append(entry);
    }
    Json::Value reply(Json::objectValue);
    reply["fields"] = fields;
    return reply;
}

Json::Value onboardRead(State& state, const Json::Value& params) {
    return onboardReply(requireMachine(state, params, "hold onboard values"));
}

Json::Value onboardWrite(State& state, const Json::Value& params) {
    Json::Value& printer = requireMachine(state, params, "hold onboard values");
    const Json::Value& values = params["values"];
    if (!values.isObject() || values.empty())
        fail(invalidParams, "Parameter 'values' must be an object with at least one value");
    // Check everything before writing anything: a half-written EEPROM is worse than none.
    Json::Value checked(Json::objectValue);
    for (const std::string& name : values.getMemberNames()) {
        const OnboardField* field = findField(name);
        if (!field) fail(invalidParams, "Unknown onboard value '" + name + "'");
        // What is kept is the converted value, not the one sent. An error here leaves the printer
        // untouched because checked is still a local object.
        checked[name] = checkedOnboardValue(*field, values[name]);
    }
    // Only the values named in the request are replaced; the others stay as they were.
    for (const std::string& name : checked.getMemberNames()) printer["onboard"][name] = checked[name];
    return onboardReply(printer);
}

// ---- jogging -------------------------------------------------------------------------------

Json::Value machinePosition(State& state, const Json::Value& params) {
    return requireMachine(state, params, "report a position")["position"];
}

// Moves one axis by a relative distance. With a build volume of 225 in x and the head at 200, a
// jog of 30 would reach 230 and is refused, while -200 ends at exactly 0 and is allowed.
Json::Value machineJog(State& state, const Json::Value& params) {
    Json::Value& printer = requireMachine(state, params, "jog");
    const std::string axis = requireString(params, "axis");
    if (axis != "x" && axis != "y" && axis != "z") fail(invalidParams, "Axis must be x, y or z");
    const double distance = requireNumber(params, "distance");
    const double limit = printer["buildVolume"][axis].asDouble();
    // From a position inside the volume, a distance beyond the axis length cannot end inside it in
    // either direction, so it is refused without looking at the position.
    if (distance == 0 || std::fabs(distance) > limit)
        fail(outOfRange, "A jog distance must be non-zero and at most " + formatMillimetres(limit) + " mm");
    Json::Value& position = printer["position"];
    const double target = position[axis].asDouble() + distance;
    if (target < 0 || target > limit) {
        std::string upper = axis;
        // Only x, y or z gets this far, so the shift from 'a' to 'A' always yields a capital
        // letter for the message.
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        fail(outOfRange, "Moving " + upper + " by " + formatMillimetres(distance) +
                             " mm would leave the build volume (0 to " + formatMillimetres(limit) + " mm)");
    }
    position[axis] = target;
    return position;
}

Json::Value machineHome(State& state, const Json::Value& params) {
    Json::Value& printer = requireMachine(state, params, "home");
    std::vector<std::string> axes(std::begin(axisNames), std::end(axisNames));
    if (params.isMember("axes")) {
        const Json::Value& list = params["axes"];
        if (!list.isArray() || list.empty()) fail(invalidParams, "Parameter 'axes' must be a non-empty array");
        axes.clear();
        for (const Json::Value& axis : list) {
            // An entry that is not a string becomes an empty name and falls into the same error as
            // an unknown axis.
            const std::string name = axis.isString() ? axis.asString() : "";
            if (name != "x" && name != "y" && name != "z") fail(invalidParams, "Axis must be x, y or z");
            axes.push_back(name);
        }
    }
    Json::Value& position = printer["position"];
    // The position is touched only now that the whole list has been checked, so one bad name moves
    // nothing.
    for (const std::string& axis : axes) position[axis] = 0.0;
    if (axes.size() == 3) position["homed"] = true;
    return position;
}

// ---- firmware ------------------------------------------------------------------------------

Json::Value firmwareVersions(State& state, const Json::Value& params) {
    // Asking for the versions leaves a running upload where it is; firmwareStatus is what moves it
    // on.
    const Json::Value& firmware = requireMachine(state, params, "take firmware")["firmware"];
    Json::Value reply(Json::objectValue);
    reply["current"] = firmware["version"];
    reply["available"] = firmware["available"];
    // A window opened during an upload picks it up from here.
    reply["upload"] = firmware["upload"];
    return reply;
}

// Intel HEX: every non-empty line is a colon followed by an even number of hex digits.
bool looksLikeFirmware(const QByteArray& image) {
    // Stays false for an empty image or one made of blank lines, which is then refused even though
    // no line was wrong.
    bool anyRecord = false;
    for (const QByteArray& raw : image.split('\n')) {
        // Trimming also removes the carriage return of a file with CRLF line ends, which would
        // otherwise fail the digit test.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        // The shortest record is a colon and ten digits: two for the byte count, four for the
        // address, two for the type and two for the checksum. The end record ":00000001FF" is
        // exactly these 11 characters. Neither the count nor the checksum is compared with the
        // data.
        if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0) return false;
        for (int i = 1; i < line.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
        anyRecord = true;
    }
    return anyRecord;
}

// Progress and target come from the stored upload, so a caller that wants them reported must call
// this before clearing it. Without an upload they are 0 and null.
Json::Value uploadStatus(const Json::Value& firmware, const char* stateWord) {
    Json::Value reply(Json::objectValue);
    reply["state"] = stateWord;
    reply["progress"] = firmware["upload"].isObject() ? firmware["upload"]["progress"] : Json::Value(0);
    reply["target"] = firmware["upload"].isObject() ? firmware["upload"]["target"] : Json::Value();
    reply["version"] = firmware["version"];
    return reply;
}

// Only records that an upload has begun; the version changes when firmwareStatus brings the
// progress to 100. The image is checked and then dropped, and just its file name survives in the
// target.
Json::Value firmwareUpload(State& state, const Json::Value& params) {
    Json::Value& firmware = requireMachine(state, params, "take firmware")["firmware"];
    if (firmware["upload"].isObject()) fail(busy, "An upload is already running on this printer");
    const bool byVersion = params.isMember("version");
    const bool byImage = params.isMember("image");
    // The two flags are equal when both parameters are given and when neither is. Presence alone
    // counts, so a "version" of null is taken as given and then fails as not being a string.
    if (byVersion == byImage) fail(invalidParams, "Give either 'version' or 'image' with 'fileName'");
    std::string target;
    if (byVersion) {
        target = requireString(params, "version");
        bool offered = false;
        for (const Json::Value& version : firmware["available"]) offered = offered || version.asString() == target;
        if (!offered) fail(outOfRange, "Version '" + target + "' is not offered for this printer");
    } else {
        const std::string fileName = requireString(params, "fileName");
        const std::string encoded = requireString(params, "image");
        if (fileName.empty()) fail(invalidParams, "Parameter 'fileName' must not be empty");
        // Without the abort option Qt skips characters that are not base64 and decodes the rest,
        // so a damaged image would get past this point.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) fail(invalidParams, "Parameter 'image' is not valid base64");
        if (decoded.decoded.size() > maxImageBytes) fail(badImage, "The firmware image is larger than 4 MiB");
        if (!looksLikeFirmware(decoded.decoded))
            fail(badImage, "'" + fileName + "' is not a firmware image (Intel HEX expected)");
        // This text becomes the printer's version once the upload is done, for example "custom
        // (test.hex)".
        target = "custom (" + fileName + ")";
    }
    Json::Value upload(Json::objectValue);
    upload["target"] = target;
    upload["progress"] = 0;
    firmware["upload"] = upload;
    return uploadStatus(firmware, "running");
}

// Each poll is also the clock of the upload. From 0 the replies read 25, 50, 75 and then 100 with
// "done"; the next poll says "idle". Polls from several windows add up.
Json::Value firmwareStatus(State& state, const Json::Value& params) {
    Json::Value& firmware = requireMachine(state, params, "take firmware")["firmware"];
    if (!firmware["upload"].isObject()) return uploadStatus(firmware, "idle");
    Json::Value& upload = firmware["upload"];
    // The cap matters for an upload given in the printers file: 90 goes to 100, not 115.
    const int progress = std::min(100, upload["progress"].asInt() + uploadStep);
    upload["progress"] = progress;
    if (progress < 100) return uploadStatus(firmware, "running");
    // The order counts: the version is set first so that the reply shows the new one, and the
    // upload is cleared last because the reply still reads its progress and target. Clearing it
    // lets firmwareUpload accept the next one.
    firmware["version"] = upload["target"];
    Json::Value reply = uploadStatus(firmware, "done");
    firmware["upload"] = Json::Value();
    return reply;
}

// ---- jobs ----------------------------------------------------------------------------------

Json::Value jobsSubmit(State& state, const Json::Value& params) {
    // Archetypes are welcome here, unlike in the machine methods, as long as the job only makes a
    // file.
    Json::Value& printer = requirePrinter(state, params);
    const std::string kind = requireString(params, "kind");
    if (kind != "model" && kind != "gcode") fail(invalidParams, "Parameter 'kind' must be \"model\" or \"gcode\"");
    const std::string file = requireString(params, "file");
    const std::string name = requireString(params, "name");
    if (file.empty()) fail(invalidParams, "Parameter 'file' must not be empty");
    if (name.empty()) fail(invalidParams, "Parameter 'name' must not be empty");
    const Json::Value& print = params["print"];
    if (!print.isBool()) fail(invalidParams, "Parameter 'print' must be true or false");
    if (print.asBool() && !isConnected(printer))
        fail(notPossible, "Printer '" + keyOf(printer) + "' is an archetype and cannot print");

    Json::Value job(Json::objectValue);
    // The id is merely read here and counted up after the last check, so a refused request uses
    // none.
    job["id"] = state.nextJobId;
    job["printer"] = keyOf(printer);
    job["kind"] = kind;
    job["file"] = file;
    job["name"] = name;
    job["print"] = print;
    if (kind == "model") {
        const std::string extruder = requireString(params, "extruder");
        if (extruder != "left" && extruder != "right")
            fail(invalidParams, "Parameter 'extruder' must be \"left\" or \"right\"");
        // A single-extruder machine has its one nozzle where a dual one has its right.
        if (extruder == "left" && printer["extruders"].asInt() < 2)
            fail(notPossible, "Printer '" + keyOf(printer) + "' has no left extruder");
        // Only the shape is checked; the settings are stored as they came.
        const Json::Value& profile = params["profile"];
        if (!profile.isObject() || !profile["name"].isString() || !profile["settings"].isObject())
            fail(invalidParams, "Parameter 'profile' must be an object with 'name' and 'settings'");
        job["extruder"] = extruder;
        job["profile"] = profile;
    }
    job["state"] = print.asBool() ? "printing" : "made";
    ++state.nextJobId;
    // Jobs are appended at the end, so index 0 holds the oldest. Making room before the append
    // keeps a list that is within maxJobs from growing past it.
    if (state.jobs.size() == maxJobs) {
        Json::Value dropped;
        state.jobs.removeIndex(0, &dropped);
    }
    state.jobs.append(job);
    return job;
}

// Presence decides, not the value: a member given as null is left alone and then refused by the
// check that follows in addDialogState or completeOnboard.
void setIfMissing(Json::Value& object, const char* name, const Json::Value& value) {
    if (!object.isMember(name)) object[name] = value;
}

// ---- state given in the printers file ------------------------------------------------------

[[noreturn]] void badState(const Json::Value& printer, const std::string& what) {
    // A plain runtime_error, because bad state in the printers file is not the fault of a request
    // and has no RPC code.
    throw std::runtime_error("printer \"" + keyOf(printer) + "\": " + what);
}

bool isFiniteNumber(const Json::Value& value) {
    // The type test has to come first, since asDouble throws on strings, arrays and objects.
    return value.isNumeric() && std::isfinite(value.asDouble());
}

void checkExtruders(const Json::Value& printer) {
    const Json::Value& extruders = printer["extruders"];
    // Read at full width so that a number such as 5000000000 is refused here with a proper
    // message; asInt would throw on it. Once this has passed, asInt is fine for the field
    // elsewhere.
    if (!extruders.isIntegral() || extruders.asLargestInt() < 1 || extruders.asLargestInt() > 2)
        badState(printer, "\"extruders\" must be 1 or 2");
}

void checkBuildVolume(const Json::Value& printer) {
    const Json::Value& volume = printer["buildVolume"];
    for (const char* axis : axisNames) {
        const Json::Value& size = volume.isObject() ? volume[axis] : Json::Value::nullSingleton();
        if (!isFiniteNumber(size) || size.asDouble() <= 0 || size.asDouble() > maxVolume)
            badState(printer, "\"buildVolume\" must hold \"x\", \"y\" and \"z\" between 0 and " +
                                  formatMillimetres(maxVolume) + " mm");
    }
}

// Relies on checkBuildVolume having passed, as it compares with those sizes. Both ends of the
// range are allowed, just as in machineJog.
void checkPosition(const Json::Value& printer) {
    const Json::Value& position = printer["position"];
    const bool homed = position.isObject() && position["homed"].isBool();
    for (const char* axis : axisNames) {
        const Json::Value& at = position.isObject() ? position[axis] : Json::Value::nullSingleton();
        if (!homed || !isFiniteNumber(at) || at.asDouble() < 0 ||
            at.asDouble() > printer["buildVolume"][axis].asDouble())
            badState(printer, "\"position\" must hold \"x\", \"y\" and \"z\" within the build volume "
                              "and a boolean \"homed\"");
    }
}

void checkFirmware(const Json::Value& printer) {
    const Json::Value& firmware = printer["firmware"];
    bool ok = firmware.isObject() && firmware["version"].isString() && firmware["available"].isArray();
    // When an earlier test failed, this walks the null value, which has no elements. An empty list
    // of versions is accepted.
    for (const Json::Value& version : ok ? firmware["available"] : Json::Value::nullSingleton())
        ok = ok && version.isString();
    const Json::Value& upload = ok ? firmware["upload"] : Json::Value::nullSingleton();
    // A missing upload reads as null and is fine. Progress has to be below 100 because
    // firmwareStatus clears an upload in the same call that completes it.
    if (ok && !upload.isNull())
        ok = upload.isObject() && upload["target"].isString() && upload["progress"].isIntegral() &&
             upload["progress"].asLargestInt() >= 0 && upload["progress"].asLargestInt() < 100;
    if (!ok)
        badState(printer, "\"firmware\" must hold a string \"version\", an array of strings "
                          "\"available\" and an \"upload\" that is null or {\"target\", \"progress\"}");
}

// Given onboard values are checked as onboard.write checks them; missing ones get defaults.
void completeOnboard(Json::Value& printer) {
    const Json::Value defaults = defaultOnboard(printer);
    Json::Value& onboard = printer["onboard"];
    if (!onboard.isObject()) badState(printer, "\"onboard\" must be an object");
    // getMemberNames returns a separate list, so assigning to the members inside the loop does not
    // disturb it.
    for (const std::string& name : onboard.getMemberNames()) {
        const OnboardField* field = findField(name);
        if (!field) badState(printer, "unknown onboard value \"" + name + "\"");
        try {
            onboard[name] = checkedOnboardValue(*field, onboard[name]);
        } catch (const RpcError& e) {
            badState(printer, e.message);
        }
    }
    for (const std::string& name : defaults.getMemberNames()) setIfMissing(onboard, name.c_str(), defaults[name]);
}

}  // namespace

// Each handler takes the state and the parameters, returns its reply and reports a refusal by
// throwing RpcError.
void addDialogMethods(MethodTable& table) {
    table["jobs.submit"] = jobsSubmit;
    table["machine.position"] = machinePosition;
    table["machine.jog"] = machineJog;
    table["machine.home"] = machineHome;
    table["firmware.versions"] = firmwareVersions;
    table["firmware.upload"] = firmwareUpload;
    table["firmware.status"] = firmwareStatus;
    table["onboard.read"] = onboardRead;
    table["onboard.write"] = onboardWrite;
}

// Run this before the handlers serve requests: they read the position, firmware and onboard values
// without checking their shape. It throws at the first bad printer, with the ones before it
// already completed.
void addDialogState(State& state) {
    for (Json::Value& printer : state.printers) {
        if (!printer.isObject()) continue;
        setIfMissing(printer, "extruders", 2);
        // Each value is checked as soon as it is in place, because later steps build on it: the
        // position needs the volume, and the onboard defaults need the extruders.
        checkExtruders(printer);
        Json::Value volume(Json::objectValue);
        volume["x"] = 225.0;
        volume["y"] = 145.0;
        volume["z"] = 150.0;
        setIfMissing(printer, "buildVolume", volume);
        checkBuildVolume(printer);
        // An archetype gets extruders and a volume but nothing further; requireMachine keeps the
        // methods that need the rest away from it.
        if (!isConnected(printer)) continue;

        Json::Value position(Json::objectValue);
        position["x"] = 0.0;
        position["y"] = 0.0;
        position["z"] = 0.0;
        position["homed"] = false;
        setIfMissing(printer, "position", position);
        checkPosition(printer);

        Json::Value firmware(Json::objectValue);
        firmware["version"] = "7.5";
        // The first append turns the member, created as null by the lookup, into an array.
        for (const char* version : {"7.3", "7.4", "7.5", "7.6"}) firmware["available"].append(version);
        firmware["upload"] = Json::Value();
        // The default stands in for the whole object only. A given "firmware" without "available"
        // is not filled up but refused by checkFirmware.
        setIfMissing(printer, "firmware", firmware);
        checkFirmware(printer);

        // An empty object is enough, as completeOnboard fills in each missing value on its own.
        setIfMissing(printer, "onboard", Json::Value(Json::objectValue));
        completeOnboard(printer);
    }
}

}  // namespace sim
