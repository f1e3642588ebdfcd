// The script that a test gives the double (TESSARIX_DOUBLE_SCRIPT, a JSON file) and the trace that
// the double writes back (TESSARIX_DOUBLE_TRACE, one JSON object per line).
//
// Script: {
//   "printers": [{"key": "k", "displayName": "Name", "canPrint": true}, ...],  // printers() order
//   "throw": {"<call>": {"type": "runtime_error", "what": "text"}
//                     | {"type": "jsonrpc", "code": -32000, "message": "text", "data": {...}}
//                     | {"type": "logic_error", "what": "text"}  // a std::exception, no runtime_error
//                     | {"type": "other"}},                       // not a std::exception
//   "exec": 7,           // what the event loop returns once a window was shown
//   "localeCodec": "ISO-8859-1",  // the codec Qt takes for the local 8-bit encoding
//   "settings": {"read": ["group/key", ...],          // traced as settingsRead {"values": {...}}
//                "write": {"group/key": "text", ...}}  // then written into the store and synced
// }
// Calls that can throw: initialize, handle, factory, createOnDiskLog, setGlobalLog,
// setGlobalProfileDirectory, defaultAddress, parse, connectTo, printers, canPrint,
// connectedPrinters, archetypePrinters and the six show calls.
#pragma once

#include <json/value.h>

#include <string>

namespace double_script {

const Json::Value& script();
// Appends one event ({"call": call, ...fields}) to the trace, at once.
void trace(const std::string& call, Json::Value fields = Json::Value(Json::objectValue));
// Throws what the script asks of this call, if anything.
void maybeThrow(const std::string& call);

}  // namespace double_script
