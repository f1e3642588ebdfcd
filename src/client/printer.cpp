/*
 * Holds a printer's identity and state as plain values, which the reply decoders in rpc.cpp fill,
 * sort and check for repeated keys through the comparisons defined here.
 */
#include <tessarix/client.h>

#include <tuple>
#include <utility>

namespace tessarix {

MachineName::MachineName() = default;
// Takes an empty name too; the reply decoders refuse an empty key before they get here.
MachineName::MachineName(std::string name) : name_(std::move(name)) {}
const std::string& MachineName::name() const { return name_; }
bool MachineName::operator<(const MachineName& other) const { return name_ < other.name_; }
bool MachineName::operator==(const MachineName& other) const { return name_ == other.name_; }

Printer::Printer(MachineName key, std::string displayName, bool canPrint)
    : key_(std::move(key)), displayName_(std::move(displayName)), canPrint_(canPrint) {}
Printer::~Printer() = default;
Printer::Printer(const Printer&) = default;
Printer& Printer::operator=(const Printer&) = default;

bool Printer::canPrint() const { return canPrint_; }
const std::string& Printer::displayName() const { return displayName_; }
const MachineName& Printer::key() const { return key_; }

// The key decides and the display name only breaks ties, so equal keys are neighbours after
// sorting, as sortAndCheckKeys needs; canPrint takes no part.
bool Printer::operator<(const Printer& other) const {
    return std::tie(key_.name(), displayName_) < std::tie(other.key_.name(), other.displayName_);
}

}  // namespace tessarix
