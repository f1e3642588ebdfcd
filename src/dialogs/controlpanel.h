// The printer control panel: both printer groups, the connection, and the way into the other
// windows for the selected printer.
#pragma once

#include "dialogs/dialogwindow.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessarix::dialogs {

class ControlPanel : public DialogWindow {
    Q_OBJECT
public:
    explicit ControlPanel(WidgetFactory& factory);

    // Fetches the printer list again and shows it.
    void refresh();

private:
    void showPrinters();
    void showConnection();
    void updateButtons();
    void passOverGroupRow(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // The service's own printer object for the selected row (what the factory expects), or null.
    Printer* selectedPrinter();
    void openMake(bool gcode);
    void reconnected() override;
    void waitingChanged() override;
    QWidget* firstInput() const override;

    WidgetFactory& factory_;
    QLabel* connection_;
    QTreeWidget* printers_;
    QPushButton* jog_;
    QPushButton* makeThing_;
    QPushButton* makeGCode_;
    QPushButton* firmware_;
    QPushButton* onboard_;
    QPushButton* refresh_;
    // Whether the last attempt to reach the service succeeded.
    bool reachable_;
};

}  // namespace tessarix::dialogs
