#include "dialogs/fittext.h"

#include "dialogs/plaintext.h"

#include <QGuiApplication>
#include <QLabel>

namespace tessarix::dialogs {
namespace {

const QChar ellipsis(0x2026);

// The first count characters of text, one fewer when that would split a surrogate pair.
QString head(const QString& text, int count) {
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate()) --count;
    return text.left(count);
}

QString tail(const QString& text, int count) {
    if (count > 0 && count < text.size() && text.at(text.size() - count).isLowSurrogate()) --count;
    return text.right(count);
}

}  // namespace

QString shortened(const QString& text, int maxChars, Qt::TextElideMode mode) {
    if (text.size() <= maxChars || maxChars < 2 || mode == Qt::ElideNone) return text;
    const int kept = maxChars - 1;
    switch (mode) {
    case Qt::ElideLeft:
        return ellipsis + tail(text, kept);
    case Qt::ElideMiddle:
        return head(text, kept / 2) + ellipsis + tail(text, kept - kept / 2);
    default:
        return head(text, kept) + ellipsis;
    }
}

QString isolated(const QString& text) {
    if (!QGuiApplication::isRightToLeft()) return text;
    // Marks of the text's own direction at both ends rather than isolates: Qt 5 does not resolve
    // isolates in item views, and a name ending in "3)" lost its parenthesis in a right-to-left row.
    const QChar mark = text.isRightToLeft() ? QChar(0x200F) : QChar(0x200E);
    return mark + text + mark;
}

void showShortened(QLabel* label, const QString& text, int maxChars, Qt::TextElideMode mode) {
    const QString shown = shortened(text, maxChars, mode);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : plainToolTip(text));
}

}  // namespace tessarix::dialogs
