// The methods that the service client layer itself needs, and the method table's plumbing.
#include "sim/json.h"
#include "sim/simstate.h"

#include <stdexcept>

namespace sim {

void State::setPrinters(Json::Value list) {
    printers.swap(list);
    printerList.reset();
}

Json::Value* State::findPrinter(const std::string& key) {
    for (Json::Value& printer : printers) {
        const Json::Value& k = static_cast<const Json::Value&>(printer)["key"];
        if (k.isString() && k.asString() == key) return &printer;
    }
    return nullptr;
}

Method Method::ready(TextFunction function) {
    Method method;
    method.text_ = std::move(function);
    return method;
}

Answer Method::answer(State& state, const Json::Value& params) const {
    if (text_) return Answer{Json::Value(), text_(state, params)};
    return Answer{value_(state, params), nullptr};
}

Json::Value Method::operator()(State& state, const Json::Value& params) const {
    Answer answer = this->answer(state, params);
    if (!answer.text) return std::move(answer.value);
    Json::Value value;
    std::string error;
    if (!json::parse(*answer.text, value, error)) throw std::logic_error("a method's ready answer is not JSON: " + error);
    return value;
}

namespace {

// A JSON string for text, which is valid UTF-8 (the printers file is checked): only the quote,
// the backslash and control characters need escapes.
void appendQuoted(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

ResultText buildPrinterList(const State& state) {
    // Only what the client reads: the per-printer state of the dialogs stays out of the list, so
    // that its size depends on the number of printers alone. Written directly: building a
    // JsonCpp value of 100,000 printers and writing it took most of a second.
    auto text = std::make_shared<std::string>("[");
    text->reserve(state.printers.size() * 96);
    for (const Json::Value& printer : state.printers) {
        if (text->size() > 1) *text += ',';
        *text += printer["canPrint"].asBool() ? "{\"canPrint\":true,\"displayName\":" : "{\"canPrint\":false,\"displayName\":";
        appendQuoted(*text, printer["displayName"].asString());
        *text += ",\"key\":";
        appendQuoted(*text, printer["key"].asString());
        *text += '}';
    }
    *text += ']';
    if (!json::isUtf8(*text)) throw std::runtime_error("the printer list is not valid UTF-8");
    return text;
}

}  // namespace

void addPrinterMethods(MethodTable& table) {
    table["printers.list"] = Method::ready([](State& state, const Json::Value&) {
        if (!state.printerList) state.printerList = buildPrinterList(state);
        return state.printerList;
    });
    // For tests: everything the service holds.
    table["sim.state"] = [](State& state, const Json::Value&) {
        Json::Value all(Json::objectValue);
        all["printers"] = state.printers;
        all["jobs"] = state.jobs;
        return all;
    };
}

}  // namespace sim
