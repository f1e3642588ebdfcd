// Turns one request line into one reply line, through the method table. The only place where
// the stand-in service decides what a request means.
#pragma once

#include "sim/json.h"
#include "sim/simstate.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// JSON-RPC's own error codes, and the service's own one for a client it cannot take.
enum ErrorCode {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
    TooManyClients = -32010,
};

// A batch holds at most this many requests.
constexpr std::size_t maxBatch = 100;
// No reply is larger than this (the client reads no more); a larger one becomes an error.
constexpr std::size_t maxReplyBytes = std::size_t(64) << 20;

// The reply to one request line (without its '\n'): to one request, or an array of replies to a
// batch. Nothing for a notification or a batch of them.
std::optional<std::string> handleRequest(State& state, const MethodTable& table, std::string_view line);

// Like handleRequest, but every valid request is answered with this error instead of running
// (used by the fault mode "error").
std::optional<std::string> errorReply(std::string_view line, int code, const std::string& message,
                                      const Json::Value& data);

// An error reply with a null id, for a client that is refused before any request is read.
std::string refusal(int code, const std::string& message, const std::string& detail);

inline std::string writeCompact(const Json::Value& value) { return json::writeCompact(value); }

// Reads a printer list as the --printers file holds it; throws std::runtime_error saying what is
// wrong with it.
Json::Value readPrinters(const std::string& text);
// The printers the service offers when given none.
Json::Value samplePrinters();

}  // namespace sim
