// The launcher: start-up and shutdown, the command line, the connection to the print service, the
// choice of printer and the one action of the run.
#include "standalone/standalone.h"
#include "standalone/graphicsdefault.h"
#include "standalone/settingsfile.h"
#include "standalone/startupguards.h"

#include "standalone/windowicon.h"

#include "client/visibletext.h"
#include "client/waits.h"

#include <tessarix/client.h>
#include <tessarix/jsonrpcexception.h>
#include <tessarix/log.h>
#include <tessarix/widgets.h>

#include <json/value.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const sourceFile = "src/standalone/standalone";

using tessarix::text::visible;

std::int64_t currentTime() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

// Starts one log record at the statement's own function and line; the caller writes the text
// and ends it with std::endl.
#define LAUNCHER_LOG(severity)                                                        \
    tessarix::Log::appendToGlobalLog(tessarix::Log::Metadata(                         \
        tessarix::Log::severity, sourceFile, __PRETTY_FUNCTION__, __LINE__, currentTime()))

namespace {

// The local 8-bit encoding is the codec the process holds for the locale: UTF-8 unless something in
// the process chose another. Qt 6's own conversions ignore that choice, so both versions ask the
// codec directly.
QString decodeLocal8Bit(const char* text) {
    return QTextCodec::codecForLocale()->toUnicode(text);
}

QByteArray encodeLocal8Bit(const QString& text) {
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

// Without a home, Qt's configuration directory is the root directory's: a settings file there
// would be one of the whole machine's (and, for root, written under /). Nothing can be created
// under /dev/null, so a store there reads nothing, writes nothing and keeps what the windows set
// in memory for as long as the process runs.
const char* const memoryOnlySettings = "/dev/null/Vandrel/Lumiform.ini";

bool settingsHaveAHome() {
    return !qEnvironmentVariableIsEmpty("HOME") || !qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME");
}

// Before the one window of the run: a window is shown to nobody without a display, and its
// settings are gone with the process without a home.
void prepareWindow(tessarix::startup::Display display) {
    if (const char* refusal = tessarix::startup::windowRefusal(display)) {
        std::fputs(refusal, stderr);
        std::exit(2);
    }
    if (!settingsHaveAHome())
        LAUNCHER_LOG(Info) << "No home directory (HOME is not set): settings are kept in memory only"
                           << std::endl;
}

bool isAbsent(const char* argument) { return argument == nullptr || *argument == '\0'; }

option::ArgVerdict refuseMissingArgument(const option::Occurrence& occurrence, bool report) {
    if (report) std::fprintf(stderr, "option '%s' requires argument\n", occurrence.spec->longName);
    return option::Rejected;
}

}  // namespace

QSettings* sharedSettings() {
    static QSettings* store = nullptr;
    static bool refused = false;
    if (store == nullptr && !refused) {
        store = settingsHaveAHome()
                    ? new QSettings(QSettings::IniFormat, QSettings::UserScope, "Vandrel", "Lumiform")
                    : new QSettings(QString::fromLatin1(memoryOnlySettings), QSettings::IniFormat);
        const std::string problem = tessarix::ui::settingsFileProblem(store->fileName().toStdString());
        if (!problem.empty()) {
            // Nothing has been set yet, so dropping the store writes nothing.
            std::fprintf(stderr, "Settings are not saved: %s is %s\n", visible(store->fileName().toStdString()).c_str(),
                         problem.c_str());
            delete store;
            store = nullptr;
            refused = true;
            return nullptr;
        }
        // Each build keeps its Qt's own form of the file, shared with other programs of that Qt:
        // Qt 5 writes other than ASCII as \x escapes, which Qt 5 programs read without a codec
        // and Qt 6 reads too; Qt 6 writes UTF-8 (and reads both).
        // Registered right after construction so that the store outlives main's objects, also
        // when the process ends through exit.
        std::atexit([] {
            delete store;
            store = nullptr;
        });
    }
    return store;
}

option::ArgVerdict checkNoArgument(const option::Occurrence&, bool) { return option::NoArgument; }

option::ArgVerdict checkRequiredArgument(const option::Occurrence& occurrence, bool report) {
    if (isAbsent(occurrence.arg)) return refuseMissingArgument(occurrence, report);
    return option::Accepted;
}

option::ArgVerdict checkLogLevel(const option::Occurrence& occurrence, bool report) {
    if (isAbsent(occurrence.arg)) return refuseMissingArgument(occurrence, report);
    for (const char* level : {"error", "info", "spam"}) {
        if (std::strcmp(occurrence.arg, level) == 0) return option::Accepted;
    }
    if (report) std::fprintf(stderr, "Invalid argument to --log-level: %s\n", occurrence.arg);
    return option::Rejected;
}

option::ArgVerdict checkMachineArgument(const option::Occurrence& occurrence, bool report) {
    if (isAbsent(occurrence.arg)) return refuseMissingArgument(occurrence, report);
    const MachineArgument machine = parseMachineArgument(occurrence.arg);
    if (machine.problem == nullptr) return option::Accepted;
    if (report) {
        std::fprintf(stderr, "Invalid machine argument: %s\n", machine.problem);
        // The message above calls any number that does not fit a format error; the log can say
        // what it was.
        if (machine.outOfRange)
            LAUNCHER_LOG(Error) << "Invalid machine argument '" << occurrence.arg
                                << "': the number is out of range" << std::endl;
    }
    return option::Rejected;
}

MachineArgument parseMachineArgument(const char* text) {
    MachineArgument machine;
    const QString trimmed = decodeLocal8Bit(text).trimmed();
    machine.archetype = trimmed.startsWith(QLatin1String("a"), Qt::CaseSensitive);
    QString number = machine.archetype ? trimmed.mid(1) : trimmed;
    // Qt 5 reads U+2212 MINUS SIGN as a minus in integers, Qt 6 does not; both read it as Qt 5 did.
    number.replace(QChar(0x2212), QLatin1Char('-'));
    bool converted = false;
    machine.index = number.toInt(&converted, 10);
    if (!converted) {
        machine.problem = "format must be [a]<n>, where <n> is an integer";
        // Signs and digits alone, yet no int: the number is too large either way.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        machine.outOfRange = digits.match(number.trimmed()).hasMatch();
    } else if (machine.index < 0) {
        machine.problem = "must be positive";
    }
    return machine;
}

std::optional<QList<tessarix::Printer*>> tessarix::filteredMachines(ui::TessarixHandle* handle,
                                                                    const bool wanted) {
    try {
        QList<Printer*> group;
        const std::list<Printer*> printers = handle->operator->()->printers();
        for (Printer* printer : printers) {
            if (printer->canPrint() == wanted) group.append(printer);
        }
        return group;
    } catch (const std::exception& error) {
        LAUNCHER_LOG(Error) << error.what() << std::endl;
        return std::nullopt;
    }
}

MachineChoice selectMachine(tessarix::ui::TessarixHandle* handle,
                            const option::Occurrence* options) {
    const option::Occurrence& machine = options[tessarix::MachineOption];
    if (machine.spec == nullptr) {
        const auto connected = tessarix::filteredMachines(handle, true);
        if (!connected) return {nullptr, true};
        return {connected->isEmpty() ? nullptr : connected->first(), false};
    }
    // The argument check has accepted the text already.
    const MachineArgument wanted = parseMachineArgument(machine.arg);
    const auto group = tessarix::filteredMachines(handle, !wanted.archetype);
    if (group && wanted.index >= 0 && wanted.index < group->size()) return {group->at(wanted.index), false};
    std::fprintf(stderr, "Invalid machine '%s' specified\n", machine.arg);
    return {nullptr, !group};
}

namespace {

// One group as "<label>: <name> (<key>)" lines. The label is the printer's number in the group
// behind a short labelPrefix, right-aligned in three columns. The lines are built in one buffer
// and handed to the C stream in blocks.
void printGroup(const std::set<tessarix::Printer>& printers, const char* labelPrefix) {
    std::string lines;
    unsigned number = 0;
    for (const tessarix::Printer& printer : printers) {
        char label[24];
        char* const end = label + sizeof label;
        char* start = end;
        unsigned rest = number++;
        do {
            *--start = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        for (const char* p = labelPrefix + std::strlen(labelPrefix); p != labelPrefix;) *--start = *--p;
        if (end - start < 3) lines.append(static_cast<std::size_t>(3 - (end - start)), ' ');
        lines.append(start, static_cast<std::size_t>(end - start));
        lines += ": ";
        tessarix::text::appendVisible(lines, printer.displayName());
        lines += " (";
        tessarix::text::appendVisible(lines, printer.key().name());
        lines += ")\n";
        if (lines.size() >= 1u << 16) {
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            lines.clear();
        }
    }
    std::fwrite(lines.data(), 1, lines.size(), stdout);
}

}  // namespace

void printConnectedMachines(tessarix::ui::TessarixHandle* handle) {
    // The heading comes first, also when the service fails to hand over the group.
    std::fputs("Connected bots:\n", stdout);
    printGroup(handle->operator->()->connectedPrinters(), "");
}

void printArchetypeMachines(tessarix::ui::TessarixHandle* handle) {
    std::fputs("Archetype bots:\n", stdout);
    printGroup(handle->operator->()->archetypePrinters(), "a");
}

void runAction(tessarix::ui::TessarixHandle* handle, tessarix::WidgetFactory* factory,
               tessarix::Printer* printer, const option::Parser& parse, int action,
               const RunConditions& conditions) {
    // Every action but the list may open a window; only such a run loads the icon's SVG engine.
    if (action != tessarix::ListAction) tessarix::icon::setWindowIcon();
    switch (action) {
    case tessarix::ControlPanelAction:
        prepareWindow(conditions.display);
        factory->showControlPanel(nullptr);
        break;
    case tessarix::ListAction:
        printConnectedMachines(handle);
        printArchetypeMachines(handle);
        tessarix::startup::exitAfterOutput(conditions.serviceFailed ? 2 : 0);
    case tessarix::DirectControlsAction:
        prepareWindow(conditions.display);
        factory->showDirectControls(printer, nullptr);
        break;
    case tessarix::PrintAction: {
        if (parse.nonOptionCount < 1) {
            std::fputs("'--print' action requires path of file name to print\n", stderr);
            std::exit(3);
        }
        prepareWindow(conditions.display);
        const QString path = decodeLocal8Bit(parse.nonOptions[0]);
        factory->showMakeThingDialog(path, tessarix::SlicerConfiguration::Extruder(1),
                                     sharedSettings(), printer, QString(), true, nullptr);
        break;
    }
    case tessarix::MakeGCodeAction: {
        if (parse.nonOptionCount != 1) {
            std::fputs("'--make-gcode' action requires path of GCode file to make\n", stderr);
            std::exit(3);
        }
        prepareWindow(conditions.display);
        const QString path = QString::fromUtf8(parse.nonOptions[0]);
        factory->showMakeGCodeDialog(path, sharedSettings(), printer, QString(), true, nullptr);
        break;
    }
    case tessarix::UploadFirmwareAction:
        prepareWindow(conditions.display);
        factory->showFirmwareUploadDialog(printer, nullptr);
        break;
    case tessarix::OnboardPreferencesAction:
        prepareWindow(conditions.display);
        factory->showOnboardPreferences(printer, nullptr);
        break;
    default:
        break;
    }
}

bool tessarix::connectToTessarix(ui::TessarixHandle* handle, const QString& address) {
    // Said once, before the first wait; the client then waits its defaults.
    std::string timeoutProblem;
    timeouts::fromEnvironment(&timeoutProblem);
    if (!timeoutProblem.empty()) std::fprintf(stderr, "%s\n", timeoutProblem.c_str());
    try {
        std::unique_ptr<Address> owned;
        // A present but empty text is the user's choice too: only a null one means the default.
        if (address.isNull())
            owned = Address::defaultAddress();
        else
            owned = Address::parse(address.toStdString());
        handle->operator->()->connectTo(owned.get());
        owned.reset();
        return true;
    } catch (const std::exception& error) {
        LAUNCHER_LOG(Error) << error.what() << std::endl;
        std::fprintf(stderr, "Exception: %s\n", visible(error.what()).c_str());
    } catch (...) {
        LAUNCHER_LOG(Error) << "Invalid exception type" << std::endl;
        std::fputs("Unknown exception type in connectToTessarix\n", stderr);
    }
    return false;
}

namespace {

// Without the service's printers no printer could be chosen: the windows choose the one the
// command line asks for (or the first connected one) once the service answers.
void wantMachineLater(tessarix::ui::TessarixHandle* handle, const option::Occurrence& machine) {
    tessarix::TessarixQt::WantedMachine wanted;
    if (machine.spec != nullptr) {
        const MachineArgument parsed = parseMachineArgument(machine.arg);
        wanted = {parsed.archetype, parsed.index};
    }
    handle->operator->()->wantMachine(wanted);
}

}  // namespace

void tessarix::parseArguments(ui::TessarixHandle* handle, WidgetFactory* factory, int count,
                              char** vector, startup::Display display) {
    option::Spec table[optionTableRows];
    fillOptionTable(table, {checkNoArgument, checkRequiredArgument, checkLogLevel,
                            checkMachineArgument});

    if (count > 0) --count;
    if (count > 0) ++vector;

    option::Stats stats;
    stats.measure(false, table, count, vector, 0, false);
    std::vector<option::Occurrence> options(stats.optionsMax);
    std::vector<option::Occurrence> buffer(stats.bufferMax);
    option::Parser parse;
    parse.collect(false, table, count, vector, options.data(), buffer.data(), 0, false, -1);
    // The checks have said what was wrong.
    if (parse.failed) std::exit(1);

    if (options[HelpOption].isPresent() && options[HelpOption].spec->type == VersionHelp) {
        std::fputs("tessarix-ui " TESSARIX_VERSION "\n", stdout);
        startup::exitAfterOutput(0);
    }
    if (options[HelpOption].isPresent()) {
        option::PrintUsageImplementation::CStreamWriter writer(stdout);
        option::writeUsage(writer, table, 80, 50, 75);
        writer.flush();
        startup::exitAfterOutput(0);
    }

    const option::Occurrence& logLevel = options[LogLevelOption];
    if (logLevel.isPresent() && logLevel.arg != nullptr) {
        if (std::strcmp(logLevel.arg, "error") == 0)
            Log::setGlobalLogThreshold(Log::Error);
        else if (std::strcmp(logLevel.arg, "info") == 0)
            Log::setGlobalLogThreshold(Log::Info);
        else if (std::strcmp(logLevel.arg, "spam") == 0)
            Log::setGlobalLogThreshold(Log::Spam);
    }

    QString address;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains("TESSARIX_SOCKET")) {
        address = environment.value("TESSARIX_SOCKET");
        // Set but empty is still a text of the user's: it must not fall back to the default.
        if (address.isNull()) address = QLatin1String("");
    }
    if (options[SocketOption].isPresent()) address = QString::fromUtf8(options[SocketOption].arg);

    const bool connected = connectToTessarix(handle, address);

    const int action = options[ActionOption].isPresent() ? options[ActionOption].spec->type
                                                         : ControlPanelAction;
    const MachineChoice choice = selectMachine(handle, options.data());
    if (!connected || choice.serviceFailed) wantMachineLater(handle, options[MachineOption]);
    runAction(handle, factory, choice.printer, parse, action,
              RunConditions{display, !connected || choice.serviceFailed});
}

int main(int argc, char** argv) {
    tessarix::startup::occupyClosedStandardDescriptors();
    tessarix::startup::ignoreBrokenPipes();
    const tessarix::startup::Display display = tessarix::startup::prepareDisplay(argc, argv);
    tessarix::startup::keepQt5ScalingDefaults();
    tessarix::startup::drawIconsAtScreenScale();
    graphics::preferRasterWindows();
    QApplication application(argc, argv);
    // Any failure that reaches this level is reported with status 2: a calling script must not
    // mistake it for a normal run.
    int result = 2;
    try {
        tessarix::Tessarix::initialize();
        QSettings* settings = sharedSettings();
        tessarix::ui::TessarixHandle handle(settings);
        tessarix::WidgetFactory factory(*handle);

        QDir home = QDir::home();
        home.cd("My Things");
        QDir logDirectory = home;
        logDirectory.cd("Logs");
        const QString logPath = logDirectory.filePath("tessarix-ui.log");
        const QByteArray logPathBytes = encodeLocal8Bit(logPath);
        // Without a home, Qt's home directory is the root directory: a log there would be a file
        // of the whole machine's (and written as root, one in /).
        if (qEnvironmentVariableIsEmpty("HOME")) {
            std::fputs("No home directory (HOME is not set): no on-disk log\n", stderr);
        } else {
            // A log that cannot be opened costs the log, not the run.
            try {
                const std::string path = logPathBytes.toStdString();
                tessarix::Log* log = tessarix::createOnDiskLog(path);
                tessarix::Log::setGlobalLog(log, tessarix::Log::Flush(0));
                LAUNCHER_LOG(Info) << "On-disk log initialized in " << path << std::endl;
            } catch (const std::runtime_error& error) {
                std::fprintf(stderr, "Failed to open file for logging:\tpath: %s\t%s\n",
                             logPathBytes.constData(), error.what());
            }
        }

        QDir profileDirectory = home;
        profileDirectory.cd("Profiles");
        tessarix::setGlobalProfileDirectory(profileDirectory);

        tessarix::parseArguments(&handle, &factory, argc, argv, display);
        result = application.exec();
    } catch (const JsonRpcException& error) {
        LAUNCHER_LOG(Error) << error.message() << ", " << error.data().toStyledString()
                            << std::endl;
        result = 2;
    } catch (const std::exception& error) {
        LAUNCHER_LOG(Error) << error.what() << std::endl;
        std::fprintf(stderr, "Exception: %s\n", visible(error.what()).c_str());
        result = 2;
    } catch (...) {
        LAUNCHER_LOG(Error) << "Invalid exception type" << std::endl;
        std::fputs("Unknown exception type\n", stderr);
        result = 2;
    }
    return result;
}
