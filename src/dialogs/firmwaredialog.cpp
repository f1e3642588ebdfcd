#include "dialogs/firmwaredialog.h"

#include "dialogs/jsontext.h"
#include "dialogs/printerchooser.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarix::dialogs {
namespace {

// The service takes an image inside one request; larger files are not firmware for these boards.
constexpr qint64 maxImageBytes = 4 * 1024 * 1024;

}  // namespace

FirmwareDialog::FirmwareDialog(TessarixQt& service, const Printer* printer)
    : DialogWindow(service, service.settings(), QStringLiteral("firmwareUpload"), tr("Upload Firmware")),
      printer_(new PrinterChooser(service, printer, false, nullptr)),
      current_(new QLabel),
      byVersion_(new QRadioButton(tr("&Version offered by the service:"))),
      byFile_(new QRadioButton(tr("Image &file:"))),
      version_(new QComboBox),
      imagePath_(new QLineEdit),
      browse_(new QPushButton(tr("&Browse\u2026"))),
      progress_(new QProgressBar),
      upload_(new QPushButton(tr("&Upload"))),
      poll_(new QTimer(this)) {
    current_->setObjectName(QStringLiteral("currentVersion"));
    byVersion_->setObjectName(QStringLiteral("sourceVersion"));
    byFile_->setObjectName(QStringLiteral("sourceFile"));
    version_->setObjectName(QStringLiteral("version"));
    imagePath_->setObjectName(QStringLiteral("imagePath"));
    imagePath_->setPlaceholderText(tr("firmware.hex"));
    imagePath_->setText(setting(QStringLiteral("imagePath")).toString());
    browse_->setObjectName(QStringLiteral("browseImage"));
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    upload_->setObjectName(QStringLiteral("upload"));
    upload_->setDefault(true);
    poll_->setInterval(pollIntervalMs);

    auto* group = new QButtonGroup(this);
    group->addButton(byVersion_);
    group->addButton(byFile_);
    (setting(QStringLiteral("source")).toString() == QLatin1String("file") ? byFile_ : byVersion_)->setChecked(true);

    auto* sourceBox = new QGroupBox(tr("New firmware"));
    auto* sources = new QGridLayout(sourceBox);
    sources->addWidget(byVersion_, 0, 0);
    sources->addWidget(version_, 0, 1, 1, 2);
    sources->addWidget(byFile_, 1, 0);
    sources->addWidget(imagePath_, 1, 1);
    sources->addWidget(browse_, 1, 2);
    sources->setColumnStretch(1, 1);

    auto* form = new QFormLayout;
    form->addRow(tr("Printer:"), printer_);
    form->addRow(tr("Installed version:"), current_);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(upload_, QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sourceBox);
    layout->addWidget(progress_);
    layout->addStretch();
    layout->addWidget(statusLine());
    layout->addWidget(buttons);

    connect(upload_, &QPushButton::clicked, this, &FirmwareDialog::upload);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(browse_, &QPushButton::clicked, this, &FirmwareDialog::browse);
    connect(byVersion_, &QRadioButton::toggled, this, &FirmwareDialog::updateActions);
    connect(imagePath_, &QLineEdit::textChanged, this, &FirmwareDialog::updateActions);
    connect(poll_, &QTimer::timeout, this, &FirmwareDialog::poll);
    connect(printer_, &PrinterChooser::printerChanged, this, &FirmwareDialog::printerChanged);

    printerChanged();
    restoreGeometryOr(QSize(520, 0));
}

bool FirmwareDialog::uploading() const { return poll_->isActive(); }

void FirmwareDialog::printerChanged() {
    versionsKnown_ = false;
    current_->setText(tr("\u2014"));
    version_->clear();
    if (!printer_->printer()) {
        showInfo(tr("No printer selected: choose the connected printer to update."));
    } else {
        clearStatus();
        fetchVersions();
    }
    updateActions();
}

void FirmwareDialog::fetchVersions() {
    Json::Value params(Json::objectValue);
    params["printer"] = printer_->key();
    const std::optional<Json::Value> versions = request("firmware.versions", params);
    if (!versions) return;
    versionsKnown_ = true;
    const QString current = displayText(member(*versions, "current"));
    current_->setText(current);
    version_->clear();
    for (const Json::Value& offered : member(*versions, "available")) {
        const QString text = displayText(offered);
        version_->addItem(text == current ? tr("%1 (installed)").arg(text) : text, text);
    }
    // Offer the newest by default: that is what a person opening this window usually wants.
    version_->setCurrentIndex(version_->count() - 1);
    const Json::Value& running = member(*versions, "upload");
    if (running.isObject()) {
        target_ = displayText(member(running, "target"));
        progress_->setValue(intOf(member(running, "progress"), 0));
        showInfo(tr("An upload of %1 is running.").arg(target_));
        poll_->start();
    }
    updateActions();
}

void FirmwareDialog::updateActions() {
    const bool idle = !poll_->isActive();
    const bool printer = printer_->printer().has_value();
    printer_->setEnabled(idle);
    byVersion_->setEnabled(idle && printer);
    byFile_->setEnabled(idle && printer);
    version_->setEnabled(idle && printer && byVersion_->isChecked());
    imagePath_->setEnabled(idle && printer && byFile_->isChecked());
    browse_->setEnabled(idle && printer && byFile_->isChecked());
    const bool source = byVersion_->isChecked() ? version_->count() > 0 : !imagePath_->text().trimmed().isEmpty();
    upload_->setEnabled(idle && printer && versionsKnown_ && source);
}

void FirmwareDialog::browse() {
    const QString start = imagePath_->text().isEmpty() ? QString() : QFileInfo(imagePath_->text()).absolutePath();
    const QString path = chooseFile(tr("Choose a firmware image"), start, tr("Firmware images (*.hex);;All files (*)"));
    if (!path.isEmpty()) imagePath_->setText(path);
}

void FirmwareDialog::upload() {
    const std::optional<Printer> printer = printer_->printer();
    if (!printer || poll_->isActive()) return;
    Json::Value params(Json::objectValue);
    params["printer"] = printer->key().name();
    QString what;
    if (byVersion_->isChecked()) {
        const QString version = version_->currentData().toString();
        params["version"] = toUtf8(version);
        what = tr("firmware %1").arg(version);
    } else {
        const QString path = imagePath_->text().trimmed();
        QFile file(path);
        const QFileInfo info(path);
        if (!info.isFile()) {
            showError(tr("Image file not found: %1").arg(path));
            return;
        }
        if (info.size() > maxImageBytes) {
            showError(tr("%1 is larger than %2; it is not a firmware image.").arg(path, sizeText(maxImageBytes)));
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            showError(tr("Cannot read %1: %2").arg(path, file.errorString()));
            return;
        }
        const QByteArray image = file.readAll().toBase64();
        params["fileName"] = toUtf8(info.fileName());
        params["image"] = std::string(image.constData(), static_cast<std::size_t>(image.size()));
        what = tr("the image %1").arg(info.fileName());
    }
    if (!confirm(tr("Upload Firmware"),
                 tr("Install %1 on %2?\n\nKeep the printer switched on and connected until the upload has "
                    "finished.")
                     .arg(what, printerText(*printer)))) {
        showInfo(tr("Upload cancelled."));
        return;
    }
    setSetting(QStringLiteral("source"), byVersion_->isChecked() ? QStringLiteral("version") : QStringLiteral("file"));
    if (byFile_->isChecked()) setSetting(QStringLiteral("imagePath"), imagePath_->text().trimmed());

    const std::optional<Json::Value> status = request("firmware.upload", params);
    if (!status) return;
    target_ = displayText(member(*status, "target"));
    showInfo(tr("Uploading %1\u2026").arg(target_));
    follow(*status);
}

void FirmwareDialog::poll() {
    Json::Value params(Json::objectValue);
    params["printer"] = printer_->key();
    const std::optional<Json::Value> status = request("firmware.status", params);
    if (!status) {
        // The outcome is unknown; stop asking and let the user look again.
        poll_->stop();
        progress_->setValue(0);
        updateActions();
        return;
    }
    follow(*status);
}

void FirmwareDialog::follow(const Json::Value& status) {
    const QString state = displayText(member(status, "state"));
    progress_->setValue(intOf(member(status, "progress"), 0));
    if (state == QLatin1String("running")) {
        if (!poll_->isActive()) poll_->start();
        updateActions();
        return;
    }
    poll_->stop();
    const QString installed = displayText(member(status, "version"));
    current_->setText(installed);
    if (state == QLatin1String("done") || installed == target_) {
        progress_->setValue(100);
        showInfo(tr("Firmware %1 is installed.").arg(installed));
        fetchVersions();
    } else {
        showError(tr("The upload ended without installing %1; the printer runs %2.").arg(target_, installed));
    }
    updateActions();
}

}  // namespace tessarix::dialogs
