// What every window of the dialog library shares: the service, the settings store, a status
// line for outcomes and failures, and remembered geometry.
#pragma once

#include <tessarix/widgets.h>

#include <json/value.h>

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSettings;

namespace tessarix::dialogs {

// Asks the user a yes/no question; true means go ahead. Tests replace it so nothing blocks.
using Confirm = std::function<bool(QWidget* window, const QString& title, const QString& question)>;
// Asks the user for a file to open; an empty result means cancelled.
using ChooseFile = std::function<QString(QWidget* window, const QString& caption, const QString& directory,
                                         const QString& filter)>;

Confirm messageBoxConfirm();
ChooseFile fileDialogChooser();

class DialogWindow : public QWidget {
    Q_OBJECT
public:
    // name is the objectName and the settings group of the window; settings may be null.
    DialogWindow(TessarixQt& service, QSettings* settings, const QString& name, const QString& title);
    ~DialogWindow() override;

    void setConfirm(Confirm confirm);
    void setFileChooser(ChooseFile chooser);

    QLabel* statusLine() const { return status_; }

protected:
    TessarixQt& service() const { return service_; }

    // One request to the service. On failure the window shows what went wrong and the result is
    // empty; nothing escapes into the event loop.
    std::optional<Json::Value> request(const char* method, const Json::Value& params);

    void showError(const QString& text);
    void showInfo(const QString& text);
    void clearStatus();

    bool confirm(const QString& title, const QString& question);
    QString chooseFile(const QString& caption, const QString& directory, const QString& filter);

    QVariant setting(const QString& key, const QVariant& fallback = QVariant()) const;
    void setSetting(const QString& key, const QVariant& value);

    // Restores the remembered geometry, or gives the window its preferred size the first time.
    void restoreGeometryOr(const QSize& preferred);

    void closeEvent(QCloseEvent* event) override;

private:
    void showStatus(const QString& text, const char* severity);

    TessarixQt& service_;
    QSettings* settings_;
    QLabel* status_;
    Confirm confirm_;
    ChooseFile chooseFile_;
};

}  // namespace tessarix::dialogs
