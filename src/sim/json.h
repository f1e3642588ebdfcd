// JSON as the stand-in service reads and writes it. JsonCpp alone, even in its strict mode, lets
// through comments between members, leading zeros, "1.", a lone "-", a byte order mark, raw tabs
// in strings and lone surrogate escapes (which it turns into bytes that are not UTF-8); a
// stand-in that accepts those hides the faults of the clients it tests. So every text is checked
// against the JSON grammar first and only then handed to JsonCpp to build the value.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace sim::json {

// Objects and arrays nested deeper than this are refused before JsonCpp sees the text.
constexpr int maxNesting = 32;

// Empty when text is exactly one JSON value (RFC 8259: valid UTF-8, no comments, no raw control
// characters in strings, no lone surrogate escapes, numbers in their strict form, JSON white
// space around it) nested at most maxNesting deep; else what is wrong and at which byte.
std::string check(std::string_view text);

// check(), then JsonCpp's strict parse (no repeated member names). False with a one-line reason
// (the first fault) when either fails. Offsets of the values into text are kept. A number beyond
// the range of a double (1e400, an integer of 309 digits) is read as 1e308 or -1e308.
bool parse(std::string_view text, Json::Value& value, std::string& error);

// Whether text is valid UTF-8 (shortest forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view text);

// Compact one-line JSON, UTF-8 written as it is.
std::string writeCompact(const Json::Value& value);

}  // namespace sim::json
