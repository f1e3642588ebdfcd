// Small conversions between the service's JSON values and the texts the windows show.
#pragma once

#include <json/value.h>

#include <QString>

#include <string>

namespace tessarix::dialogs {

QString fromUtf8(const std::string& text);
std::string toUtf8(const QString& text);

// A JSON value as a person would read it: strings as they are, numbers without trailing zeros,
// booleans as yes/no, null as "".
QString displayText(const Json::Value& value);

// "12.3 KiB", "1.5 MiB", "512 bytes".
QString sizeText(qint64 bytes);

}  // namespace tessarix::dialogs
