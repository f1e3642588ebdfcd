#include "dialogs/jsontext.h"

namespace tessarix::dialogs {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString displayText(const Json::Value& value) {
    if (value.isString()) return fromUtf8(value.asString());
    if (value.isBool()) return value.asBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (value.isIntegral()) return QString::number(value.asInt64());
    if (value.isDouble()) return QString::number(value.asDouble(), 'g', 10);
    return QString();
}

QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KiB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

}  // namespace tessarix::dialogs
