// The error that a JSON-RPC peer answered with.
#pragma once

#include <json/value.h>

#include <stdexcept>
#include <string>
#include <utility>

// Carries the peer's error code, message and optional data as a std::runtime_error, so a handler
// for std::exception catches it too; data is a null Json::Value when none was passed.
class JsonRpcException : public std::runtime_error {
public:
    JsonRpcException(int code, const std::string& message, Json::Value data = Json::Value())
        : std::runtime_error(message), code_(code), message_(message), data_(std::move(data)) {}

    int code() const { return code_; }
    std::string message() const { return message_; }
    const Json::Value& data() const { return data_; }

private:
    int code_;
    std::string message_;
    Json::Value data_;
};
