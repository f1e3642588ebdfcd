// The stand-in print service's state and its table of JSON-RPC methods.
#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace sim {

// Thrown by a method to answer with a JSON-RPC error.
struct RpcError {
    int code;
    std::string message;
    Json::Value data;
};

// The JSON text of a result that is kept ready between calls.
using ResultText = std::shared_ptr<const std::string>;

// The jobs kept: the newest ones; ids go on counting past the ones dropped.
constexpr Json::ArrayIndex maxJobs = 100;

struct State {
    // Printer objects as in the --printers file: "key", "displayName", "canPrint", plus whatever
    // per-printer state the dialog methods keep (position, firmware, onboard, ...). Methods change
    // that state but never a printer's key, name or kind, nor the set of printers.
    Json::Value printers{Json::arrayValue};
    // Jobs submitted through the make dialogs, oldest first, at most maxJobs.
    Json::Value jobs{Json::arrayValue};
    Json::Int64 nextJobId = 1;
    // The answer to "printers.list", built on its first call. Large lists cost far more to build
    // and write than to send, and the list does not change while the service runs.
    ResultText printerList;

    // Replaces the printers (and drops the ready list).
    void setPrinters(Json::Value list);
    // The printer object with this key, or null.
    Json::Value* findPrinter(const std::string& key);
};

// What a method answers: a value, or the text of one it keeps ready.
struct Answer {
    Json::Value value;
    ResultText text;
};

class Method {
public:
    using ValueFunction = std::function<Json::Value(State&, const Json::Value&)>;
    using TextFunction = std::function<ResultText(State&, const Json::Value&)>;

    Method() = default;
    // A method that answers a JSON value.
    template <typename F, typename = std::enable_if_t<std::is_convertible_v<
                              std::invoke_result_t<F&, State&, const Json::Value&>, Json::Value>>>
    Method(F function) : value_(std::move(function)) {}
    // A method that answers with JSON text it keeps ready (valid UTF-8, compact).
    static Method ready(TextFunction function);

    Answer answer(State& state, const Json::Value& params) const;
    // The answer as a value, for callers that want one.
    Json::Value operator()(State& state, const Json::Value& params) const;

private:
    ValueFunction value_;
    TextFunction text_;
};

using MethodTable = std::map<std::string, Method>;

// "printers.list" and the other methods that the service client layer itself needs.
void addPrinterMethods(MethodTable& table);
// The methods that the dialogs call (jobs, jogging, firmware, onboard values).
void addDialogMethods(MethodTable& table);
// Checks the per-printer state that the dialog methods keep, for printers that bring it, and
// fills it in for those that lack it. Throws std::runtime_error naming the printer and member
// when a given value cannot be used.
void addDialogState(State& state);

}  // namespace sim
