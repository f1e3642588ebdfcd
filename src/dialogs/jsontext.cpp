/*
 * Turns JSON values and strings from the service into texts for the windows, and limits how much
 * of them is shown. The JSON readers test a value's type before reading it and fall back to null,
 * an empty text or a given number, so callers can chain them, as in displayText(member(job,
 * "id")).
 */
#include "dialogs/jsontext.h"

#include "client/visibletext.h"

#include <QObject>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace tessarix::dialogs {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString shownName(const std::string& text) { return fromUtf8(text::visible(text)); }

std::string toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The order of the tests matters: JsonCpp counts a whole real number as an integer, so 5.0 is
// caught by isInt64() and reads "5", while 0.25 reaches the last number format.
QString displayText(const Json::Value& value) {
    if (value.isString()) return fromUtf8(value.asString());
    if (value.isBool()) return value.asBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (value.isInt64()) return QString::number(value.asInt64());
    if (value.isUInt64()) return QString::number(value.asUInt64());
    if (value.isDouble()) return QString::number(value.asDouble(), 'g', 10);
    return QString();
}

const Json::Value& member(const Json::Value& object, const char* name) {
    if (!object.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = object.find(name, name + std::strlen(name));
    return found ? *found : Json::Value::nullSingleton();
}

int intOf(const Json::Value& value, int fallback) {
    if (value.isInt()) return value.asInt();
    // Catches fractions and drops the part after the point, so 2.7 gives 2. The range test comes
    // before the cast because converting a number that does not fit is undefined.
    if (value.isDouble() && std::isfinite(value.asDouble()) && value.asDouble() >= INT_MIN &&
        value.asDouble() <= INT_MAX)
        return static_cast<int>(value.asDouble());
    return fallback;
}

QString screenful(const QString& text, bool* cut) {
    int end = std::min<int>(static_cast<int>(text.size()), maxShownCharacters);
    int lines = 1;
    // The twelfth line feed raises lines to 13 and ends the text just before it; lowering end also
    // ends the loop.
    for (int i = 0; i < end; ++i)
        if (text[i] == QLatin1Char('\n') && ++lines > maxShownLines) end = i;
    // A character outside the BMP is not split.
    if (end < text.size() && end > 0 && text[end - 1].isHighSurrogate()) --end;
    if (cut) *cut = end < text.size();
    if (end == text.size()) return text;
    return QObject::tr("%1\u2026 (%2 more characters; the whole message is in the log)")
        .arg(text.left(end))
        .arg(text.size() - end);
}

// value(0) gives an empty text for an empty list, so no problems means no message.
QString firstAndCount(const QStringList& problems) {
    if (problems.size() <= 1) return problems.value(0);
    return QObject::tr("%1 (and %2 more)").arg(problems.first()).arg(problems.size() - 1);
}

QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KiB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

}  // namespace tessarix::dialogs
