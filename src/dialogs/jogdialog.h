// Jog controls: move a printer's axes by a chosen step, home them, and show where they are.
#pragma once

#include "dialogs/dialogwindow.h"

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace tessarix::dialogs {

class PrinterChooser;

class JogDialog : public DialogWindow {
    Q_OBJECT
public:
    JogDialog(TessarixQt& service, const Printer* printer);

    // axis is 'x', 'y' or 'z'; direction +1 or -1; the distance is the chosen step.
    void jog(char axis, int direction);
    void home();
    void fetchPosition();

    // The chosen step in millimetres.
    double step() const;

private:
    void printerChanged();
    void updateActions();
    void showPosition(const Json::Value& position);
    Json::Value printerParams() const;
    void waitingChanged() override;
    void reconnected() override;
    QWidget* firstInput() const override;

    PrinterChooser* printer_;
    QComboBox* step_;
    QLabel* axes_[3];
    QLabel* homed_;
    std::vector<QPushButton*> actions_;
};

}  // namespace tessarix::dialogs
