/*
 * Lets the user choose a printer and a firmware source, starts the upload in the service and polls
 * until it ends. Choosing a printer fetches its versions; that answer can also reveal a running
 * upload, which the window then follows like its own. Status answers go through follow(), which
 * arms the timer for the next question or reports the outcome. following_ bridges the gaps between
 * requests, when waiting() is false, and updateActions() derives the state of the controls from
 * both.
 */
#include "dialogs/firmwaredialog.h"

#include "dialogs/elidingcombobox.h"
#include "dialogs/fittext.h"
#include "dialogs/jsontext.h"
#include "dialogs/plaintext.h"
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
      current_(plainLabel()),
      byVersion_(new QRadioButton(tr("&Version offered by the service:"))),
      byFile_(new QRadioButton(tr("Image &file:"))),
      version_(new ElidingComboBox(12, nullptr)),
      imagePath_(new QLineEdit),
      browse_(new QPushButton(tr("&Browse\u2026"))),
      progress_(new QProgressBar),
      upload_(new QPushButton(tr("&Upload"))),
      poll_(new QTimer(this)) {
    current_->setObjectName(QStringLiteral("currentVersion"));
    // Named by its form label; a screen reader reads the version itself.
    byVersion_->setObjectName(QStringLiteral("sourceVersion"));
    byVersion_->setAccessibleName(tr("Install a version offered by the service"));
    byFile_->setObjectName(QStringLiteral("sourceFile"));
    byFile_->setAccessibleName(tr("Install an image file"));
    version_->setObjectName(QStringLiteral("version"));
    version_->setAccessibleName(tr("Firmware version"));
    imagePath_->setObjectName(QStringLiteral("imagePath"));
    imagePath_->setAccessibleName(tr("Firmware image file"));
    imagePath_->setPlaceholderText(tr("firmware.hex"));
    imagePath_->setText(setting(QStringLiteral("imagePath")).toString());
    browse_->setObjectName(QStringLiteral("browseImage"));
    browse_->setAccessibleName(tr("Browse for a firmware image"));
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(tr("Upload progress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    upload_->setObjectName(QStringLiteral("upload"));
    upload_->setAccessibleName(tr("Upload the firmware"));
    upload_->setDefault(true);
    // Asked again only once the last answer came, so a slow service is never asked twice at once.
    poll_->setSingleShot(true);
    poll_->setInterval(pollIntervalMs);

    // From here on one source is checked, so testing byVersion_ alone tells which. A remembered
    // value other than "file", or none at all, selects the version.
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
    // Qt 5 names a combo box for screen readers by the label whose buddy it is, not by its
    // accessible name; the radio button beside it says the same to the eye.
    auto* versionLabel = new QLabel(tr("Firmware version"), sourceBox);
    versionLabel->setBuddy(version_);
    versionLabel->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("Printer:"), printer_);
    form->addRow(tr("Installed version:"), current_);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(upload_, QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(tr("Close"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sourceBox);
    layout->addWidget(progress_);
    layout->addStretch();
    layout->addWidget(statusArea());
    layout->addWidget(buttons);

    connect(upload_, &QPushButton::clicked, this, &FirmwareDialog::upload);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(browse_, &QPushButton::clicked, this, &FirmwareDialog::browse);
    // This one signal covers both choices, since the exclusive group unchecks byVersion_ when
    // byFile_ is picked.
    connect(byVersion_, &QRadioButton::toggled, this, &FirmwareDialog::updateActions);
    connect(imagePath_, &QLineEdit::textChanged, this, &FirmwareDialog::updateActions);
    connect(poll_, &QTimer::timeout, this, &FirmwareDialog::poll);
    connect(printer_, &PrinterChooser::printerChanged, this, &FirmwareDialog::printerChanged);

    orderTabs({printer_, byVersion_, version_, byFile_, imagePath_, browse_, upload_, close});
    printerChanged();
    restoreGeometryOr(QSize(520, 0));
}

bool FirmwareDialog::uploading() const { return following_; }

// Forgets the previous printer's versions first, so that Upload stays disabled until
// showVersions() sets versionsKnown_ again. The branches that ask nothing call dropRequest(), or a
// late answer for the previous printer would fill the window; fetchVersions() needs no such call,
// as a new request drops the running one.
void FirmwareDialog::printerChanged() {
    versionsKnown_ = false;
    showShortened(current_, tr("\u2014"), shownNameChars);
    version_->clear();
    const std::optional<Printer> chosen = printer_->printer();
    if (!chosen) {
        dropRequest();
        if (!showOffline()) showInfo(tr("No printer selected: choose the connected printer to update."));
    } else if (!chosen->canPrint()) {
        // Opened for a printer model: there is nothing to ask the service and nothing to do.
        dropRequest();
        showInfo(tr("%1 is an archetype, a printer model: it has no firmware to upload.").arg(printerText(*chosen)));
    } else {
        clearStatus();
        fetchVersions();
    }
    updateActions();
}

void FirmwareDialog::reconnected() { printer_->reload(service()); }

// Matches the controls updateActions() enables when idle: the chooser until a printer that can
// print is chosen, then the field of the checked source.
QWidget* FirmwareDialog::firstInput() const {
    const std::optional<Printer> chosen = printer_->printer();
    if (!chosen || !chosen->canPrint()) return printer_;
    return byVersion_->isChecked() ? static_cast<QWidget*>(version_) : imagePath_;
}

void FirmwareDialog::waitingChanged() { updateActions(); }

bool FirmwareDialog::mayClose() {
    return !following_ ||
           confirm(tr("Upload Firmware"),
                   tr("The upload of %1 goes on in the print service; closing this window only stops showing its "
                      "progress. Close the window?")
                       .arg(target_));
}

Json::Value FirmwareDialog::printerParams() const {
    Json::Value params(Json::objectValue);
    params["printer"] = printer_->key();
    return params;
}

void FirmwareDialog::fetchVersions() {
    // After an upload the installed version is already known; the list of offers follows.
    if (!versionsKnown_) showShortened(current_, tr("Loading\u2026"), shownNameChars);
    request("firmware.versions", printerParams(), tr("reading the firmware versions"),
            [this](const Json::Value& versions) { showVersions(versions); },
            [this](const QString&) {
                // After a failed first load versionsKnown_ stays false, which keeps Upload
                // disabled even for an image file. A failed refresh after an upload leaves the
                // installed version on show.
                if (!versionsKnown_) showShortened(current_, tr("\u2014"), shownNameChars);
            });
}

void FirmwareDialog::showVersions(const Json::Value& versions) {
    versionsKnown_ = true;
    const QString current = displayText(member(versions, "current"));
    showShortened(current_, current, shownKeyChars);
    version_->clear();
    for (const Json::Value& offered : member(versions, "available")) {
        const QString text = displayText(offered);
        const QString shown = shortened(text, shownNameChars);
        // The row may be shortened or marked, so the whole version goes along as item data, which
        // upload() sends: with 2.1 installed the row reads "2.1 (installed)" and carries "2.1".
        version_->addItem(text == current ? tr("%1 (installed)").arg(shown) : shown, text);
        if (shown != text) version_->setItemData(version_->count() - 1, plainToolTip(text), Qt::ToolTipRole);
    }
    // Offer the newest by default: that is what a person opening this window usually wants.
    version_->setCurrentIndex(version_->count() - 1);
    const Json::Value& running = member(versions, "upload");
    // An object here means an upload was already running when the service answered. target_ is
    // needed at once by mayClose() and later by follow(); the first poll comes pollIntervalMs from
    // now.
    if (running.isObject()) {
        target_ = displayText(member(running, "target"));
        progress_->setValue(intOf(member(running, "progress"), 0));
        showInfo(tr("An upload of %1 is running.").arg(shortened(target_, shownNameChars)));
        following_ = true;
        poll_->start();
    }
    updateActions();
}

void FirmwareDialog::updateActions() {
    // Between two polls no request is waiting, so without following_ the controls would come on
    // for pollIntervalMs and go off again each time.
    const bool idle = !following_ && !waiting();
    const std::optional<Printer> chosen = printer_->printer();
    const bool printer = chosen && chosen->canPrint();
    // Locked as well, because poll() asks about the printer chosen at that moment; a change during
    // an upload would follow the wrong one.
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

// Works in a fixed order: build the request, drop a repeated click, ask, remember the choice,
// send. Problems with the file return before following_ is set, so the window stays usable. The
// printer and the idle state are tested here too, since a caller need not come through the button.
void FirmwareDialog::upload() {
    const std::optional<Printer> printer = printer_->printer();
    if (!printer || following_ || waiting()) return;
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
        // Tested before reading, so that an oversized file is not loaded: 4194304 bytes pass,
        // 4194305 do not.
        if (info.size() > maxImageBytes) {
            showError(tr("%1 is larger than %2; it is not a firmware image.").arg(path, sizeText(maxImageBytes)));
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            showError(tr("Cannot read %1: %2").arg(path, file.errorString()));
            return;
        }
        // JSON strings carry text, so the bytes go as base64, which makes four characters of every
        // three bytes: the largest image allowed becomes 5592408 characters.
        const QByteArray image = file.readAll().toBase64();
        params["fileName"] = toUtf8(info.fileName());
        params["image"] = std::string(image.constData(), static_cast<std::size_t>(image.size()));
        what = tr("the image %1").arg(info.fileName());
    }
    // Compares the complete request, image included, so it has to follow the code that fills
    // params. It comes before the question so that a double-click asks once.
    if (!freshIntent(params)) return;
    if (!confirm(tr("Upload Firmware"),
                 tr("Install %1 on %2?\n\nKeep the printer switched on and connected until the upload has "
                    "finished.")
                     .arg(what, printerText(*printer)))) {
        showInfo(tr("Upload cancelled."));
        return;
    }
    // Remembered only after a yes. A version upload leaves the stored image path as it was.
    setSetting(QStringLiteral("source"), byVersion_->isChecked() ? QStringLiteral("version") : QStringLiteral("file"));
    if (byFile_->isChecked()) setSetting(QStringLiteral("imagePath"), imagePath_->text().trimmed());

    progress_->setValue(0);
    // From here the service may be installing: closing asks first.
    following_ = true;
    target_ = what;
    request(
        "firmware.upload", params, tr("starting the upload"),
        [this](const Json::Value& status) {
            // Until now target_ held a description such as "firmware 2.1"; the service's own name
            // replaces it, because follow() compares it with the version the printer reports. The
            // message goes out before follow(), which may already show the outcome.
            target_ = displayText(member(status, "target"));
            showInfo(tr("Uploading %1\u2026").arg(shortened(target_, shownNameChars)));
            follow(status);
        },
        [this](const QString&) {
            // Takes back what was set before the request, or the controls would stay disabled;
            // request() has already shown the cause.
            following_ = false;
            updateActions();
        });
}

// Runs once per timer start, and follow() starts the timer again while the upload runs. An answer
// that takes 300 ms therefore puts the questions about 500 ms apart.
void FirmwareDialog::poll() {
    request("firmware.status", printerParams(), tr("asking how the upload goes"),
            [this](const Json::Value& status) { follow(status); },
            [this](const QString&) {
                // The outcome is unknown; stop asking and let the user look again.
                following_ = false;
                progress_->setValue(0);
                updateActions();
            });
}

// Handles the first answer to an upload as well as each poll. A state other than "running" ends
// the following, whatever it is called.
void FirmwareDialog::follow(const Json::Value& status) {
    const QString state = displayText(member(status, "state"));
    progress_->setValue(intOf(member(status, "progress"), 0));
    if (state == QLatin1String("running")) {
        following_ = true;
        poll_->start();
        updateActions();
        return;
    }
    following_ = false;
    poll_->stop();
    const QString installed = displayText(member(status, "version"));
    showShortened(current_, installed, shownKeyChars);
    // Either sign counts as success. With target 2.1, a printer that reports 2.1 has it installed
    // under any final state; one that reports 2.0 in a state other than "done" gets the error.
    if (state == QLatin1String("done") || installed == target_) {
        progress_->setValue(100);
        showInfo(tr("Firmware %1 is installed.").arg(shortened(installed, shownNameChars)));
        // Moves the "(installed)" mark to the new version. It is called directly rather than
        // through printerChanged(), which would clear the message just shown and the installed
        // version.
        fetchVersions();
    } else {
        progress_->setValue(0);
        showError(tr("The upload ended without installing %1; the printer runs %2.")
                      .arg(shortened(target_, shownNameChars), shortened(installed, shownNameChars)));
    }
    updateActions();
}

}  // namespace tessarix::dialogs
