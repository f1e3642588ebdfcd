/*
 * Draws the combo box in two steps, frame then label, and shortens only the copy of the text in
 * the style option, so currentText() and the list keep all of it.
 */
#include "dialogs/elidingcombobox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tessarix::dialogs {

ElidingComboBox::ElidingComboBox(int chars, QWidget* parent) : QComboBox(parent) {
    // With this policy the minimum contents length sets the size hint, so a long item does not
    // widen the box.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(chars);
}

// As QComboBox paints itself, with the text elided to the field instead of cut off.
void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace tessarix::dialogs
