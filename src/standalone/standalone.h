// The launcher's operations, for the entry point and for tests of the whole process.
#pragma once

#include "option/option.h"
#include "standalone/optiontable.h"
#include "standalone/startupguards.h"

#include <QList>
#include <QString>

#include <optional>

class QSettings;

namespace tessarix {
class Printer;
class WidgetFactory;
namespace ui {
class TessarixHandle;
}

// Handles the whole command line; ends the process itself after the help, the list, a refused
// option or a make action without its file. display is what start-up found.
void parseArguments(ui::TessarixHandle* handle, WidgetFactory* factory, int count, char** vector,
                    startup::Display display);
// Never fails outward: failures are logged and reported on the standard error stream, and the
// result is false.
bool connectToTessarix(ui::TessarixHandle* handle, const QString& address);
// The service's printers whose canPrint() equals wanted, in the service's order; none (logged)
// when the service fails with a std::exception.
std::optional<QList<Printer*>> filteredMachines(ui::TessarixHandle* handle, const bool wanted);

}  // namespace tessarix

// The one settings store of the process, handed to both libraries; null (and said so once on the
// standard error stream) when its file must not be written (settingsfile.h).
QSettings* sharedSettings();

option::ArgVerdict checkNoArgument(const option::Occurrence& occurrence, bool report);
option::ArgVerdict checkRequiredArgument(const option::Occurrence& occurrence, bool report);
option::ArgVerdict checkLogLevel(const option::Occurrence& occurrence, bool report);
option::ArgVerdict checkMachineArgument(const option::Occurrence& occurrence, bool report);

// A machine argument [a]<n> as read once, for the check and the choice alike.
struct MachineArgument {
    bool archetype = false;
    int index = 0;
    // Null when the argument is valid, else what the user is told is wrong with it.
    const char* problem = nullptr;
    // Only signs and digits, but a number outside int: told as a format error, logged as this.
    bool outOfRange = false;
};
MachineArgument parseMachineArgument(const char* text);

// The printer of the run, and whether the service failed to hand its printers over.
struct MachineChoice {
    tessarix::Printer* printer = nullptr;
    bool serviceFailed = false;
};
MachineChoice selectMachine(tessarix::ui::TessarixHandle* handle, const option::Occurrence* options);
void printConnectedMachines(tessarix::ui::TessarixHandle* handle);
void printArchetypeMachines(tessarix::ui::TessarixHandle* handle);

// What start-up and the contact with the service found, for the action to end by.
struct RunConditions {
    tessarix::startup::Display display = tessarix::startup::Display::Usable;
    // The service could not be reached or its printers could not be read: the lists printed then
    // are not the service's answer, and a script must be able to tell them from an empty one.
    bool serviceFailed = false;
};
void runAction(tessarix::ui::TessarixHandle* handle, tessarix::WidgetFactory* factory,
               tessarix::Printer* printer, const option::Parser& parse, int action,
               const RunConditions& conditions);
