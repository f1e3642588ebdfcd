#include "dialogs/dialogwindow.h"

#include "dialogs/jsontext.h"
#include "dialogs/plaintext.h"

#include <tessarix/jsonrpcexception.h>
#include <tessarix/log.h>

#include "client/asynccall.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace tessarix::dialogs {
namespace {

// A source file as log records name it: from the tree's src/ on, without the extension.
std::string sourceName(const char* file) {
    std::string name = file;
    const std::size_t src = name.rfind("/src/");
    if (src != std::string::npos)
        name.erase(0, src + 1);
    else if (const std::size_t slash = name.rfind('/'); slash != std::string::npos && name.compare(0, 4, "src/") != 0)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) name.erase(dot);
    return name;
}

void logFailure(const CallSite& from, const char* method, const std::string& text) {
    const std::string file = sourceName(from.file);
    Log::appendToGlobalLog(Log::Metadata(Log::Error, file.c_str(), from.function, static_cast<std::uint64_t>(from.line),
                                         static_cast<std::int64_t>(std::time(nullptr))))
        << "Request " << method << " failed: " << text << std::endl;
}

// The frame is there for every severity, so the text sits in the same place whatever came
// before it; only the colours change.
QString statusStyle(const QString& severity) {
    const QString colours = severity == QLatin1String("error")  ? QStringLiteral("color: #8a1111; background: #fbe3e3; border-color: #e0a0a0;")
                            : severity == QLatin1String("info") ? QStringLiteral("color: #1f3b57; background: #e6eff8; border-color: #b5cbe0;")
                                                                : QStringLiteral("border-color: transparent;");
    return QStringLiteral("QLabel { border: 1px solid; border-radius: 3px; padding: 4px; %1 }").arg(colours);
}

// Whether focus can be given to widget of window now.
bool canFocus(const QWidget* widget, const QWidget* window) {
    return widget && widget != window && widget->window() == window && widget->isEnabled() &&
           widget->isVisibleTo(const_cast<QWidget*>(window)) && widget->focusPolicy() != Qt::NoFocus;
}

// What the status line left out is kept in the log.
void logShortened(const QString& text) {
    Log::appendToGlobalLog(Log::Metadata(Log::Info, "src/dialogs/dialogwindow", __PRETTY_FUNCTION__, __LINE__,
                                         static_cast<std::int64_t>(std::time(nullptr))))
        << "Status line shortened; the whole message: " << toUtf8(text) << std::endl;
}

QString couldNotReach(const QString& cause) {
    return QCoreApplication::translate("tessarix::dialogs::DialogWindow", "The print service could not be reached: %1")
        .arg(cause);
}

}  // namespace

Confirm messageBoxConfirm() {
    return [](QWidget* window, const QString& title, const QString& question) {
        // Questions name printers and files: shown as they are.
        QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::Cancel, window);
        makePlain(&box);
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Yes;
    };
}

int waitedSeconds(qint64 elapsedMs) { return static_cast<int>((elapsedMs + 500) / 1000); }

ChooseFile fileDialogChooser() {
    return [](QWidget* window, const QString& caption, const QString& directory, const QString& filter) {
        return QFileDialog::getOpenFileName(window, caption, directory, filter);
    };
}

DialogWindow::DialogWindow(TessarixQt& service, QSettings* settings, const QString& name, const QString& title)
    : QWidget(nullptr),
      service_(service),
      settings_(settings),
      statusArea_(new QWidget(this)),
      status_(new QLabel),
      reconnect_(new QPushButton(tr("Re&connect"))),
      confirm_(messageBoxConfirm()),
      chooseFile_(fileDialogChooser()),
      waitTimer_(new QTimer(this)),
      waitClock_(std::make_unique<QElapsedTimer>()),
      intentClock_(std::make_unique<QElapsedTimer>()) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    status_->setObjectName(QStringLiteral("status"));
    // The service's messages and the names in them are shown as they are.
    makePlain(status_);
    // No fixed accessible name: a screen reader reads the text itself, and hears it change.
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setMinimumHeight(status_->fontMetrics().height() * 2 + 10);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long message wraps within the window's width instead of widening it.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    reconnect_->setObjectName(QStringLiteral("reconnect"));
    reconnect_->setAccessibleName(tr("Reconnect to the print service"));
    reconnect_->setToolTip(tr("Try to reach the print service again"));
    reconnect_->hide();
    auto* row = new QHBoxLayout(statusArea_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(status_, 1);
    row->addWidget(reconnect_, 0, Qt::AlignVCenter);
    waitTimer_->setInterval(waitNoticeMs);
    connect(waitTimer_, &QTimer::timeout, this, &DialogWindow::noticeWait);
    connect(reconnect_, &QPushButton::clicked, this, &DialogWindow::reconnect);
    clearStatus();
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

void DialogWindow::setFileChooser(ChooseFile chooser) { chooseFile_ = std::move(chooser); }

bool DialogWindow::settle(const char* method, const std::function<void()>& read, QString* cause,
                          const CallSite& from) {
    try {
        read();
        return true;
    } catch (const JsonRpcException& e) {
        logFailure(from, method, e.message());
        *cause = fromUtf8(e.message());
        showStatus(tr("The print service refused: %1").arg(*cause), "error", true);
    } catch (const std::exception& e) {
        logFailure(from, method, e.what());
        *cause = fromUtf8(e.what());
        showStatus(couldNotReach(*cause), "error", true);
    } catch (...) {
        logFailure(from, method, "unknown failure");
        *cause = tr("unknown failure");
        showError(tr("The print service failed for an unknown reason."));
    }
    return false;
}

void DialogWindow::startCall(const char* method, const Json::Value& params, const QString& doing,
                             std::function<bool(const AsyncReply& reply)> take) {
    dropRequest();
    doing_ = doing;
    // The launcher's address with whom it trusts: a window reaches only what the launcher would.
    call_ = new AsyncCall(service_.address(), method, params,
                          [this, take = std::move(take)](const AsyncReply& reply) {
                              call_->deleteLater();
                              call_ = nullptr;
                              waitTimer_->stop();
                              const QString waitText = waitText_;
                              waitText_.clear();
                              if (!waitText.isEmpty() && status_->text() == waitText) clearStatus();
                              waitingChanged();
                              take(reply);
                              // Controls the reply brought show only once the event loop runs.
                              if (!restoreFocus()) QTimer::singleShot(0, this, &DialogWindow::restoreFocus);
                          },
                          this);
    waitClock_->start();
    waitTimer_->start();
    parkFocus();
    waitingChanged();
    // What stays usable while waiting (a text field) keeps the keys.
    if (focusAfterWait_ && canFocus(focusAfterWait_, this)) restoreFocus();
}

void DialogWindow::request(const char* method, const Json::Value& params, const QString& doing, OnResult onResult,
                           OnFailure onFailure, CallSite from) {
    startCall(method, params, doing, [this, method, onResult = std::move(onResult),
                                      onFailure = std::move(onFailure), from](const AsyncReply& reply) {
        Json::Value result;
        QString cause;
        if (!settle(method, [&] { result = reply.result(); }, &cause, from)) {
            if (onFailure) onFailure(cause);
            return false;
        }
        if (status_->property("severity").toString() == QLatin1String("error")) clearStatus();
        if (onResult) onResult(result);
        return true;
    });
}

void DialogWindow::requestPrinters(const QString& doing, std::function<void()> onResult, OnFailure onFailure,
                                   CallSite from) {
    startCall("printers.list", Json::Value(), doing,
              [this, onResult = std::move(onResult), onFailure = std::move(onFailure), from](const AsyncReply& reply) {
                  QString cause;
                  if (!settle("printers.list", [&] { service_.adoptPrinters(reply.printers()); }, &cause, from)) {
                      if (onFailure) onFailure(cause);
                      return false;
                  }
                  reconnect_->hide();
                  if (status_->property("severity").toString() == QLatin1String("error")) clearStatus();
                  if (onResult) onResult();
                  return true;
              });
}

void DialogWindow::dropRequest() {
    if (!call_) return;
    // Deleting the call drops its reply; no callback runs.
    delete call_;
    call_ = nullptr;
    waitTimer_->stop();
    if (!waitText_.isEmpty() && status_->text() == waitText_) clearStatus();
    waitText_.clear();
    waitingChanged();
    restoreFocus();
}

void DialogWindow::parkFocus() {
    QWidget* had = focusWidget();
    // Already parked: the control to go back to is known.
    if (!had || had == this) return;
    focusAfterWait_ = had;
    focusNameAfterWait_ = had->objectName();
    setFocus(Qt::OtherFocusReason);
}

bool DialogWindow::restoreFocus() {
    const QWidget* now = focusWidget();
    // The user has moved on while the service was asked.
    if (now && now != this) {
        focusAfterWait_ = nullptr;
        focusNameAfterWait_.clear();
        return true;
    }
    QWidget* target = focusAfterWait_;
    // The form may have been built anew with the reply: the control of the same name.
    if (!canFocus(target, this) && !focusNameAfterWait_.isEmpty())
        target = findChild<QWidget*>(focusNameAfterWait_);
    if (!canFocus(target, this)) target = firstInput();
    // Nothing can take the keys yet (an upload still runs): they wait with the window.
    if (!canFocus(target, this)) return false;
    focusAfterWait_ = nullptr;
    focusNameAfterWait_.clear();
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

bool DialogWindow::freshIntent(const Json::Value& what) {
    if (intentClock_->isValid() && intentClock_->elapsed() < QApplication::doubleClickInterval() &&
        what == lastIntent_)
        return false;
    lastIntent_ = what;
    intentClock_->start();
    return true;
}

QPushButton* DialogWindow::defaultButton() const {
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible()) return button;
    return nullptr;
}

void DialogWindow::noticeWait() {
    if (!call_) return;
    waitText_ = tr("Waiting for the print service: %1\u2026 %2 s").arg(doing_).arg(waitedSeconds(waitClock_->elapsed()));
    showInfo(waitText_);
}

bool DialogWindow::showOffline() {
    const std::string failure = service_.connectionFailure();
    if (failure.empty() && !service_.addressText().empty()) return false;
    showError(failure.empty() ? tr("Not connected to a print service: the address given could not be used.")
                              : couldNotReach(fromUtf8(failure)));
    reconnect_->setVisible(!service_.addressText().empty());
    return true;
}

void DialogWindow::reconnect() {
    requestPrinters(tr("reconnecting"), [this] { reconnected(); });
}

void DialogWindow::orderTabs(const std::vector<QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
    if (previous) setTabOrder(previous, reconnect_);
}

void DialogWindow::showStatus(const QString& text, const char* severity, bool logged) {
    bool cut = false;
    status_->setText(screenful(text, &cut));
    if (cut && !logged) logShortened(text);
    const QString level = QString::fromLatin1(severity);
    status_->setProperty("severity", level);
    status_->setStyleSheet(statusStyle(level));
}

void DialogWindow::showError(const QString& text) { showStatus(text, "error"); }

void DialogWindow::showInfo(const QString& text) { showStatus(text, "info"); }

void DialogWindow::clearStatus() { showStatus(QString(), ""); }

bool DialogWindow::confirm(const QString& title, const QString& question) {
    return confirm_ ? confirm_(this, title, question) : false;
}

QString DialogWindow::chooseFile(const QString& caption, const QString& directory, const QString& filter) {
    return chooseFile_ ? chooseFile_(this, caption, directory, filter) : QString();
}

QVariant DialogWindow::setting(const QString& key, const QVariant& fallback) const {
    if (!settings_) return fallback;
    return settings_->value(objectName() + QLatin1Char('/') + key, fallback);
}

void DialogWindow::setSetting(const QString& key, const QVariant& value) {
    if (settings_) settings_->setValue(objectName() + QLatin1Char('/') + key, value);
}

void DialogWindow::restoreGeometryOr(const QSize& preferred) {
    const QByteArray saved = setting(QStringLiteral("geometry")).toByteArray();
    if (saved.isEmpty() || !restoreGeometry(saved)) resize(preferred.expandedTo(sizeHint()));
}

void DialogWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // As in a dialog, Enter on a focused button presses that button, not the default one.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(true);
        button->installEventFilter(this);
    }
    // Focus starts where the user starts; while the window's first request runs, the keys wait
    // with the window and go there once it has been answered.
    QWidget* first = firstInput();
    if (canFocus(first, this)) {
        first->setFocus(Qt::OtherFocusReason);
    } else if (waiting()) {
        setFocus(Qt::OtherFocusReason);
        focusAfterWait_ = first;
        focusNameAfterWait_ = first ? first->objectName() : QString();
    }
    // The screen may have shrunk since the geometry was saved, or the file been edited: the window
    // comes back on it, whole, frame included (known only now that the window exists).
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen) screen = this->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame)) return;
    const QSize margins = frame.size() - size();
    const QSize fitting = (available.size() - margins).boundedTo(size()).expandedTo(minimumSizeHint());
    resize(fitting);
    const QSize outer = fitting + margins;
    move(std::max(available.left(), std::min(frame.left(), available.right() + 1 - outer.width())),
         std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - outer.height())));
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    dropRequest();
    setSetting(QStringLiteral("geometry"), saveGeometry());
    QWidget::closeEvent(event);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // What a dialog does: the default button acts, when it may (a focused button took the
        // key itself).
        if (QPushButton* button = defaultButton()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && waiting()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QPushButton* button = defaultButton();
        // Return is meant for the default button: while it cannot act, no other button acts instead.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button && !button->isEnabled() && watched != button)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessarix::dialogs
