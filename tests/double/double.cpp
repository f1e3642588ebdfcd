// The scripted double of the service client library and the dialog library: every call the
// launcher makes into them is written to the trace with its arguments; failures come from the
// script.
#include "script.h"

#include <tessarix/client.h>
#include <tessarix/log.h>
#include <tessarix/widgets.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

QSettings* sharedSettings();  // the launcher's own store, to tell it from any other

using double_script::maybeThrow;
using double_script::trace;

namespace {

// A null QString becomes JSON null and an empty one becomes "", so the trace keeps the two apart.
Json::Value text(const QString& value) {
    if (value.isNull()) return Json::Value();
    return Json::Value(value.toStdString());
}

Json::Value printerKey(const tessarix::Printer* printer) {
    return printer ? Json::Value(printer->key().name()) : Json::Value();
}

// Tells the launcher's own store from another one by comparing pointers, not by file name. A null
// store yields just isShared = false, so a reader of the trace must not expect the other fields
// then.
Json::Value describeSettings(QSettings* settings) {
    Json::Value described(Json::objectValue);
    described["isShared"] = settings != nullptr && settings == sharedSettings();
    if (settings != nullptr) {
        described["fileName"] = settings->fileName().toStdString();
        described["ini"] = settings->format() == QSettings::IniFormat;
        described["userScope"] = settings->scope() == QSettings::UserScope;
        described["organization"] = settings->organizationName().toStdString();
        described["application"] = settings->applicationName().toStdString();
    }
    return described;
}

// Reads the settings the script names (what the file held before this run), then writes its values.
void useSettings(QSettings* settings) {
    // Without a "settings" object in the script the store stays untouched and neither settingsRead
    // nor settingsKept is traced.
    const Json::Value& wanted = double_script::script()["settings"];
    if (settings == nullptr || !wanted.isObject()) return;
    Json::Value read(Json::objectValue);
    for (const Json::Value& key : wanted["read"]) {
        const QVariant value = settings->value(QString::fromStdString(key.asString()));
        // A key the store does not hold gives an invalid QVariant and is traced as null, while a
        // stored empty text is traced as "".
        read[key.asString()] = value.isValid() ? text(value.toString()) : Json::Value();
    }
    Json::Value fields;
    fields["values"] = read;
    trace("settingsRead", fields);
    const Json::Value& written = wanted["write"];
    for (const std::string& key : written.getMemberNames())
        settings->setValue(QString::fromStdString(key),
                           QString::fromStdString(written[key].asString()));
    // Must come before the values are read back: sync() writes the pending changes to the file and
    // takes in what others changed there, so settingsKept shows the state after the save attempt
    // and not just what setValue() was given.
    settings->sync();
    // What the windows of this run would read back after the store has tried to save.
    Json::Value kept(Json::objectValue);
    for (const std::string& key : written.getMemberNames())
        kept[key] = text(settings->value(QString::fromStdString(key)).toString());
    fields["values"] = kept;
    trace("settingsKept", fields);
}

// A window was "shown": the event loop ends by itself with the scripted result.
void endEventLoopSoon() {
    // The script is read now and the result captured by value, so the timer's lambda depends on
    // nothing that lives in this call. Without an "exec" entry the loop ends with 0.
    const int result = double_script::script().get("exec", 0).asInt();
    // QCoreApplication::exit() has no effect before the loop runs, so the call is queued: a zero
    // timer fires once exec() handles events, even though the window function returns to the
    // launcher first.
    QTimer::singleShot(0, [result] { QCoreApplication::exit(result); });
}

// Collects one record's text and writes it to the trace when the launcher ends it with std::endl.
class RecordBuffer : public std::stringbuf {
public:
    // Starts a record by emptying the buffer and filling pending_ with everything but the text.
    // Text of an earlier record that was not flushed is dropped here, so each record has to be
    // ended before the next one begins.
    void begin(const tessarix::Log::Metadata& metadata, bool installed) {
        str(std::string());
        pending_ = Json::Value(Json::objectValue);
        pending_["severity"] = static_cast<int>(metadata.severity);
        pending_["file"] = metadata.file;
        pending_["function"] = metadata.function;
        pending_["line"] = Json::UInt64(metadata.line);
        pending_["time"] = Json::Int64(metadata.time);
        pending_["installed"] = installed;
    }

protected:
    // std::endl puts a newline and then flushes, which lands here. A non-null pending_ means a
    // record is open; clearing it after the trace makes a second flush do nothing, so one record
    // gives one trace entry.
    int sync() override {
        if (!pending_.isNull()) {
            std::string record = str();
            // Takes off just the newline std::endl added: "a\n" is traced as "a", while "a\n\n"
            // keeps its own line break as "a\n".
            if (!record.empty() && record.back() == '\n') record.pop_back();
            pending_["text"] = record;
            trace("log", pending_);
            pending_ = Json::Value();
            str(std::string());
        }
        return 0;
    }

private:
    Json::Value pending_;
};

// One buffer and one stream serve all records, with or without an installed log. The buffer has to
// be declared before the stream, which takes its address and is destroyed first.
RecordBuffer recordBuffer;
std::ostream recordStream(&recordBuffer);
// Stays null until setGlobalLog() succeeds; appendToGlobalLog() tells by it whether a record is
// traced as installed.
tessarix::Log* globalLog = nullptr;
tessarix::Log::Severity threshold = tessarix::Log::Info;

// A log with no output of its own: its records go to the shared stream, and so to the trace,
// marked as installed.
class DoubleLog : public tessarix::Log {
protected:
    std::ostream& beginRecord(const Metadata& metadata) override {
        recordBuffer.begin(metadata, true);
        return recordStream;
    }
};

QDir profileDirectory;

}  // namespace

// ---- Service client library ----------------------------------------------------------------

namespace tessarix {

// Holds the printers through unique_ptr so that the raw pointers printers() gives out stay put
// while the vector grows. They are valid until the next connectTo() clears the list or the
// Tessarix object goes.
struct Tessarix::State {
    std::vector<std::unique_ptr<Printer>> printers;
    bool connected = false;
    std::string address;
};

namespace {

class DoubleAddress : public Address {
public:
    explicit DoubleAddress(std::string text) : text_(std::move(text)) {}
    // Traced so that a test can see when the launcher lets go of an address, relative to its other
    // calls.
    ~DoubleAddress() override {
        Json::Value fields;
        fields["text"] = text_;
        trace("~Address", fields);
    }
    std::string text() const override { return text_; }

private:
    std::string text_;
};

}  // namespace

Address::~Address() = default;

std::unique_ptr<Address> Address::defaultAddress() {
    // The trace entry comes before maybeThrow(), here and in the other traced calls, so a call
    // that is scripted to fail still shows up with its arguments.
    trace("defaultAddress");
    maybeThrow("defaultAddress");
    return std::make_unique<DoubleAddress>("default");
}

// Accepts whatever text it is given and keeps it unchanged; a malformed address fails only if the
// script says so.
std::unique_ptr<Address> Address::parse(const std::string& text) {
    Json::Value fields;
    fields["text"] = text;
    trace("parse", fields);
    maybeThrow("parse");
    return std::make_unique<DoubleAddress>(text);
}

MachineName::MachineName() = default;
MachineName::MachineName(std::string name) : name_(std::move(name)) {}
const std::string& MachineName::name() const { return name_; }
bool MachineName::operator<(const MachineName& other) const { return name_ < other.name_; }
bool MachineName::operator==(const MachineName& other) const { return name_ == other.name_; }

Printer::Printer(MachineName key, std::string displayName, bool canPrint)
    : key_(std::move(key)), displayName_(std::move(displayName)), canPrint_(canPrint) {}
Printer::~Printer() = default;
Printer::Printer(const Printer&) = default;
Printer& Printer::operator=(const Printer&) = default;

// Not traced, but it can fail by script. Since group() asks it for each printer, such a failure
// also comes out of connectedPrinters() and archetypePrinters(), after their own trace entries.
bool Printer::canPrint() const {
    maybeThrow("canPrint");
    return canPrint_;
}
const std::string& Printer::displayName() const { return displayName_; }
const MachineName& Printer::key() const { return key_; }
// Order goes by key alone, so a std::set<Printer> keeps just the first of two printers with the
// same key, even when their display names differ.
bool Printer::operator<(const Printer& other) const { return key_ < other.key_; }

void Tessarix::initialize() {
    // The application exists by now: the scale its windows would get is known.
    Json::Value fields;
    fields["devicePixelRatio"] = qGuiApp ? qGuiApp->devicePixelRatio() : 0.0;
    // An icon that has a picture for scale 2 too, as the icon theme's have: the pixmap a window
    // draws is the sharp one when Qt picks by the screen's scale, the blown-up small one when not.
    QIcon icon;
    // With both sizes present, a 32 by 32 request at scale 2 gives the 64 pixel picture with ratio
    // 2 if Qt picks by scale, and the 32 pixel one with ratio 1 if not.
    for (const int side : {32, 64}) {
        QPixmap picture(side, side);
        picture.fill(Qt::darkYellow);
        icon.addPixmap(picture);
    }
    fields["iconPixelRatio"] = qGuiApp ? icon.pixmap(32, 32).devicePixelRatio() : 0.0;
    trace("initialize", fields);
    maybeThrow("initialize");
    // Qt on Linux decodes the local 8-bit encoding as UTF-8 whatever the locale says; a script can
    // choose another codec to show which texts the launcher decodes from it.
    const Json::Value& codec = double_script::script()["localeCodec"];
    // Reached only when initialize is not scripted to fail. A name Qt does not know yields a null
    // codec, which puts the locale codec back to Qt's default.
    if (codec.isString())
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec.asCString()));
}

Tessarix::Tessarix() : state_(std::make_unique<State>()) {}
Tessarix::~Tessarix() = default;

// Copies the address text and does not keep the pointer, so the caller may release the address
// afterwards. A null address is traced as null and stored as an empty text.
void Tessarix::connectTo(Address* address) {
    Json::Value fields;
    fields["address"] = address ? Json::Value(address->text()) : Json::Value();
    trace("connectTo", fields);
    state_->address = address ? address->text() : std::string();
    // A scripted failure leaves the new address text in place, while the printer list and the
    // connected flag stay as they were before the call.
    maybeThrow("connectTo");
    state_->printers.clear();
    for (const Json::Value& printer : double_script::script()["printers"]) {
        state_->printers.push_back(std::make_unique<Printer>(
            MachineName(printer["key"].asString()), printer["displayName"].asString(),
            printer["canPrint"].asBool()));
    }
    state_->connected = true;
}

// Gives out pointers in script order, still owned by this object; before a successful connectTo()
// the list is empty.
std::list<Printer*> Tessarix::printers() const {
    trace("printers");
    maybeThrow("printers");
    std::list<Printer*> all;
    for (const auto& printer : state_->printers) all.push_back(printer.get());
    return all;
}

namespace {

// Copies the matching printers into a set, so the result is ordered by key and not by script: keys
// "b" and "a" come out as "a", "b". The copies stay valid after a later connectTo().
std::set<Printer> group(const std::vector<std::unique_ptr<Printer>>& printers, bool canPrint) {
    std::set<Printer> chosen;
    for (const auto& printer : printers) {
        if (printer->canPrint() == canPrint) chosen.insert(*printer);
    }
    return chosen;
}

}  // namespace

// Counts a printer as connected when canPrint() is true; archetypePrinters() takes the rest, so no
// entry of the script falls into both groups.
std::set<Printer> Tessarix::connectedPrinters() const {
    trace("connectedPrinters");
    maybeThrow("connectedPrinters");
    return group(state_->printers, true);
}

std::set<Printer> Tessarix::archetypePrinters() const {
    trace("archetypePrinters");
    maybeThrow("archetypePrinters");
    return group(state_->printers, false);
}

bool Tessarix::isConnected() const { return state_->connected; }
std::string Tessarix::addressText() const { return state_->address; }

// Throws for whatever method is asked, so a launcher path that makes a direct service call fails
// with the method's name in the message.
Json::Value Tessarix::call(const std::string& method, const Json::Value&) {
    throw std::runtime_error("the double does not serve " + method);
}

// Does nothing: the list changes only through connectTo().
void Tessarix::refreshPrinters() {}

// ---- Log facility --------------------------------------------------------------------------

Log::Metadata::Metadata(Severity severity, const char* file, const char* function,
                        std::uint64_t line, std::int64_t time)
    : severity(severity), file(file), function(function), line(line), time(time) {}

Log::Log() = default;
Log::~Log() = default;
void Log::setFlush(Flush) {}

// Takes ownership of the log from the moment of the call, so the caller must not delete it even if
// this throws. After a failure the log installed before, if there was one, stays in use.
void Log::setGlobalLog(Log* log, Flush flush) {
    Json::Value fields;
    fields["flush"] = static_cast<int>(flush);
    trace("setGlobalLog", fields);
    try {
        maybeThrow("setGlobalLog");
    } catch (...) {
        // Handed over is handed over, even when installing it fails.
        delete log;
        throw;
    }
    globalLog = log;
}

void Log::setGlobalLogThreshold(Severity severity) {
    Json::Value fields;
    fields["severity"] = static_cast<int>(severity);
    trace("setGlobalLogThreshold", fields);
    // Kept just for globalLogThreshold() to hand back; no record is filtered by it.
    threshold = severity;
}

Log::Severity Log::globalLogThreshold() { return threshold; }

// Every record reaches the trace, whatever the threshold, so that tests see what was written.
std::ostream& Log::appendToGlobalLog(const Metadata& metadata) {
    // With a log installed its beginRecord() marks the record as installed; without one the same
    // stream is used and the mark is false.
    if (globalLog) return globalLog->beginRecord(metadata);
    recordBuffer.begin(metadata, false);
    return recordStream;
}

Log* createOnDiskLog(const std::string& path) {
    Json::Value fields;
    fields["path"] = path;
    trace("createOnDiskLog", fields);
    maybeThrow("createOnDiskLog");
    // Opened for real, so that an unopenable path fails as the real library's would.
    std::FILE* file = std::fopen(path.c_str(), "a");
    // errno is read before another library call can change it, so the message is the system's own
    // reason, such as a directory that does not exist.
    if (file == nullptr) throw std::runtime_error(std::strerror(errno));
    // The append mode creates a file that was not there and keeps the content of one that was.
    // Nothing is written to it, since the records go to the trace.
    std::fclose(file);
    return new DoubleLog;
}

// ---- Dialog library ------------------------------------------------------------------------

TessarixQt::TessarixQt(QSettings* settings) : settings_(settings) {}
TessarixQt::~TessarixQt() = default;
QSettings* TessarixQt::settings() const { return settings_; }
void TessarixQt::wantMachine(WantedMachine machine) { wantedMachine_ = machine; }
std::optional<TessarixQt::WantedMachine> TessarixQt::wantedMachine() const { return wantedMachine_; }

namespace ui {

// The order matters: a scripted failure comes before useSettings(), so the store is then neither
// read nor written. As the constructor did not finish, no ~handle entry follows either.
TessarixHandle::TessarixHandle(QSettings* settings) {
    trace("handle", describeSettings(settings));
    maybeThrow("handle");
    useSettings(settings);
    service_ = std::make_unique<TessarixQt>(settings);
}

// The destructor's body runs before the members go, so the entry is written while the service
// still exists.
TessarixHandle::~TessarixHandle() { trace("~handle"); }
TessarixQt& TessarixHandle::operator*() { return *service_; }
TessarixQt* TessarixHandle::operator->() { return service_.get(); }

}  // namespace ui

// Refers to the caller's service without owning it, so the service has to outlive the factory.
WidgetFactory::WidgetFactory(TessarixQt& service) : service_(service) {
    trace("factory");
    maybeThrow("factory");
}

WidgetFactory::~WidgetFactory() { trace("~factory"); }
TessarixQt& WidgetFactory::service() const { return service_; }

namespace {

// Common end of the show functions. withPrinter tells a window that takes no printer, where the
// field is left out, from one that was given a null printer, where it is traced as null.
void shown(const std::string& call, Json::Value fields, const tessarix::Printer* printer,
           bool withPrinter, QWidget* parent) {
    if (withPrinter) fields["printer"] = printerKey(printer);
    fields["parentIsNull"] = parent == nullptr;
    // The launcher gives every window its icon before the first one opens.
    fields["windowIconDrawn"] = !QGuiApplication::windowIcon().pixmap(32, 32).isNull();
    trace(call, fields);
    maybeThrow(call);
    // Comes after maybeThrow(), so a window that failed to open leaves no queued exit behind to
    // end a later event loop.
    endEventLoopSoon();
}

}  // namespace

void WidgetFactory::showControlPanel(QWidget* parent) {
    shown("showControlPanel", Json::Value(Json::objectValue), nullptr, false, parent);
}

void WidgetFactory::showDirectControls(Printer* printer, QWidget* parent) {
    shown("showDirectControls", Json::Value(Json::objectValue), printer, true, parent);
}

void WidgetFactory::showMakeThingDialog(const QString& path, SlicerConfiguration::Extruder extruder,
                                        QSettings* settings, const Printer* printer,
                                        const QString& jobName, bool printWhenMade,
                                        QWidget* parent) {
    Json::Value fields;
    fields["path"] = text(path);
    fields["extruder"] = static_cast<int>(extruder);
    fields["settings"] = describeSettings(settings);
    // Records only whether the job name is a null QString, not its text: an empty but non-null
    // name gives false.
    fields["textIsNull"] = jobName.isNull();
    fields["flag"] = printWhenMade;
    shown("showMakeThingDialog", fields, printer, true, parent);
}

void WidgetFactory::showMakeGCodeDialog(const QString& path, QSettings* settings,
                                        const Printer* printer, const QString& jobName,
                                        bool printWhenMade, QWidget* parent) {
    Json::Value fields;
    fields["path"] = text(path);
    fields["settings"] = describeSettings(settings);
    fields["textIsNull"] = jobName.isNull();
    fields["flag"] = printWhenMade;
    shown("showMakeGCodeDialog", fields, printer, true, parent);
}

void WidgetFactory::showFirmwareUploadDialog(Printer* printer, QWidget* parent) {
    shown("showFirmwareUploadDialog", Json::Value(Json::objectValue), printer, true, parent);
}

void WidgetFactory::showOnboardPreferences(Printer* printer, QWidget* parent) {
    shown("showOnboardPreferences", Json::Value(Json::objectValue), printer, true, parent);
}

void setGlobalProfileDirectory(const QDir& directory) {
    Json::Value fields;
    // The absolute path makes the entry independent of a relative spelling, which is resolved
    // against the working directory at this moment.
    fields["path"] = directory.absolutePath().toStdString();
    trace("setGlobalProfileDirectory", fields);
    maybeThrow("setGlobalProfileDirectory");
    // Set only after the possible failure, so globalProfileDirectory() then still returns the
    // earlier directory.
    profileDirectory = directory;
}

QDir globalProfileDirectory() { return profileDirectory; }

}  // namespace tessarix
