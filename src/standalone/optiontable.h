// The launcher's option table: its indices, its actions and its rows with their help texts.
#pragma once

#include "option/option.h"

namespace tessarix {

enum OptionIndex {
    UnknownOption = 0,
    HelpOption = 1,
    LogLevelOption = 2,
    SocketOption = 3,
    MachineOption = 4,
    ActionOption = 5,
};

// The rows under HelpOption: the help and the version share its slot, so whichever of them comes
// first on the command line answers, as for every other option.
enum HelpType {
    UsageHelp = 0,
    VersionHelp = 1,
};

enum ActionType {
    ControlPanelAction = 0,
    ListAction = 1,
    DirectControlsAction = 2,
    PrintAction = 3,
    MakeGCodeAction = 4,
    UploadFirmwareAction = 5,
    OnboardPreferencesAction = 6,
};

// The argument checks that the rows name.
struct OptionChecks {
    option::ArgCheck noArgument;
    option::ArgCheck requiredArgument;
    option::ArgCheck logLevel;
    option::ArgCheck machineArgument;
};

constexpr int optionTableRows = 16;

// Fills the 16 rows (the last one the terminator). The row order is the order of the help output
// and of the parser's search; rows without names carry text for the usage printer, and the first
// of them also takes every unrecognised option. --version has no help text and comes last, so the
// usage printer, which ends a table at a row without text, leaves the help as it is.
inline void fillOptionTable(option::Spec (&rows)[optionTableRows], const OptionChecks& checks) {
    const option::ArgCheck none = checks.noArgument;
    const option::Spec table[optionTableRows] = {
        {UnknownOption, 0, "", "", none,
         "Usage: tessarix-ui [-s <socket>] --list\n"
         "       tessarix-ui [-s <socket>] [-m <machine>]\n"
         "       tessarix-ui [-s <socket>] [-m <machine>] --control-panel\n"
         "       tessarix-ui [-s <socket>] [-m <machine>] --print <filename>\n"
         "       tessarix-ui [-s <socket>] [-m <machine>] --make-gcode <filename>\n"
         "       tessarix-ui [-s <socket>] [-m <machine>] --machine-settings\n"
         "       tessarix-ui [-s <socket>] [-m <machine>] --upload-firmware\n"
         "       tessarix-ui [-s <socket>] [-m <machine>] --onboard-preferences\n"
         "\n"
         "options:"},
        {HelpOption, 0, "h", "help", none, "  -h, --help \tPrint usage and exit."},
        {LogLevelOption, 0, "", "log-level", checks.logLevel,
         "  --log-level={error|info|spam} \tSet the amount of logging\n"},
        {SocketOption, 0, "s", "socket", checks.requiredArgument,
         "  -s, --socket <socket>\tPath to Tessarix's socket, e.g.\n"
         "                       \t-s unix:/path/to/tessarix/socket\n"
         "                       \t-s tcp:tcp-tessarix-address"},
        {MachineOption, 0, "m", "machine", checks.machineArgument,
         "  -m, --machine <machine> \tMachine index as given by --list, e.g.\n"
         "                          \t-m 0 (first connected printer)\n"
         "                          \t-m a0 (first archetype printer)"},
        {UnknownOption, 0, "", "", none, "actions:"},
        {ActionOption, ListAction, "l", "list", none,
         "  -l, --list \tPrint list of connected and archetype machines"},
        {ActionOption, ControlPanelAction, "", "control-panel", none,
         "  --control-panel \tDisplay control panel (default action)"},
        {ActionOption, PrintAction, "p", "print", none,
         "  -p, --print \tDisplay a dialog for making an object"},
        {ActionOption, MakeGCodeAction, "", "make-gcode", none,
         "  --make-gcode \tDisplay a dialog for making from GCode"},
        {ActionOption, DirectControlsAction, "", "direct-controls", none,
         "  --direct-controls \tJog controls"},
        {ActionOption, UploadFirmwareAction, "", "upload-firmware", none,
         "  --upload-firmware \tDisplay a dialog for uploading firmware"},
        {ActionOption, OnboardPreferencesAction, "", "onboard-preferences", none,
         "  --onboard-preferences \tDisplay a dialog for setting EEPROM values"},
        {UnknownOption, 0, "", "", none,
         "\n"
         "Environmental variables:\n"
         "  TESSARIX_SOCKET Path to tessarix socket, e.g.\n"
         "                  unix:/path/to/tessarixd.socket\n"
         "                  tcp:printhost.example.com:8080"},
        {HelpOption, VersionHelp, "", "version", none, nullptr},
        {0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    for (int i = 0; i < optionTableRows; ++i) rows[i] = table[i];
}

}  // namespace tessarix
