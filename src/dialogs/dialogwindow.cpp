#include "dialogs/dialogwindow.h"

#include "dialogs/jsontext.h"

#include <tessarix/jsonrpcexception.h>
#include <tessarix/log.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QStyle>

#include <ctime>

namespace tessarix::dialogs {
namespace {

// Keeps the wait cursor up for exactly the length of one blocking request.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void logFailure(const char* method, const std::string& text) {
    Log::appendToGlobalLog(Log::Metadata(Log::Error, "src/dialogs/dialogwindow", __PRETTY_FUNCTION__, __LINE__,
                                         static_cast<std::int64_t>(std::time(nullptr))))
        << "Request " << method << " failed: " << text << std::endl;
}

}  // namespace

Confirm messageBoxConfirm() {
    return [](QWidget* window, const QString& title, const QString& question) {
        return QMessageBox::question(window, title, question, QMessageBox::Yes | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Yes;
    };
}

ChooseFile fileDialogChooser() {
    return [](QWidget* window, const QString& caption, const QString& directory, const QString& filter) {
        return QFileDialog::getOpenFileName(window, caption, directory, filter);
    };
}

DialogWindow::DialogWindow(TessarixQt& service, QSettings* settings, const QString& name, const QString& title)
    : QWidget(nullptr),
      service_(service),
      settings_(settings),
      status_(new QLabel(this)),
      confirm_(messageBoxConfirm()),
      chooseFile_(fileDialogChooser()) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setMinimumHeight(status_->fontMetrics().height() * 2 + 8);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The severity property drives both the look (style sheet) and what tests read.
    status_->setStyleSheet(QStringLiteral(
        "QLabel[severity=\"error\"] { color: #8a1111; background: #fbe3e3; border: 1px solid #e0a0a0;"
        " border-radius: 3px; padding: 4px; }"
        "QLabel[severity=\"info\"] { color: #1f3b57; background: #e6eff8; border: 1px solid #b5cbe0;"
        " border-radius: 3px; padding: 4px; }"));
    clearStatus();
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

void DialogWindow::setFileChooser(ChooseFile chooser) { chooseFile_ = std::move(chooser); }

std::optional<Json::Value> DialogWindow::request(const char* method, const Json::Value& params) {
    try {
        WaitCursor wait;
        return service_.call(method, params);
    } catch (const JsonRpcException& e) {
        logFailure(method, e.message());
        showError(tr("The print service refused: %1").arg(fromUtf8(e.message())));
    } catch (const std::exception& e) {
        logFailure(method, e.what());
        showError(tr("The print service could not be reached: %1").arg(fromUtf8(e.what())));
    } catch (...) {
        logFailure(method, "unknown failure");
        showError(tr("The print service failed for an unknown reason."));
    }
    return std::nullopt;
}

void DialogWindow::showStatus(const QString& text, const char* severity) {
    status_->setText(text);
    status_->setProperty("severity", QString::fromLatin1(severity));
    // Property selectors in style sheets are only re-evaluated on a re-polish.
    status_->style()->unpolish(status_);
    status_->style()->polish(status_);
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

void DialogWindow::closeEvent(QCloseEvent* event) {
    setSetting(QStringLiteral("geometry"), saveGeometry());
    QWidget::closeEvent(event);
}

}  // namespace tessarix::dialogs
