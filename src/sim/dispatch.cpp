#include "sim/dispatch.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

Json::Value envelope(const Json::Value& id) {
    Json::Value reply(Json::objectValue);
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    return reply;
}

std::string error(const Json::Value& id, int code, const std::string& message,
                  const Json::Value& data = Json::Value()) {
    Json::Value reply = envelope(id);
    Json::Value& e = reply["error"];
    e["code"] = code;
    e["message"] = message;
    if (!data.isNull()) e["data"] = data;
    return writeCompact(reply);
}

bool parse(const std::string& text, Json::Value& value, std::string& errors) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
        return false;
    }
}

bool isValidId(const Json::Value& id) { return id.isString() || id.isNumeric() || id.isNull(); }

}  // namespace

std::string writeCompact(const Json::Value& value) {
    static const std::unique_ptr<Json::StreamWriter> writer = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

std::optional<std::string> handleRequest(State& state, const MethodTable& table,
                                         const std::string& line) {
    Json::Value request;
    std::string errors;
    if (!parse(line, request, errors)) return error(Json::Value(), ParseError, "Parse error", errors);
    if (!request.isObject() || !isValidId(request.get("id", Json::Value())))
        return error(Json::Value(), InvalidRequest, "Invalid Request");
    const bool notification = !request.isMember("id");
    const Json::Value id = request["id"];
    const Json::Value& method = request["method"];
    if (request["jsonrpc"] != "2.0" || !method.isString()) {
        if (notification) return std::nullopt;
        return error(id, InvalidRequest, "Invalid Request");
    }
    const Json::Value& params = request["params"];
    if (!params.isNull() && !params.isObject() && !params.isArray()) {
        if (notification) return std::nullopt;
        return error(id, InvalidParams, "Invalid params", "params must be an object or an array");
    }
    const auto found = table.find(method.asString());
    if (found == table.end()) {
        if (notification) return std::nullopt;
        Json::Value data(Json::objectValue);
        data["method"] = method;
        return error(id, MethodNotFound, "Method not found", data);
    }
    try {
        Json::Value result = found->second(state, params);
        if (notification) return std::nullopt;
        Json::Value reply = envelope(id);
        reply["result"].swap(result);
        return writeCompact(reply);
    } catch (const RpcError& e) {
        if (notification) return std::nullopt;
        return error(id, e.code, e.message, e.data);
    } catch (const std::exception& e) {
        if (notification) return std::nullopt;
        return error(id, InternalError, "Internal error", e.what());
    }
}

std::optional<std::string> errorReply(const std::string& line, int code, const std::string& message,
                                      const Json::Value& data) {
    Json::Value request;
    std::string errors;
    if (!parse(line, request, errors)) return error(Json::Value(), ParseError, "Parse error", errors);
    if (!request.isObject() || !request.isMember("id")) return std::nullopt;
    const Json::Value id = isValidId(request["id"]) ? request["id"] : Json::Value();
    return error(id, code, message, data);
}

Json::Value readPrinters(const std::string& text) {
    Json::Value printers;
    std::string errors;
    if (!parse(text, printers, errors)) throw std::runtime_error("not valid JSON: " + errors);
    if (!printers.isArray()) throw std::runtime_error("expected a JSON array of printer objects");
    std::set<std::string> keys;
    for (Json::ArrayIndex i = 0; i < printers.size(); ++i) {
        const Json::Value& p = printers[i];
        const std::string where = "printer " + std::to_string(i);
        if (!p.isObject()) throw std::runtime_error(where + " is not an object");
        if (!p["key"].isString() || p["key"].asString().empty())
            throw std::runtime_error(where + " has no string \"key\"");
        if (!p["displayName"].isString())
            throw std::runtime_error(where + " has no string \"displayName\"");
        if (!p["canPrint"].isBool()) throw std::runtime_error(where + " has no boolean \"canPrint\"");
        if (!keys.insert(p["key"].asString()).second)
            throw std::runtime_error(where + " repeats the key \"" + p["key"].asString() + "\"");
    }
    return printers;
}

Json::Value samplePrinters() {
    struct Sample {
        const char* key;
        const char* displayName;
        bool canPrint;
    };
    // Listed out of order on purpose: the client sorts.
    const Sample samples[] = {
        {"vx2-4f1c", "Vandrel X2 (workshop)", true},
        {"vmini-07a3", "Vandrel Mini (front office)", true},
        {"vx2pro-b812", "Vandrel X2 Pro (lab bench 3)", true},
        {"model-vx2", "Vandrel X2", false},
        {"model-vmini", "Vandrel Mini", false},
    };
    Json::Value printers(Json::arrayValue);
    for (const Sample& s : samples) {
        Json::Value p(Json::objectValue);
        p["key"] = s.key;
        p["displayName"] = s.displayName;
        p["canPrint"] = s.canPrint;
        printers.append(p);
    }
    return printers;
}

}  // namespace sim
