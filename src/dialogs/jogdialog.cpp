/*
 * Builds a window that moves a printer's axes by a chosen step, homes them and shows their
 * position. A click on the pad becomes a JSON request carrying the printer's key, and the reply is
 * itself a position, so reading, moving and homing all end in showPosition. Choosing another
 * printer first blanks the position, then either explains why nothing can move or asks for the new
 * one. The buttons collected in actions_ are switched together, from the chosen printer and
 * whether a request is still waiting.
 */
#include "dialogs/jogdialog.h"

#include "dialogs/jsontext.h"
#include "dialogs/printerchooser.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarix::dialogs {
namespace {

// Step lengths in millimetres. defaultStep has to be one of them, since the constructor looks it
// up here when the remembered step is not in the list.
const double steps[] = {0.1, 1, 5, 10, 50};
constexpr double defaultStep = 10;
// The index is shared with axes_. The lower case letter is the member name in a position reply,
// the upper case one is what the window shows.
const char axisLetters[] = {'x', 'y', 'z'};

}  // namespace

// The order matters in places: the remembered step is chosen before its signal is connected, and
// printerChanged() runs only after the buttons and labels it changes exist.
JogDialog::JogDialog(TessarixQt& service, const Printer* printer)
    : DialogWindow(service, service.settings(), QStringLiteral("directControls"), tr("Jog Controls")),
      printer_(new PrinterChooser(service, printer, false, nullptr)),
      step_(new QComboBox),
      homed_(new QLabel) {
    step_->setObjectName(QStringLiteral("step"));
    step_->setAccessibleName(tr("Step"));
    // The text follows the language's number format, while the item data keeps the plain number
    // that step() reads back.
    for (double mm : steps) step_->addItem(tr("%L1 mm").arg(mm), mm);
    // findData gives -1 for a step that is not offered. A remembered 7 therefore falls back to 10,
    // while a remembered 5 selects the third entry.
    const int remembered = step_->findData(setting(QStringLiteral("step"), defaultStep).toDouble());
    step_->setCurrentIndex(remembered >= 0 ? remembered : step_->findData(defaultStep));

    auto* positionBox = new QGroupBox(tr("Position"));
    auto* positionRow = new QHBoxLayout(positionBox);
    for (int i = 0; i < 3; ++i) {
        axes_[i] = new QLabel;
        axes_[i]->setObjectName(QStringLiteral("pos") + QChar(axisLetters[i]).toUpper());
        // As wide as the widest position this language writes, so that moving changes no width.
        axes_[i]->setMinimumWidth(axes_[i]->fontMetrics().horizontalAdvance(
            tr("%1 %L2 mm").arg(QLatin1Char('Z')).arg(-888.88, 0, 'f', 2)));
        positionRow->addWidget(axes_[i]);
    }
    homed_->setObjectName(QStringLiteral("homed"));
    positionRow->addWidget(homed_, 1);
    auto* refresh = new QPushButton(tr("&Update"));
    refresh->setObjectName(QStringLiteral("refreshPosition"));
    refresh->setAccessibleName(tr("Update the position"));
    refresh->setToolTip(tr("Ask the printer where it is"));
    positionRow->addWidget(refresh);

    // Makes a button and also adds it to actions_, so that updateActions() switches it. A button
    // made without this helper has to be added by hand, as refresh is below.
    auto button = [this](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setToolTip(tip);
        // Named as it reads, so that voice control finds "Y+"; what it does is its description.
        b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        b->setAccessibleDescription(tip);
        b->setMinimumSize(64, 40);
        actions_.push_back(b);
        return b;
    };
    // The pad stands for the machine's axes: X+ is to the right in every language, so it is not
    // mirrored for right-to-left languages.
    auto* padArea = new QWidget;
    padArea->setObjectName(QStringLiteral("jogPad"));
    padArea->setLayoutDirection(Qt::LeftToRight);
    auto* pad = new QGridLayout(padArea);
    pad->setContentsMargins(0, 0, 0, 0);
    const QString minus = QStringLiteral("\u2212");
    QPushButton* yPlus = button(QStringLiteral("jogYPlus"), QStringLiteral("Y+"), tr("Move Y forward by the step"));
    QPushButton* yMinus = button(QStringLiteral("jogYMinus"), QStringLiteral("Y") + minus, tr("Move Y back by the step"));
    QPushButton* xMinus = button(QStringLiteral("jogXMinus"), QStringLiteral("X") + minus, tr("Move X left by the step"));
    QPushButton* xPlus = button(QStringLiteral("jogXPlus"), QStringLiteral("X+"), tr("Move X right by the step"));
    QPushButton* zPlus = button(QStringLiteral("jogZPlus"), QStringLiteral("Z+"), tr("Move Z up by the step"));
    QPushButton* zMinus = button(QStringLiteral("jogZMinus"), QStringLiteral("Z") + minus, tr("Move Z down by the step"));
    QPushButton* homeButton = button(QStringLiteral("home"), tr("&Home"), tr("Move every axis to its home"));
    pad->addWidget(yPlus, 0, 1);
    pad->addWidget(xMinus, 1, 0);
    pad->addWidget(homeButton, 1, 1);
    pad->addWidget(xPlus, 1, 2);
    pad->addWidget(yMinus, 2, 1);
    // Column 3 holds no widget: its 24 pixels set the Z buttons apart from the X and Y cross.
    pad->setColumnMinimumWidth(3, 24);
    pad->addWidget(zPlus, 0, 4);
    pad->addWidget(zMinus, 2, 4);
    actions_.push_back(refresh);

    auto* form = new QFormLayout;
    form->addRow(tr("Printer:"), printer_);
    form->addRow(tr("Step:"), step_);

    auto* padRow = new QHBoxLayout;
    padRow->addStretch();
    padRow->addWidget(padArea);
    padRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(positionBox);
    layout->addLayout(padRow);
    layout->addStretch();
    layout->addWidget(statusArea());

    connect(xPlus, &QPushButton::clicked, this, [this] { jog('x', 1); });
    connect(xMinus, &QPushButton::clicked, this, [this] { jog('x', -1); });
    connect(yPlus, &QPushButton::clicked, this, [this] { jog('y', 1); });
    connect(yMinus, &QPushButton::clicked, this, [this] { jog('y', -1); });
    connect(zPlus, &QPushButton::clicked, this, [this] { jog('z', 1); });
    connect(zMinus, &QPushButton::clicked, this, [this] { jog('z', -1); });
    connect(homeButton, &QPushButton::clicked, this, &JogDialog::home);
    connect(refresh, &QPushButton::clicked, this, &JogDialog::fetchPosition);
    // Connected after the remembered step was selected, so that opening the window does not write
    // the setting back.
    connect(step_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { setSetting(QStringLiteral("step"), step()); });
    connect(printer_, &PrinterChooser::printerChanged, this, &JogDialog::printerChanged);

    orderTabs({printer_, step_, refresh, yPlus, xMinus, homeButton, xPlus, yMinus, zPlus, zMinus});
    // Called directly once, so that the window opens with the status, buttons and position that
    // belong to its first printer.
    printerChanged();
    restoreGeometryOr(QSize(460, 0));
}

double JogDialog::step() const { return step_->currentData().toDouble(); }

// Blanks the position first, so that the coordinates of the printer chosen before never stand
// beside the new one's name. Only a printer that can print is asked for its position.
void JogDialog::printerChanged() {
    showPosition(Json::Value());
    const std::optional<Printer> chosen = printer_->printer();
    updateActions();
    if (!chosen) {
        // The hint appears only when showOffline() returns false, so it does not replace the
        // offline message.
        if (!showOffline()) showInfo(tr("No printer selected: choose a connected printer to move."));
        return;
    }
    if (!chosen->canPrint()) {
        dropRequest();
        showInfo(tr("%1 is an archetype, a printer model: it has no axes to move.").arg(printerText(*chosen)));
        return;
    }
    clearStatus();
    fetchPosition();
}

void JogDialog::reconnected() { printer_->reload(service()); }

// With a printer chosen the step comes first, otherwise the chooser. The cast gives both branches
// of the conditional one pointer type.
QWidget* JogDialog::firstInput() const {
    return printer_->printer() ? static_cast<QWidget*>(step_) : printer_;
}

void JogDialog::waitingChanged() { updateActions(); }

void JogDialog::updateActions() {
    const std::optional<Printer> chosen = printer_->printer();
    // One click, one move: nothing can be asked again while the service has not answered.
    const bool movable = chosen && chosen->canPrint() && !waiting();
    for (QPushButton* action : actions_) action->setEnabled(movable);
}

// Accepts any JSON value. One that is not an object, or lacks an axis, shows a dash for that axis:
// {"x": 12.5} gives "X 12.50 mm" in English and dashes for Y and Z. Passing a null value is thus
// the way to blank the display.
void JogDialog::showPosition(const Json::Value& position) {
    for (int i = 0; i < 3; ++i) {
        const char name[2] = {axisLetters[i], 0};
        // The isObject() test comes first because JsonCpp does not allow a member lookup by name
        // on a number, a string or an array.
        const Json::Value& value = position.isObject() ? position[name] : Json::Value::nullSingleton();
        const QString letter = QString(QChar(axisLetters[i]).toUpper());
        axes_[i]->setText(value.isNumeric() ? tr("%1 %L2 mm").arg(letter).arg(value.asDouble(), 0, 'f', 2)
                                            : tr("%1 \u2014").arg(letter));
    }
    const Json::Value& homed = position.isObject() ? position["homed"] : Json::Value::nullSingleton();
    // Three outcomes: true, false, and no text at all when the reply does not say. This also
    // replaces the loading text left by fetchPosition().
    homed_->setText(!homed.isBool() ? QString() : homed.asBool() ? tr("homed") : tr("not homed"));
}

// Builds a new object on each call, so that jog() can add its own members to it.
Json::Value JogDialog::printerParams() const {
    Json::Value params(Json::objectValue);
    params["printer"] = printer_->key();
    return params;
}

// The loading text stands in homed_ and has to go on both paths: showPosition() overwrites it on
// success, the failure callback clears it. The axis labels keep what they showed until a reply
// arrives.
void JogDialog::fetchPosition() {
    homed_->setText(tr("Loading\u2026"));
    request("machine.position", printerParams(), tr("reading the position"),
            [this](const Json::Value& position) { showPosition(position); },
            [this](const QString&) { homed_->clear(); });
}

void JogDialog::jog(char axis, int direction) {
    // The disabled buttons already prevent this, but the method is public and can be called
    // without a click.
    if (!printer_->printer() || waiting()) return;
    Json::Value params = printerParams();
    params["axis"] = std::string(1, axis);
    // The sign carries the direction: with a step of 10, X− sends a distance of -10.
    params["distance"] = direction * step();
    request("machine.jog", params, tr("moving %1").arg(QChar(axis).toUpper()),
            [this](const Json::Value& position) {
                // The position shown comes from the reply and is not added up here, so the display
                // does not drift from what the service reports.
                showPosition(position);
                clearStatus();
            });
}

// Guarded like jog(). The reply is taken as the position after homing, and without a successful
// reply the old position stays on show.
void JogDialog::home() {
    if (!printer_->printer() || waiting()) return;
    request("machine.home", printerParams(), tr("homing"), [this](const Json::Value& position) {
        showPosition(position);
        showInfo(tr("All axes are home."));
    });
}

}  // namespace tessarix::dialogs
