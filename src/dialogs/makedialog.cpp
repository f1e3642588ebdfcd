/*
 * Gathers a file, a printer, a job name and, for models, an extruder and a slicing profile, and
 * submits them as one job. One class serves both kinds of request: the kind picks the texts and
 * settings group and decides whether the slicing widgets exist. Changes of file, printer or
 * waiting state end in updateActions(), which alone decides whether Make is enabled. The user's
 * wish to print is kept apart from the check box, so that it outlives a printer that cannot print.
 */
#include "dialogs/makedialog.h"

#include "dialogs/fittext.h"
#include "dialogs/jsontext.h"
#include "dialogs/plaintext.h"
#include "dialogs/printerchooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarix::dialogs {

// For a GCode request extruder_, profile_ and profileSummary_ stay null, so code that uses them
// has to check the kind first. The signals are connected before setFile() and printerChanged()
// fill in the first state.
MakeDialog::MakeDialog(TessarixQt& service, QSettings* settings, const Printer* printer, const MakeRequest& request)
    : DialogWindow(service, settings,
                   request.kind == MakeRequest::Model ? QStringLiteral("makeThingDialog")
                                                      : QStringLiteral("makeGCodeDialog"),
                   request.kind == MakeRequest::Model ? tr("Make Object") : tr("Make from GCode")),
      request_(request),
      wantPrint_(request.printWhenMade),
      printer_(new PrinterChooser(service, printer, true, nullptr)),
      fileInfo_(plainLabel()),
      jobName_(new QLineEdit),
      printWhenMade_(new QCheckBox(tr("&Print when made"))),
      make_(new QPushButton(tr("&Make"))) {
    const bool model = request.kind == MakeRequest::Model;
    fileInfo_->setObjectName(QStringLiteral("fileInfo"));
    fileInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileInfo_->setWordWrap(true);
    auto* changeFile = new QPushButton(tr("C&hange\u2026"));
    changeFile->setObjectName(QStringLiteral("changeFile"));
    changeFile->setAccessibleName(model ? tr("Change the model file") : tr("Change the GCode file"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileInfo_, 1);
    fileRow->addWidget(changeFile);

    jobName_->setObjectName(QStringLiteral("jobName"));
    jobName_->setAccessibleName(tr("Job name"));
    printWhenMade_->setObjectName(QStringLiteral("printWhenMade"));
    printWhenMade_->setAccessibleName(tr("Print when made"));
    make_->setObjectName(QStringLiteral("make"));
    make_->setAccessibleName(tr("Make the job"));
    make_->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(model ? tr("Model:") : tr("GCode file:"), fileRow);
    form->addRow(tr("Printer:"), printer_);
    form->addRow(tr("Job name:"), jobName_);
    if (model) {
        extruder_ = new QComboBox;
        extruder_->setObjectName(QStringLiteral("extruder"));
        extruder_->setAccessibleName(tr("Extruder"));
        extruder_->addItem(tr("Left"), static_cast<int>(SlicerConfiguration::Left));
        extruder_->addItem(tr("Right"), static_cast<int>(SlicerConfiguration::Right));
        extruder_->setCurrentIndex(extruder_->findData(static_cast<int>(request.extruder)));
        form->addRow(tr("Extruder:"), extruder_);

        profile_ = new QComboBox;
        profile_->setObjectName(QStringLiteral("profile"));
        profile_->setAccessibleName(tr("Slicing profile"));
        profileSummary_ = plainLabel();
        profileSummary_->setObjectName(QStringLiteral("profileSummary"));
        QStringList problems;
        // The combo box is filled in the order of profiles_, and its index is used directly as an
        // index into that vector. Sorting or filtering one without the other would submit the
        // wrong profile.
        profiles_ = loadProfiles(globalProfileDirectory(), &problems);
        for (const Profile& profile : profiles_) profile_->addItem(profile.name, profile.file);
        // The profile is remembered by name, not by position, so adding or removing others does
        // not change the choice. A name that is gone selects the first entry.
        const int remembered = profile_->findText(setting(QStringLiteral("profile")).toString());
        profile_->setCurrentIndex(remembered >= 0 ? remembered : 0);
        form->addRow(tr("Profile:"), profile_);
        form->addRow(QString(), profileSummary_);
        if (!problems.isEmpty()) showInfo(tr("Some profiles were skipped: %1").arg(firstAndCount(problems)));
        connect(profile_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MakeDialog::profileChanged);
        // The selection was made before the signal was connected, so the summary is filled by this
        // direct call.
        profileChanged();
    }
    form->addRow(QString(), printWhenMade_);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(make_, QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(tr("Close"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(statusArea());
    layout->addWidget(buttons);

    connect(make_, &QPushButton::clicked, this, &MakeDialog::make);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(changeFile, &QPushButton::clicked, this, &MakeDialog::chooseOtherFile);
    connect(printer_, &PrinterChooser::printerChanged, this, &MakeDialog::printerChanged);
    // Only a change made while the box is enabled counts as the user's wish. When printerChanged()
    // unticks the disabled box for an archetype, wantPrint_ stays as it was.
    connect(printWhenMade_, &QCheckBox::toggled, this, [this](bool on) {
        if (printWhenMade_->isEnabled()) wantPrint_ = on;
    });

    setFile(request.path);
    // A null name leaves the field empty, so that the file names the job through the placeholder
    // and effectiveJobName().
    if (!request.jobName.isNull()) jobName_->setText(request.jobName);
    if (model)
        orderTabs({changeFile, printer_, jobName_, extruder_, profile_, printWhenMade_, make_, close});
    else
        orderTabs({changeFile, printer_, jobName_, printWhenMade_, make_, close});
    printerChanged();
    restoreGeometryOr(QSize(520, 0));
}

// Takes over the path even when it cannot be used, so that the window shows what is wrong with it
// and the next file choice starts in its folder. The name field's text is left alone; only its
// placeholder follows the file.
void MakeDialog::setFile(const QString& path) {
    request_.path = path;
    const QFileInfo info(path);
    QFile file(path);
    QString problem;
    const QString shownPath = shortened(path, shownPathChars, Qt::ElideMiddle);
    // Runs from the most general problem to the most specific, so the first match gives the
    // clearest message. Opening the file is the real test of whether it can be read; it is closed
    // again when file goes out of scope.
    if (path.isEmpty())
        problem = tr("No file given");
    else if (!info.exists())
        problem = tr("File not found: %1").arg(shownPath);
    else if (!info.isFile())
        problem = tr("Not a file: %1").arg(shownPath);
    else if (!file.open(QIODevice::ReadOnly))
        problem = tr("Cannot read %1: %2").arg(shownPath, file.errorString());
    fileUsable_ = problem.isEmpty();
    fileInfo_->setToolTip(plainToolTip(info.absoluteFilePath()));
    // Publishes the outcome as a property of the label, so it can be read without comparing
    // translated texts.
    fileInfo_->setProperty("usable", fileUsable_);
    if (fileUsable_) {
        fileInfo_->setText(tr("%1   %2").arg(shortened(info.fileName(), shownPathChars, Qt::ElideMiddle),
                                              sizeText(info.size())));
        fileInfo_->setStyleSheet(QString());
    } else {
        fileInfo_->setText(problem);
        fileInfo_->setStyleSheet(QStringLiteral("color: #8a1111;"));
    }
    // The file names the job unless the caller or the user gave it a name.
    jobName_->setPlaceholderText(shortened(info.completeBaseName(), shownNameChars));
    updateActions();
}

void MakeDialog::chooseOtherFile() {
    const bool model = request_.kind == MakeRequest::Model;
    const QString path = chooseFile(model ? tr("Choose a model") : tr("Choose a GCode file"),
                                    QFileInfo(request_.path).absolutePath(),
                                    model ? tr("Models (*.stl *.obj *.thing);;All files (*)")
                                          : tr("GCode files (*.gcode *.gco *.g);;All files (*)"));
    // An empty path keeps the present file.
    if (!path.isEmpty()) setFile(path);
}

// Example: with the box ticked, choosing an archetype unticks and disables it while wantPrint_
// stays true; choosing a real printer afterwards enables it and ticks it again.
void MakeDialog::printerChanged() {
    const std::optional<Printer> printer = printer_->printer();
    const bool canPrint = printer && printer->canPrint();
    // An archetype has no machine to print on, so it can only make the file.
    printWhenMade_->setEnabled(canPrint);
    // The wish is held in a local across setChecked(), whose toggled signal can write to
    // wantPrint_.
    const bool keep = wantPrint_;
    printWhenMade_->setChecked(canPrint && keep);
    wantPrint_ = keep;
    printWhenMade_->setToolTip(canPrint || !printer ? QString() : tr("An archetype can only make files"));
    const QString noPrinter = tr("No printer selected: choose the printer to make this for.");
    if (!printer) {
        if (!showOffline()) showInfo(noPrinter);
    } else if (statusLine()->text() == noPrinter)
        clearStatus();
    updateActions();
}

void MakeDialog::profileChanged() {
    const int index = profile_->currentIndex();
    // A combo box without a selection reports -1; the summary then stays as it is.
    if (index < 0 || index >= static_cast<int>(profiles_.size())) return;
    const Profile& profile = profiles_[static_cast<std::size_t>(index)];
    profileSummary_->setText(profileSummary(profile));
    profileSummary_->setToolTip(profile.file.isEmpty() ? tr("Built-in profile") : plainToolTip(profile.file));
}

void MakeDialog::updateActions() {
    // One click, one job: Make stays off until the service has answered.
    make_->setEnabled(fileUsable_ && printer_->printer().has_value() && !waiting());
}

void MakeDialog::waitingChanged() { updateActions(); }

void MakeDialog::reconnected() { printer_->reload(service()); }

QWidget* MakeDialog::firstInput() const {
    return printer_->printer() ? static_cast<QWidget*>(jobName_) : printer_;
}

// The whole name, unlike the placeholder, which may be shortened. Spaces alone count as no name,
// and only the last suffix is dropped: "bracket.v2.stl" gives "bracket.v2".
QString MakeDialog::effectiveJobName() const {
    const QString typed = jobName_->text().trimmed();
    return typed.isEmpty() ? QFileInfo(request_.path).completeBaseName() : typed;
}

// Checks again what updateActions() checks, because the method is public and can be called without
// the button. The file is not opened again here: fileUsable_ tells how it was when setFile() ran.
void MakeDialog::make() {
    const std::optional<Printer> printer = printer_->printer();
    if (!printer || !fileUsable_ || waiting()) return;
    const bool model = request_.kind == MakeRequest::Model;
    const QString name = effectiveJobName();
    Json::Value params(Json::objectValue);
    params["printer"] = printer->key().name();
    params["kind"] = model ? "model" : "gcode";
    // A relative path is resolved against this program's working directory before it is sent, so
    // its meaning does not depend on where the service runs.
    params["file"] = toUtf8(QFileInfo(request_.path).absoluteFilePath());
    params["name"] = toUtf8(name);
    params["print"] = printWhenMade_->isChecked();
    if (model) {
        const bool left = extruder_->currentData().toInt() == SlicerConfiguration::Left;
        params["extruder"] = left ? "left" : "right";
        // Without a selection the index is -1 and the first profile is taken, which needs
        // profiles_ to hold at least one.
        const Profile& profile = profiles_[static_cast<std::size_t>(std::max(0, profile_->currentIndex()))];
        params["profile"]["name"] = toUtf8(profile.name);
        params["profile"]["settings"] = profile.settings;
        // Remembered before freshIntent() is asked, so the choice is kept even if nothing is
        // submitted.
        setSetting(QStringLiteral("profile"), profile.name);
    }
    // Gets the complete parameters, so it has to come after the last of them is set. When it
    // returns false, nothing is sent.
    if (!freshIntent(params)) return;
    // The callback gets its own copies of the printer and the name, because the user can change
    // both fields before the reply arrives and the message has to describe the job that was sent.
    const Printer target = *printer;
    request("jobs.submit", params, tr("submitting the job"), [this, name, target](const Json::Value& job) {
        // member() and displayText() turn a missing or mistyped id into an empty text, so an odd
        // reply still produces a message.
        const QString id = shortened(displayText(member(job, "id")), shownKeyChars);
        const QString shownName = shortened(name, shownNameChars);
        // Only the exact state "printing" is reported as printing; a missing state or any other
        // one is reported as made.
        if (displayText(member(job, "state")) == QLatin1String("printing"))
            showInfo(tr("Job %1 \u201c%2\u201d is printing on %3.").arg(id, shownName, printerText(target)));
        else
            showInfo(tr("Job %1 \u201c%2\u201d was made for %3.").arg(id, shownName, printerText(target)));
    });
}

}  // namespace tessarix::dialogs
