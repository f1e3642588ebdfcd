// Small conversions between the service's JSON values and the texts the windows show.
#pragma once

#include <json/value.h>

#include <QString>
#include <QStringList>

#include <string>

namespace tessarix::dialogs {

QString fromUtf8(const std::string& text);
std::string toUtf8(const QString& text);
// A name from the service (a printer's name or key, a field's name or label) as a window shows
// it: control characters and characters that reorder or hide text written as the console writes
// them (\u202e), so that a name cannot pass itself off as another. Only for text that is shown,
// never for text that is sent back.
QString shownName(const std::string& text);

// A JSON value as a person would read it: strings as they are, numbers without trailing zeros,
// booleans as yes/no, null, arrays and objects as "".
QString displayText(const Json::Value& value);

// Replies are read without trusting their shape (JsonCpp throws on a mistyped access, and nothing
// may be thrown into the event loop): a missing or mistyped member reads as null.
const Json::Value& member(const Json::Value& object, const char* name);
// The value as a whole number when it is one that fits, else fallback.
int intOf(const Json::Value& value, int fallback);

// At most a screenful of a message: its first maxShownLines lines and maxShownCharacters
// characters, then a note that the rest is in the log; cut says whether anything was left out.
// Laying out a longer text would keep the window busy for seconds (a service may send 64 MiB).
constexpr int maxShownCharacters = 1000;
constexpr int maxShownLines = 12;
QString screenful(const QString& text, bool* cut = nullptr);

// The first of several problems and how many more there are: "<first> (and 4 more)".
QString firstAndCount(const QStringList& problems);

// "12.3 KiB", "1.5 MiB", "512 bytes".
QString sizeText(qint64 bytes);

}  // namespace tessarix::dialogs
