// Small conversions between the service's JSON values and the texts the windows show.
#pragma once

#include <json/value.h>

#include <QString>

#include <string>

namespace tessarix::dialogs {

QString fromUtf8(const std::string& text);
std::string toUtf8(const QString& text);

// A JSON value as a person would read it: strings as they are, numbers without trailing zeros,
// booleans as yes/no, null, arrays and objects as "".
QString displayText(const Json::Value& value);

// Replies are read without trusting their shape (JsonCpp throws on a mistyped access, and nothing
// may be thrown into the event loop): a missing or mistyped member reads as null.
const Json::Value& member(const Json::Value& object, const char* name);
// The value as a whole number when it is one that fits, else fallback.
int intOf(const Json::Value& value, int fallback);

// "12.3 KiB", "1.5 MiB", "512 bytes".
QString sizeText(qint64 bytes);

}  // namespace tessarix::dialogs
