#include "dialogs/plaintext.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace tessarix::dialogs {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    makePlain(label);
    label->setText(text);
    return label;
}

void makePlain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
}

void makePlain(QMessageBox* box) { box->setTextFormat(Qt::PlainText); }

QString withoutMnemonics(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString plainToolTip(const QString& text) {
    // A tool tip has no text format of its own: it guesses from the text.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace tessarix::dialogs
