// Firmware upload: a version the service offers or an image file, confirmed, then followed to
// its outcome.
#pragma once

#include "dialogs/dialogwindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tessarix::dialogs {

class PrinterChooser;

class FirmwareDialog : public DialogWindow {
    Q_OBJECT
public:
    FirmwareDialog(TessarixQt& service, const Printer* printer);

    // Asks for confirmation, then starts the upload and follows it.
    void upload();
    bool uploading() const;

    // How often a running upload is asked for its progress.
    static constexpr int pollIntervalMs = 200;

private:
    void printerChanged();
    void fetchVersions();
    void showVersions(const Json::Value& versions);
    Json::Value printerParams() const;
    void waitingChanged() override;
    void reconnected() override;
    QWidget* firstInput() const override;
    bool mayClose() override;
    void poll();
    void follow(const Json::Value& status);
    void updateActions();
    void browse();

    PrinterChooser* printer_;
    QLabel* current_;
    QRadioButton* byVersion_;
    QRadioButton* byFile_;
    QComboBox* version_;
    QLineEdit* imagePath_;
    QPushButton* browse_;
    QProgressBar* progress_;
    QPushButton* upload_;
    QTimer* poll_;
    QString target_;
    bool versionsKnown_ = false;
    // An upload runs on the printer and this window follows it.
    bool following_ = false;
};

}  // namespace tessarix::dialogs
