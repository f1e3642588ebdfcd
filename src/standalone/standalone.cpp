// The launcher: start-up and shutdown, the command line, the connection to the print service, the
// choice of printer and the one action of the run.
#include "standalone/standalone.h"
#include "standalone/graphicsdefault.h"
#include "standalone/settingsfile.h"

#include "client/visibletext.h"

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

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const sourceFile = "src/standalone/standalone";

using tessarix::text::visible;

std::int64_t currentTime() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Set when the service could not be reached or its printers could not be read: the lists printed
// then are not the service's answer, and a script must be able to tell them from an empty one.
bool serviceFailed = false;

// Set when the application was started on the offscreen platform because no display was there:
// the help and the lists still work, but a window would be shown to nobody.
bool noDisplay = false;

}  // namespace

// Starts one log record at the statement's own function and line; the caller writes the text
// and ends it with std::endl.
#define LAUNCHER_LOG(severity)                                                        \
    tessarix::Log::appendToGlobalLog(tessarix::Log::Metadata(                         \
        tessarix::Log::severity, sourceFile, __PRETTY_FUNCTION__, __LINE__, currentTime()))

namespace {

// Qt aborts when it cannot reach a display, before the command line is even read. People run
// --help and --list over SSH and from scripts, so without a display and without a platform of the
// user's choice the application starts on the offscreen platform.
bool startOffscreenWithoutDisplay(int count, char** vector) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return false;
    for (int i = 1; i < count && vector[i]; ++i) {
        if (std::strcmp(vector[i], "-platform") == 0 || std::strcmp(vector[i], "--platform") == 0)
            return false;
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

// The local 8-bit encoding is the codec the process holds for the locale: UTF-8 unless something in
// the process chose another. Qt 6's own conversions ignore that choice, so both versions ask the
// codec directly.
QString decodeLocal8Bit(const char* text) {
    return QTextCodec::codecForLocale()->toUnicode(text);
}

QByteArray encodeLocal8Bit(const QString& text) {
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

// Qt 5 scales the windows for the screen's DPI only when the user asks for it, and rounds the
// factor; Qt 6 always scales and keeps fractions. Both builds keep Qt 5's defaults, and the user's
// own settings (the same variables on both, Qt 5's older QT_AUTO_SCREEN_SCALE_FACTOR included)
// still decide.
void keepQt5ScalingDefaults() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
        const bool asked = qEnvironmentVariableIntValue("QT_AUTO_SCREEN_SCALE_FACTOR") != 0;
        qputenv("QT_ENABLE_HIGHDPI_SCALING", asked ? "1" : "0");
    }
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR_ROUNDING_POLICY"))
        qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
#endif
}

void requireDisplay() {
    if (!noDisplay) return;
    std::fputs("No display is available to show the window: set DISPLAY or WAYLAND_DISPLAY, or "
               "choose a platform with -platform\n",
               stderr);
    std::exit(2);
}

// The help and the lists are the whole result of their run: a standard output that could not
// take them must not end in success. Ends with status when it could.
[[noreturn]] void exitAfterOutput(int status) {
    // The standard output stream shares the C stream's buffer, so its flush may already be the
    // one that fails: errno is read after both.
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout.good();
    const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (streamFailed || flushFailed) {
        const int error = errno;
        std::fprintf(stderr, "Cannot write to the standard output: %s\n",
                     error ? std::strerror(error) : "write error");
        std::exit(2);
    }
    std::exit(status);
}

// Standard descriptors that the caller closed would be taken by the first descriptors the process
// opens (Qt's event descriptor, the log, the service connection), and the help, a list or a
// message would be written there. /dev/null opened for reading stands in for each: nothing to
// read, and writing fails as on a closed descriptor, so the output check still reports it.
void occupyClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is fd itself: the ones below it are open by now.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool isAbsent(const char* argument) { return argument == nullptr || *argument == '\0'; }

// Whether a machine argument is well formed but its number does not fit an int.
bool isOutOfRangeNumber(const char* text) {
    QString number = decodeLocal8Bit(text).trimmed();
    if (number.startsWith(QLatin1String("a"))) number = number.mid(1);
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    bool converted = false;
    number = number.trimmed();
    number.toInt(&converted, 10);
    return !converted && digits.match(number).hasMatch();
}

option::ArgVerdict refuseMissingArgument(const option::Occurrence& occurrence, bool report) {
    if (report) std::fprintf(stderr, "option '%s' requires argument\n", occurrence.spec->longName);
    return option::Rejected;
}

}  // namespace

QSettings* sharedSettings() {
    static QSettings* store = nullptr;
    static bool refused = false;
    if (store == nullptr && !refused) {
        store = new QSettings(QSettings::IniFormat, QSettings::UserScope, "Vandrel", "Lumiform");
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
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        // Qt 6 reads and writes INI files as UTF-8 only; Qt 5 is told the same, so that both builds
        // write the same bytes and each reads what the other wrote.
        store->setIniCodec("UTF-8");
#endif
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
    bool archetype = false;
    int index = 0;
    if (const char* message = parseMachineArgument(occurrence.arg, &archetype, &index)) {
        if (report) {
            std::fprintf(stderr, "Invalid machine argument: %s\n", message);
            // The message above calls any number that does not fit a format error; the log can
            // say what it was.
            if (isOutOfRangeNumber(occurrence.arg))
                LAUNCHER_LOG(Error) << "Invalid machine argument '" << occurrence.arg
                                    << "': the number is out of range" << std::endl;
        }
        return option::Rejected;
    }
    return option::Accepted;
}

const char* parseMachineArgument(const char* text, bool* archetype, int* index) {
    const QString trimmed = decodeLocal8Bit(text).trimmed();
    *archetype = trimmed.startsWith(QLatin1String("a"), Qt::CaseSensitive);
    QString number = *archetype ? trimmed.mid(1) : trimmed;
    // Qt 5 reads U+2212 MINUS SIGN as a minus in integers, Qt 6 does not; both read it as Qt 5 did.
    number.replace(QChar(0x2212), QLatin1Char('-'));
    bool converted = false;
    *index = number.toInt(&converted, 10);
    if (!converted) return "format must be [a]<n>, where <n> is an integer";
    if (*index < 0) return "must be positive";
    return nullptr;
}

QList<tessarix::Printer*> tessarix::filteredMachines(ui::TessarixHandle* handle,
                                                     const bool wanted) {
    try {
        QList<Printer*> group;
        const std::list<Printer*> printers = handle->operator->()->printers();
        for (Printer* printer : printers) {
            if (printer->canPrint() == wanted) group.append(printer);
        }
        return group;
    } catch (const std::exception& error) {
        serviceFailed = true;
        LAUNCHER_LOG(Error) << error.what() << std::endl;
        return QList<Printer*>();
    }
}

tessarix::Printer* selectMachine(tessarix::ui::TessarixHandle* handle,
                                 const option::Occurrence* options) {
    const option::Occurrence& machine = options[tessarix::MachineOption];
    if (machine.spec == nullptr) {
        const QList<tessarix::Printer*> connected = tessarix::filteredMachines(handle, true);
        return connected.isEmpty() ? nullptr : connected.first();
    }
    bool archetype = false;
    int index = 0;
    // The argument check has accepted the text already.
    parseMachineArgument(machine.arg, &archetype, &index);
    const QList<tessarix::Printer*> group = tessarix::filteredMachines(handle, !archetype);
    if (index >= 0 && index < group.size()) return group.at(index);
    std::fprintf(stderr, "Invalid machine '%s' specified\n", machine.arg);
    return nullptr;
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
               tessarix::Printer* printer, const option::Parser& parse, int action) {
    switch (action) {
    case tessarix::ControlPanelAction:
        requireDisplay();
        factory->showControlPanel(nullptr);
        break;
    case tessarix::ListAction:
        printConnectedMachines(handle);
        printArchetypeMachines(handle);
        exitAfterOutput(serviceFailed ? 2 : 0);
    case tessarix::DirectControlsAction:
        requireDisplay();
        factory->showDirectControls(printer, nullptr);
        break;
    case tessarix::PrintAction: {
        if (parse.nonOptionCount < 1) {
            std::fputs("'--print' action requires path of file name to print\n", stderr);
            std::exit(3);
        }
        requireDisplay();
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
        requireDisplay();
        const QString path = QString::fromUtf8(parse.nonOptions[0]);
        factory->showMakeGCodeDialog(path, sharedSettings(), printer, QString(), true, nullptr);
        break;
    }
    case tessarix::UploadFirmwareAction:
        requireDisplay();
        factory->showFirmwareUploadDialog(printer, nullptr);
        break;
    case tessarix::OnboardPreferencesAction:
        requireDisplay();
        factory->showOnboardPreferences(printer, nullptr);
        break;
    default:
        break;
    }
}

void tessarix::connectToTessarix(ui::TessarixHandle* handle, const QString& address) {
    try {
        std::unique_ptr<Address> owned;
        // A present but empty text is the user's choice too: only a null one means the default.
        if (address.isNull())
            owned = Address::defaultAddress();
        else
            owned = Address::parse(address.toStdString());
        handle->operator->()->connectTo(owned.get());
        owned.reset();
    } catch (const std::exception& error) {
        serviceFailed = true;
        LAUNCHER_LOG(Error) << error.what() << std::endl;
        std::fprintf(stderr, "Exception: %s\n", visible(error.what()).c_str());
    } catch (...) {
        serviceFailed = true;
        LAUNCHER_LOG(Error) << "Invalid exception type" << std::endl;
        std::fputs("Unknown exception type in connectToTessarix\n", stderr);
    }
}

void tessarix::parseArguments(ui::TessarixHandle* handle, WidgetFactory* factory, int count,
                              char** vector) {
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

    if (options[HelpOption].isPresent()) {
        option::PrintUsageImplementation::CStreamWriter writer(stdout);
        option::writeUsage(writer, table, 80, 50, 75);
        writer.flush();
        exitAfterOutput(0);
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

    connectToTessarix(handle, address);

    const int action = options[ActionOption].isPresent() ? options[ActionOption].spec->type
                                                         : ControlPanelAction;
    Printer* printer = selectMachine(handle, options.data());
    runAction(handle, factory, printer, parse, action);
}

int main(int argc, char** argv) {
    occupyClosedStandardDescriptors();
    noDisplay = startOffscreenWithoutDisplay(argc, argv);
    keepQt5ScalingDefaults();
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

        tessarix::parseArguments(&handle, &factory, argc, argv);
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
