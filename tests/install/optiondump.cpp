// Prints the launcher's options from its own table, one option name per line (-h, --help, ...),
// so that the checks of the manual page and of the shell completions compare against the table
// rather than against a copy of it.
#include "standalone/optiontable.h"

#include <cstdio>

namespace {

// Only the names are read; no argument is ever checked.
option::ArgVerdict unused(const option::Occurrence&, bool) { return option::NoArgument; }

}  // namespace

int main() {
    option::Spec rows[tessarix::optionTableRows];
    tessarix::fillOptionTable(rows, {unused, unused, unused, unused});
    for (const option::Spec& row : rows) {
        if (row.shortNames == nullptr || row.longName == nullptr) break;
        for (const char* letter = row.shortNames; *letter != '\0'; ++letter)
            std::printf("-%c\n", *letter);
        if (*row.longName != '\0') std::printf("--%s\n", row.longName);
    }
    return 0;
}
