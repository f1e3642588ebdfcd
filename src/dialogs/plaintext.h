// Text from outside the program (the service's messages, printer names and keys, addresses, file
// and profile names) is shown as it is. Qt takes text that looks like markup for markup in labels,
// tool tips and message boxes: a service could colour the status line, load a local image into it
// or show a link. Every widget that shows such text goes through these.
#pragma once

#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

namespace tessarix::dialogs {

// A label that always shows its text literally, whatever is set later.
QLabel* plainLabel(const QString& text = QString(), QWidget* parent = nullptr);
// Makes an existing label, or a message box's text, show the text literally.
void makePlain(QLabel* label);
void makePlain(QMessageBox* box);
// The text for a label that has a buddy, which would take '&' for the mark of a shortcut key.
QString withoutMnemonics(const QString& text);
// The text for a tool tip (of a widget or an item) that shows it literally. Ordinary text comes
// back unchanged; text that a tool tip would take for markup comes back escaped.
QString plainToolTip(const QString& text);

}  // namespace tessarix::dialogs
