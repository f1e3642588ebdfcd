// What every window of the dialog library shares: the service and requests to it that never
// block the window, the settings store, a status line for outcomes and failures, a way to
// reconnect, the keys every dialog answers (Enter, Escape), and remembered geometry.
#pragma once

#include <tessarix/widgets.h>

#include <json/value.h>

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QElapsedTimer;
class QLabel;
class QPushButton;
class QSettings;
class QTimer;

namespace tessarix {
class AsyncCall;
class AsyncReply;
}  // namespace tessarix

namespace tessarix::dialogs {

// Asks the user a yes/no question; true means go ahead. Tests replace it so nothing blocks.
using Confirm = std::function<bool(QWidget* window, const QString& title, const QString& question)>;
// Asks the user for a file to open; an empty result means cancelled.
using ChooseFile = std::function<QString(QWidget* window, const QString& caption, const QString& directory,
                                         const QString& filter)>;

Confirm messageBoxConfirm();
ChooseFile fileDialogChooser();

// Where a request was made, for the log record of its failure. Left out, it is the caller's own
// place: the compiler fills it in where the call is written.
struct CallSite {
    CallSite(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
             const char* function = __builtin_FUNCTION())
        : file(file), line(line), function(function) {}
    const char* file;
    int line;
    const char* function;
};

// The whole seconds a wait notice says after elapsedMs: the nearest, so that the notice a
// second in says 1 s even when its timer fires a little early.
int waitedSeconds(qint64 elapsedMs);

class DialogWindow : public QWidget {
    Q_OBJECT
public:
    // name is the objectName and the settings group of the window; settings may be null.
    DialogWindow(TessarixQt& service, QSettings* settings, const QString& name, const QString& title);
    ~DialogWindow() override;

    void setConfirm(Confirm confirm);
    void setFileChooser(ChooseFile chooser);

    QLabel* statusLine() const { return status_; }
    // Whether a request of this window is waiting for the service.
    bool waiting() const { return call_ != nullptr; }

    // How long a request may wait before the status line says that it waits.
    static constexpr int waitNoticeMs = 1000;

protected:
    using OnResult = std::function<void(const Json::Value& result)>;
    // Gets the cause as the service or the client said it.
    using OnFailure = std::function<void(const QString& cause)>;

    TessarixQt& service() const { return service_; }

    // Sends one request and returns at once. While it runs, waiting() is true (waitingChanged()
    // runs when it starts and ends, for the window to disable the controls of the action) and,
    // after waitNoticeMs, the status line says what waits: doing is "submitting the job". A
    // success clears an error or wait notice from the status line, then runs onResult; a failure
    // shows in the status line, then runs onFailure. Nothing escapes into the event loop. A new
    // request drops the reply of a running one, and so does closing the window.
    // A failure is logged at from, the place of the call.
    void request(const char* method, const Json::Value& params, const QString& doing, OnResult onResult,
                 OnFailure onFailure = {}, CallSite from = {});
    // Fetches the printers anew into the service object, as request does, then runs onResult.
    void requestPrinters(const QString& doing, std::function<void()> onResult, OnFailure onFailure = {},
                         CallSite from = {});
    // Drops the reply of the running request, if any.
    void dropRequest();

    // Runs when waiting() changes.
    virtual void waitingChanged() {}
    // Asked before the window closes by any way (Close, Escape, the title bar); false keeps it.
    virtual bool mayClose() { return true; }
    // Runs after Reconnect brought the printers, for the window to offer them.
    virtual void reconnected() {}
    // The control the user most likely wants first (where focus goes on opening, and after a
    // request when the control that had it can no longer take it), or null.
    virtual QWidget* firstInput() const { return nullptr; }

    // False when the same action with the same request was already taken within the double-click
    // interval: the two clicks of a double-click are one intent, however fast the service answered
    // the first. what is the request the action would send.
    bool freshIntent(const Json::Value& what);

    // When the launcher could not reach the service, shows why, offers Reconnect and returns true.
    bool showOffline();

    // Sets the Tab order to the order given (the visual one), Reconnect last.
    void orderTabs(const std::vector<QWidget*>& widgets);

    // The status line with the Reconnect button beside it, for the window's layout.
    QWidget* statusArea() const { return statusArea_; }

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
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // At most a screenful of text shows (screenful); the whole text is logged when it was cut,
    // unless logged says the log already holds it.
    void showStatus(const QString& text, const char* severity, bool logged = false);
    void startCall(const char* method, const Json::Value& params, const QString& doing,
                   std::function<bool(const AsyncReply& reply)> take);
    // Reads the reply through read (which throws as the client does); a failure is shown and
    // logged, and gives false and its cause.
    bool settle(const char* method, const std::function<void()>& read, QString* cause, const CallSite& from);
    void noticeWait();
    void reconnect();
    // While a request runs, the keys rest with the window itself, so that a control that gets
    // disabled does not hand them to the next one (Close, or a chooser that Space opens); once it
    // has been answered they go back where they were.
    void parkFocus();
    // False while no control can take the keys yet.
    bool restoreFocus();
    QPushButton* defaultButton() const;

    TessarixQt& service_;
    QSettings* settings_;
    QWidget* statusArea_;
    QLabel* status_;
    QPushButton* reconnect_;
    Confirm confirm_;
    ChooseFile chooseFile_;
    AsyncCall* call_ = nullptr;
    QTimer* waitTimer_;
    std::unique_ptr<QElapsedTimer> waitClock_;
    QString doing_;
    QString waitText_;
    bool placed_ = false;
    QPointer<QWidget> focusAfterWait_;
    QString focusNameAfterWait_;
    std::unique_ptr<QElapsedTimer> intentClock_;
    Json::Value lastIntent_;
};

}  // namespace tessarix::dialogs
