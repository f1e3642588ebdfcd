// The methods that the service client layer itself needs.
#include "sim/simstate.h"

namespace sim {

Json::Value* State::findPrinter(const std::string& key) {
    for (Json::Value& printer : printers) {
        const Json::Value& k = static_cast<const Json::Value&>(printer)["key"];
        if (k.isString() && k.asString() == key) return &printer;
    }
    return nullptr;
}

void addPrinterMethods(MethodTable& table) {
    // Only what the client reads: the per-printer state of the dialogs stays out of the list, so
    // that its size depends on the number of printers alone.
    table["printers.list"] = [](State& state, const Json::Value&) {
        Json::Value list(Json::arrayValue);
        list.resize(state.printers.size());
        Json::ArrayIndex i = 0;
        for (const Json::Value& printer : state.printers) {
            Json::Value& entry = list[i++];
            entry["key"] = printer["key"];
            entry["displayName"] = printer["displayName"];
            entry["canPrint"] = printer["canPrint"];
        }
        return list;
    };
    // For tests: everything the service holds.
    table["sim.state"] = [](State& state, const Json::Value&) {
        Json::Value all(Json::objectValue);
        all["printers"] = state.printers;
        all["jobs"] = state.jobs;
        return all;
    };
}

}  // namespace sim
