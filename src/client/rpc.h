// The JSON-RPC wire format: requests out, replies in. No I/O here, so that the parsing can be
// tested and fuzzed on its own.
#pragma once

#include <tessarix/client.h>

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessarix::rpc {

// The largest reply line accepted: 100,000 printers take about 10 MiB.
constexpr std::size_t maxReplyBytes = 64u << 20;
// Deeper nesting than this is refused before any parser sees the text.
constexpr int maxNesting = 32;

// A reply that breaks the protocol. The text says what was wrong, without the address.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One request line, ending in '\n'.
std::string encodeRequest(std::int64_t id, const std::string& method, const Json::Value& params);

// Checks what both parsers rely on: valid UTF-8, no raw control characters in strings, no
// comments, and nesting within maxNesting. Returns an empty
// text when the line is fine, else what was wrong.
std::string checkLine(const char* data, std::size_t size);

// The result of the reply to request id (the line without its '\n'). Throws JsonRpcException for
// an error reply and ProtocolError for anything malformed.
Json::Value decodeReply(const char* data, std::size_t size, std::int64_t id);

// The printers of a "printers.list" reply, in the order of Printer's less-than. Same errors as
// decodeReply. The usual shape of the reply is read straight into the printers; any other goes
// through decodePrinterListWithQt, with the same result.
std::vector<Printer> decodePrinterList(const char* data, std::size_t size, std::int64_t id);

// The same with Qt's parser, which is faster than JsonCpp's on long lists; unlike the strict path
// it lets a repeated member name pass (the last one counts) and an id written as 1.0.
std::vector<Printer> decodePrinterListWithQt(const char* data, std::size_t size, std::int64_t id);

// The same through decodeReply, kept for comparison in the benchmark.
std::vector<Printer> decodePrinterListWithJsonCpp(const char* data, std::size_t size,
                                                  std::int64_t id);

}  // namespace tessarix::rpc
