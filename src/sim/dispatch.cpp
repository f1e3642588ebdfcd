/*
 * Answers JSON-RPC request lines, single or batched, and supplies printer lists. dispatch parses a
 * line and hands each request in it to answerOne, which checks it, calls the Execute callback and
 * turns the returned Answer or the thrown error into reply text. handleRequest and errorReply
 * differ only in the callback they pass, so the rules on ids, notifications, batches and size hold
 * for both. Replies are joined as text, not built as a Json::Value tree, so that a client's id can
 * be pasted in unchanged. readPrinters and samplePrinters stand apart from this path and yield a
 * JSON array of printer objects.
 */
#include "sim/dispatch.h"

#include <functional>
#include <set>
#include <stdexcept>

namespace sim {

namespace {

// Runs one valid request's method, or throws RpcError for the error to answer with.
using Execute = std::function<Answer(const std::string& method, const Json::Value& params)>;

const std::string_view nullId = "null";

// The members of a reply in the order JsonCpp writes them, so that every reply looks alike.
std::string errorReplyText(std::string_view id, int code, const std::string& message,
                           const Json::Value& data) {
    Json::Value error(Json::objectValue);
    error["code"] = code;
    error["message"] = message;
    // Null means "no data" and leaves the member out; an empty string is not null and is sent as
    // "data":"".
    if (!data.isNull()) error["data"] = data;
    std::string text = json::writeCompact(error);
    if (!json::isUtf8(text)) {
        // The requests and the printers file are checked, so this is a fault of the service; it
        // still must not reach a client as bytes that are not UTF-8.
        Json::Value internal(Json::objectValue);
        internal["code"] = InternalError;
        internal["message"] = "Internal error";
        internal["data"] = "the error would not be valid UTF-8";
        text = json::writeCompact(internal);
    }
    std::string reply = "{\"error\":";
    reply += text;
    reply += ",\"id\":";
    // Pasted without quoting or escaping, so id must already be JSON text: a string id brings its
    // own quotes.
    reply += id;
    reply += ",\"jsonrpc\":\"2.0\"}";
    return reply;
}

// result must be one complete JSON value already written out, since it is pasted in as it stands.
std::string resultReplyText(std::string_view id, std::string_view result) {
    std::string reply;
    // The fixed parts come to 33 bytes, so 40 spares the appends a reallocation.
    reply.reserve(result.size() + id.size() + 40);
    reply += "{\"id\":";
    reply += id;
    reply += ",\"jsonrpc\":\"2.0\",\"result\":";
    reply += result;
    reply += '}';
    return reply;
}

std::string invalid(std::string_view id, const std::string& why) {
    return errorReplyText(id, InvalidRequest, "Invalid Request", why);
}

// Why request is neither a valid request nor a valid notification; empty when it is one.
std::string problemOf(const Json::Value& request) {
    for (const std::string& name : request.getMemberNames())
        if (name != "jsonrpc" && name != "method" && name != "params" && name != "id")
            return "unknown member \"" + name + "\"";
    // request is const, so operator[] gives a null value for a missing member instead of inserting
    // one; a missing "jsonrpc" or "method" therefore fails the type check.
    const Json::Value& version = request["jsonrpc"];
    if (!version.isString() || version.asString() != "2.0") return "\"jsonrpc\" must be \"2.0\"";
    if (!request["method"].isString()) return "\"method\" must be a string";
    const Json::Value& params = request["params"];
    // Missing params pass and reach the method as null, but a written "params":null is refused.
    if (request.isMember("params") && !params.isObject() && !params.isArray())
        return "\"params\" must be an object or an array";
    return {};
}

// line must be the text request was parsed from, because the id is cut out of it by offset. For a
// batch that is the whole line, not the element's part of it.
std::optional<std::string> answerOne(const Json::Value& request, std::string_view line,
                                     const Execute& execute) {
    // Comes first because isMember and lookup by name need an object. It also refuses an array
    // inside a batch, so batches do not nest.
    if (!request.isObject()) return invalid(nullId, "a request must be a JSON object");
    // Only a missing id makes a notification; "id":null is a request and is answered with a null
    // id.
    const bool notification = !request.isMember("id");
    std::string_view id = nullId;
    if (!notification) {
        const Json::Value& value = request["id"];
        // For {"id":1.0} the offsets are 6 and 9, so the three bytes "1.0" are echoed.
        if (!value.isString() && !value.isNumeric() && !value.isNull())
            return invalid(nullId, "\"id\" must be a string, a number or null");
        // The id as the client wrote it, byte for byte: 1.0 stays 1.0, an escape stays one.
        id = line.substr(value.getOffsetStart(), value.getOffsetLimit() - value.getOffsetStart());
    }
    // Checked before notification matters: a malformed request without an id is still answered,
    // with a null id.
    if (const std::string problem = problemOf(request); !problem.empty()) return invalid(id, problem);

    std::string reply;
    try {
        const Answer answer = execute(request["method"].asString(), request["params"]);
        // The method has run by now; a notification only loses its reply, here and in both
        // handlers below.
        if (notification) return std::nullopt;
        if (answer.text) {
            reply = resultReplyText(id, *answer.text);
        } else {
            const std::string result = json::writeCompact(answer.value);
            reply = json::isUtf8(result)
                        ? resultReplyText(id, result)
                        : errorReplyText(id, InternalError, "Internal error", "the result would not be valid UTF-8");
        }
    } catch (const RpcError& e) {
        if (notification) return std::nullopt;
        reply = errorReplyText(id, e.code, e.message, e.data);
    } catch (const std::exception& e) {
        if (notification) return std::nullopt;
        reply = errorReplyText(id, InternalError, "Internal error", e.what());
    }
    // Exactly maxReplyBytes still passes. The method is not undone when its reply is replaced by
    // this error.
    if (reply.size() > maxReplyBytes)
        return errorReplyText(id, InternalError, "Internal error", "the reply would be larger than 64 MiB");
    return reply;
}

std::optional<std::string> dispatch(std::string_view line, const Execute& execute) {
    Json::Value request;
    std::string problem;
    if (!json::parse(line, request, problem)) return errorReplyText(nullId, ParseError, "Parse error", problem);
    if (!request.isArray()) return answerOne(request, line, execute);
    // A batch that is empty or too long gets one error object, not an array, and none of it runs;
    // 100 requests pass, 101 do not.
    if (request.empty()) return invalid(nullId, "an empty batch");
    if (request.size() > maxBatch) return invalid(nullId, "a batch of more than 100 requests");
    std::string replies;
    // Requests run one after another in the order written, and one that fails does not stop those
    // after it.
    for (const Json::Value& one : request) {
        const std::optional<std::string> reply = answerOne(one, line, execute);
        if (!reply) continue;
        // An empty replies means nothing was answered yet, so notifications leave no stray comma:
        // request, notification, request gives "[r1,r2]".
        replies += replies.empty() ? '[' : ',';
        replies += *reply;
        // The rest of the batch is not run: its replies could not be sent anyway.
        if (replies.size() > maxReplyBytes)
            return errorReplyText(nullId, InternalError, "Internal error",
                                  "the replies to the batch would be larger than 64 MiB");
    }
    if (replies.empty()) return std::nullopt;  // A batch of notifications.
    replies += ']';
    return replies;
}

}  // namespace

std::optional<std::string> handleRequest(State& state, const MethodTable& table, std::string_view line) {
    // Capturing by reference works because dispatch calls the lambda only before it returns.
    return dispatch(line, [&](const std::string& method, const Json::Value& params) {
        const auto found = table.find(method);
        if (found == table.end()) {
            Json::Value data(Json::objectValue);
            data["method"] = method;
            // Thrown, not returned, so that answerOne adds the id, or stays silent for a
            // notification.
            throw RpcError{MethodNotFound, "Method not found", data};
        }
        return found->second.answer(state, params);
    });
}

std::optional<std::string> errorReply(std::string_view line, int code, const std::string& message,
                                      const Json::Value& data) {
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not fit Execute. Lines that fail to parse and invalid requests still get their own errors,
    // not this one.
    return dispatch(line, [&](const std::string&, const Json::Value&) -> Answer {
        throw RpcError{code, message, data};
    });
}

std::string refusal(int code, const std::string& message, const std::string& detail) {
    return errorReplyText(nullId, code, message, detail);
}

// Stops at the first fault. An empty array is accepted, and members other than the three checked
// stay in the result.
Json::Value readPrinters(const std::string& text) {
    Json::Value printers;
    std::string error;
    if (!json::parse(text, printers, error)) throw std::runtime_error("not valid JSON: " + error);
    if (!printers.isArray()) throw std::runtime_error("expected a JSON array of printer objects");
    std::set<std::string> keys;
    for (Json::ArrayIndex i = 0; i < printers.size(); ++i) {
        const Json::Value& p = printers[i];
        // Counts from 0, so the first entry is "printer 0".
        const std::string where = "printer " + std::to_string(i);
        // Must precede the lookups by name, which need an object.
        if (!p.isObject()) throw std::runtime_error(where + " is not an object");
        if (!p["key"].isString() || p["key"].asString().empty())
            throw std::runtime_error(where + " has no string \"key\"");
        if (!p["displayName"].isString())
            throw std::runtime_error(where + " has no string \"displayName\"");
        if (!p["canPrint"].isBool()) throw std::runtime_error(where + " has no boolean \"canPrint\"");
        // insert reports false in second when the key is already there; keys are compared exactly,
        // so "A" and "a" are two printers.
        if (!keys.insert(p["key"].asString()).second)
            throw std::runtime_error(where + " repeats the key \"" + p["key"].asString() + "\"");
    }
    return printers;
}

// These entries do not pass through readPrinters, so its rules have to be kept by hand here:
// non-empty keys, none repeated.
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
