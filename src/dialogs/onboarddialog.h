// Onboard preferences: the values in a printer's EEPROM as an editable, checked form; only what
// changed is written, after confirmation.
#pragma once

#include "dialogs/dialogwindow.h"
#include "dialogs/onboardfields.h"

#include <vector>

class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tessarix::dialogs {

class PrinterChooser;

class OnboardDialog : public DialogWindow {
    Q_OBJECT
public:
    OnboardDialog(TessarixQt& service, const Printer* printer);

    // Reads the values again; asks first when that would drop changes.
    void reload();
    // Writes the changed values after confirmation and shows what the printer then holds.
    void write();

    // The changed values as the service takes them; empty when nothing changed or input is bad.
    Json::Value changedValues() const;
    bool hasChanges() const;

private:
    struct Row {
        OnboardField field;
        QLabel* label;
        QWidget* editor;
        QString original;  // the text or "true"/"false" the printer holds
    };

    void printerChanged();
    void load();
    // With no fields the form says placeholder, or why there are none.
    void showFields(const std::vector<OnboardField>& fields, const QString& placeholder = QString());
    void waitingChanged() override;
    void reconnected() override;
    bool mayClose() override;
    QWidget* firstInput() const override;
    // A connected printer (not a printer model) is chosen.
    bool machineChosen() const;
    QString currentText(const Row& row) const;
    // Checks every field, marks bad and changed ones, and enables the actions.
    void validate();

    PrinterChooser* printer_;
    QGroupBox* box_;
    QScrollArea* values_;
    // The form of the values shown; each showFields builds a new one.
    QFormLayout* form_ = nullptr;
    QLabel* validation_;
    QPushButton* reload_;
    QPushButton* write_;
    QPushButton* close_;
    std::vector<Row> rows_;
    int shownPrinterIndex_ = -1;
    bool valid_ = true;
    // An onboard.write waits for its answer.
    bool writing_ = false;
};

}  // namespace tessarix::dialogs
