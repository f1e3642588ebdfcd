// The stand-in print service's state and its table of JSON-RPC methods.
#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <string>

namespace sim {

// Thrown by a method to answer with a JSON-RPC error.
struct RpcError {
    int code;
    std::string message;
    Json::Value data;
};

struct State {
    // Printer objects as in the --printers file: "key", "displayName", "canPrint", plus whatever
    // per-printer state the dialog methods keep (position, firmware, onboard values, ...).
    Json::Value printers{Json::arrayValue};
    // Jobs submitted through the make dialogs, oldest first.
    Json::Value jobs{Json::arrayValue};

    // The printer object with this key, or null.
    Json::Value* findPrinter(const std::string& key);
};

using Method = std::function<Json::Value(State& state, const Json::Value& params)>;
using MethodTable = std::map<std::string, Method>;

// "printers.list" and the other methods that the service client layer itself needs.
void addPrinterMethods(MethodTable& table);
// The methods that the dialogs call (jobs, jogging, firmware, onboard values).
void addDialogMethods(MethodTable& table);
// Fills in the per-printer state that the dialog methods keep, for printers that lack it.
void addDialogState(State& state);

}  // namespace sim
