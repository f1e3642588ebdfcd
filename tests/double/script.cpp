/*
 * Lets a test steer the double and watch what it does. The JSON script is parsed once, on the
 * first call of script(), and kept until the process ends; maybeThrow() looks a call up in it and
 * turns the entry into an exception. trace() appends events to a file opened on its first use.
 * With neither environment variable set, nothing is thrown and nothing is written.
 */
#include "script.h"

#include <tessarix/jsonrpcexception.h>

#include <json/reader.h>
#include <json/writer.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace double_script {

namespace {

// Deliberately not derived from std::exception.
struct NotAnException {
    int code;
};

Json::Value loadScript() {
    Json::Value loaded(Json::objectValue);
    const char* path = std::getenv("TESSARIX_DOUBLE_SCRIPT");
    if (path == nullptr) return loaded;
    std::ifstream file(path);
    Json::CharReaderBuilder builder;
    std::string errors;
    // A file that cannot be opened fails here too, so a wrong path stops the process as bad JSON
    // does.
    if (!Json::parseFromStream(builder, file, &loaded, &errors)) {
        std::fprintf(stderr, "double: cannot read script %s: %s\n", path, errors.c_str());
        std::abort();
    }
    return loaded;
}

}  // namespace

const Json::Value& script() {
    static const Json::Value loaded = loadScript();
    return loaded;
}

void trace(const std::string& call, Json::Value fields) {
    static std::FILE* file = [] {
        const char* path = std::getenv("TESSARIX_DOUBLE_TRACE");
        return path ? std::fopen(path, "a") : nullptr;
    }();
    if (file == nullptr) return;
    fields["call"] = call;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string line = Json::writeString(builder, fields) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    // The launcher may end the process through exit at any point.
    std::fflush(file);
}

void maybeThrow(const std::string& call) {
    const Json::Value& failure = script()["throw"][call];
    if (failure.isNull()) return;
    const std::string type = failure["type"].asString();
    if (type == "jsonrpc")
        throw JsonRpcException(failure.get("code", -32000).asInt(), failure["message"].asString(),
                               failure["data"]);
    if (type == "other") throw NotAnException{42};
    if (type == "logic_error") throw std::logic_error(failure["what"].asString());
    // A missing type reads as an empty string and ends here too.
    throw std::runtime_error(failure["what"].asString());
}

}  // namespace double_script
