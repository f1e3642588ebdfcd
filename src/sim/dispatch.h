// Turns one request line into one reply line, through the method table. The only place where
// the stand-in service decides what a request means.
#pragma once

#include "sim/simstate.h"

#include <optional>
#include <string>

namespace sim {

// JSON-RPC's own error codes.
enum ErrorCode {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
};

// The reply to one request line (without its '\n'), or nothing for a notification.
std::optional<std::string> handleRequest(State& state, const MethodTable& table,
                                         const std::string& line);

// A reply that answers the request in line with an error instead, whatever the method would do
// (used by the fault mode "error"). Nothing for a notification.
std::optional<std::string> errorReply(const std::string& line, int code, const std::string& message,
                                      const Json::Value& data);

// Compact one-line JSON.
std::string writeCompact(const Json::Value& value);

// Reads a printer list as the --printers file holds it; throws std::runtime_error saying what is
// wrong with it.
Json::Value readPrinters(const std::string& text);
// The printers the service offers when given none.
Json::Value samplePrinters();

}  // namespace sim
