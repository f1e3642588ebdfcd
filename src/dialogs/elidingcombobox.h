// A combo box of bounded width that shows a chosen text too long for it shortened with "…",
// the whole of it in its list and its tool tip.
#pragma once

#include <QComboBox>

namespace tessarix::dialogs {

class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    // Wide enough for about chars characters (and wider when the layout gives it room).
    ElidingComboBox(int chars, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessarix::dialogs
