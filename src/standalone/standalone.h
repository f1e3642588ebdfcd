// The launcher's operations, for the entry point and for tests of the whole process.
#pragma once

#include "option/option.h"
#include "standalone/optiontable.h"

#include <QList>
#include <QString>

class QSettings;

namespace tessarix {
class Printer;
class WidgetFactory;
namespace ui {
class TessarixHandle;
}

// Handles the whole command line; ends the process itself after the help, the list, a refused
// option or a make action without its file.
void parseArguments(ui::TessarixHandle* handle, WidgetFactory* factory, int count, char** vector);
// Never fails outward: failures are logged and reported on the standard error stream.
void connectToTessarix(ui::TessarixHandle* handle, const QString& address);
// The service's printers whose canPrint() equals wanted, in the service's order; empty when the
// service fails with a std::exception.
QList<Printer*> filteredMachines(ui::TessarixHandle* handle, const bool wanted);

}  // namespace tessarix

// The one settings store of the process, handed to both libraries; null (and said so once on the
// standard error stream) when its file must not be written (settingsfile.h).
QSettings* sharedSettings();

option::ArgVerdict checkNoArgument(const option::Occurrence& occurrence, bool report);
option::ArgVerdict checkRequiredArgument(const option::Occurrence& occurrence, bool report);
option::ArgVerdict checkLogLevel(const option::Occurrence& occurrence, bool report);
option::ArgVerdict checkMachineArgument(const option::Occurrence& occurrence, bool report);

// Parses a machine argument [a]<n>: null when valid, else what is wrong with it.
const char* parseMachineArgument(const char* text, bool* archetype, int* index);
tessarix::Printer* selectMachine(tessarix::ui::TessarixHandle* handle,
                                 const option::Occurrence* options);
void printConnectedMachines(tessarix::ui::TessarixHandle* handle);
void printArchetypeMachines(tessarix::ui::TessarixHandle* handle);
void runAction(tessarix::ui::TessarixHandle* handle, tessarix::WidgetFactory* factory,
               tessarix::Printer* printer, const option::Parser& parse, int action);
