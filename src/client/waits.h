// How long the client waits for the print service, and what TESSARIX_TIMEOUT_MS may change.
// Header-only so that the launcher, which is also linked without our client library, reads the
// variable by the same rule.
#pragma once

#include "client/visibletext.h"

#include <cstdlib>
#include <string>

namespace tessarix::timeouts {

constexpr int connectMs = 3000;
constexpr int requestMs = 10000;
// The longest wait TESSARIX_TIMEOUT_MS may set: ten minutes. A service slower than that is not
// one to wait for.
constexpr int maxMs = 600000;

struct Waits {
    int connectMs = timeouts::connectMs;
    int requestMs = timeouts::requestMs;
};

// The waits: TESSARIX_TIMEOUT_MS for both when it is a plain decimal number from 1 to maxMs
// (digits only), the defaults when it is unset or empty. Any other value gives the defaults, and
// *problem (when given) the one line that says so; it is cleared otherwise. Only the caller at the
// top prints it, once.
inline Waits fromEnvironment(std::string* problem = nullptr) {
    if (problem != nullptr) problem->clear();
    const char* text = std::getenv("TESSARIX_TIMEOUT_MS");
    if (text == nullptr || *text == '\0') return {};
    long value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && value <= maxMs; ++p) value = value * 10 + (*p - '0');
    if (*p == '\0' && value >= 1 && value <= maxMs) return {static_cast<int>(value), static_cast<int>(value)};
    if (problem != nullptr)
        *problem = "TESSARIX_TIMEOUT_MS: '" + text::visible(text) +
                   "' is not a number of milliseconds from 1 to " + std::to_string(maxMs) +
                   "; the defaults are used (" + std::to_string(connectMs) + " ms to connect, " +
                   std::to_string(requestMs) + " ms for each request)";
    return {};
}

}  // namespace tessarix::timeouts
