/*
 * Reads a printer's onboard values, shows them as a form and writes the changed ones back. A reply
 * is parsed into fields, showFields() builds one row for each of them and keeps its starting text,
 * and later questions about changes compare the editor with that text. Edits lead to validate(),
 * which marks the rows and sets the buttons. Changing the printer or reloading throws the form
 * away, so those paths ask first when there are changes. After a write the form is rebuilt from
 * the reply, which makes the values reported there the new starting point.
 */
#include "dialogs/onboarddialog.h"

#include "dialogs/fittext.h"
#include "dialogs/jsontext.h"
#include "dialogs/plaintext.h"
#include "dialogs/printerchooser.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarix::dialogs {
namespace {

// The text form of a check box. It serves both as a row's original and as its current text, so the
// two sides have to use the same constants.
const QString trueText = QStringLiteral("true");
const QString falseText = QStringLiteral("false");

// Style sheet rules that select on a property are not applied again when the property changes, so
// the widget is unpolished and polished. This is costly, hence the early return: validate() runs
// on each edit and mostly finds nothing to change. A property never set reads as false.
void setFlag(QWidget* widget, const char* name, bool on) {
    if (widget->property(name).toBool() == on) return;
    widget->setProperty(name, on);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace

OnboardDialog::OnboardDialog(TessarixQt& service, const Printer* printer)
    : DialogWindow(service, service.settings(), QStringLiteral("onboardPreferences"), tr("Onboard Preferences")),
      printer_(new PrinterChooser(service, printer, false, nullptr)),
      box_(new QGroupBox(tr("Values in the printer's memory"))),
      values_(new QScrollArea),
      validation_(plainLabel()),
      reload_(new QPushButton(tr("&Reload"))),
      write_(new QPushButton(tr("&Write Changes"))) {
    box_->setObjectName(QStringLiteral("values"));
    // A printer with many values scrolls them instead of growing the window past the screen.
    values_->setObjectName(QStringLiteral("valuesArea"));
    values_->setFrameShape(QFrame::NoFrame);
    // Lets the form take the width of the scroll area, so its editors grow with the window.
    values_->setWidgetResizable(true);
    (new QVBoxLayout(box_))->addWidget(values_);
    // Bad input is framed red, changed values are bold: both visible before anything is written.
    box_->setStyleSheet(QStringLiteral("QLineEdit[invalid=\"true\"] { border: 1px solid #c0392b; background: #fdf0ef; }"
                                       "QLabel[changed=\"true\"], QCheckBox[changed=\"true\"] { font-weight: bold; }"));
    validation_->setObjectName(QStringLiteral("validation"));
    validation_->setWordWrap(true);
    validation_->setStyleSheet(QStringLiteral("color: #8a1111;"));
    // Room for two lines, always kept: messages come and go without the window growing each
    // time. The first problem shows, the tool tip lists them all.
    validation_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The fixed height goes with the Ignored width above: a long message neither widens the window
    // nor moves what is below it.
    validation_->setFixedHeight(validation_->fontMetrics().lineSpacing() * 2 + 4);
    reload_->setObjectName(QStringLiteral("reload"));
    reload_->setAccessibleName(tr("Reload the values from the printer"));
    write_->setObjectName(QStringLiteral("write"));
    // Named by its text, which counts the changes; the description says what it does.
    write_->setAccessibleDescription(tr("Write the changed values"));
    write_->setDefault(true);

    auto* top = new QFormLayout;
    top->addRow(tr("Printer:"), printer_);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(reload_, QDialogButtonBox::ResetRole);
    buttons->addButton(write_, QDialogButtonBox::AcceptRole);
    // Kept as a member because showFields() sets the tab order anew for each form and needs the
    // button at its end.
    close_ = buttons->addButton(QDialogButtonBox::Close);
    close_->setObjectName(QStringLiteral("close"));
    close_->setAccessibleName(tr("Close"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(box_);
    layout->addWidget(validation_);
    layout->addStretch();
    layout->addWidget(statusArea());
    layout->addWidget(buttons);

    connect(reload_, &QPushButton::clicked, this, &OnboardDialog::reload);
    connect(write_, &QPushButton::clicked, this, &OnboardDialog::write);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(printer_, &PrinterChooser::printerChanged, this, &OnboardDialog::printerChanged);

    printerChanged();
    restoreGeometryOr(QSize(480, 0));
}

// shownPrinterIndex_ is the printer whose values the form holds, the chooser's index the one just
// asked for. They differ only until the user has agreed to lose any edits. If the answer is no,
// the chooser is already back on the old printer and the form was never touched.
void OnboardDialog::printerChanged() {
    const int wanted = printer_->currentIndex();
    if (wanted == shownPrinterIndex_) return;
    if (hasChanges()) {
        // While the question is open the chooser shows the printer whose edits these are.
        {
            // Without the blocker, putting the index back would emit the chooser's signals and
            // enter this method again while the question is being prepared.
            const QSignalBlocker blocker(printer_);
            printer_->setCurrentIndex(shownPrinterIndex_);
        }
        if (!confirm(tr("Onboard Preferences"), tr("Discard the changed values of the printer shown now?"))) return;
        const QSignalBlocker blocker(printer_);
        printer_->setCurrentIndex(wanted);
    }
    // Recorded before the form is emptied, so a further call with the same index returns at the
    // top.
    shownPrinterIndex_ = wanted;
    showFields({});
    if (!printer_->printer()) {
        dropRequest();
        if (!showOffline()) showInfo(tr("No printer selected: choose the connected printer whose values to edit."));
        validate();
        return;
    }
    if (!machineChosen()) {
        // Opened for a printer model: there is no memory to read.
        dropRequest();
        showFields({}, tr("A printer model keeps no values."));
        showInfo(tr("%1 is an archetype, a printer model: it has no onboard values to edit.")
                     .arg(printerText(*printer_->printer())));
        return;
    }
    clearStatus();
    load();
}

// No entry has index -1, so printerChanged() does not take the printer for the one already shown,
// and reads its values again even if its index is the same as before.
void OnboardDialog::reconnected() {
    shownPrinterIndex_ = -1;
    printer_->reload(service());
}

void OnboardDialog::waitingChanged() {
    // writing_ lasts only as long as the request: it is cleared on failure as well as on success,
    // and mayClose() then goes back to looking at the rows.
    if (!waiting()) writing_ = false;
    validate();
}

bool OnboardDialog::machineChosen() const {
    const std::optional<Printer> chosen = printer_->printer();
    return chosen && chosen->canPrint();
}

// Null when a printer is chosen but its form has no rows, as while loading.
QWidget* OnboardDialog::firstInput() const {
    if (!machineChosen()) return printer_;
    return rows_.empty() ? nullptr : rows_.front().editor;
}

// The running write is checked first, because until its reply arrives the rows still differ from
// their originals and would be reported as not written.
bool OnboardDialog::mayClose() {
    // The question says what is true now: a write may be on its way, or done before these edits.
    if (writing_)
        return confirm(tr("Onboard Preferences"),
                       tr("The changed values are being written to the printer. Closing the window does not stop "
                          "that, but you will not see whether it succeeded. Close the window?"));
    QStringList unsaved;
    for (const Row& row : rows_)
        if (currentText(row) != row.original) unsaved << row.field.label;
    // With nothing changed the first operand is true and no question is asked.
    return unsaved.isEmpty() ||
           confirm(tr("Onboard Preferences"),
                   tr("Not written to the printer: %1. Discard these changes and close the window?")
                       .arg(unsaved.join(tr(", "))));
}

void OnboardDialog::reload() {
    if (hasChanges() && !confirm(tr("Onboard Preferences"), tr("Discard your changes and read the printer's values again?")))
        return;
    clearStatus();
    load();
}

// Drops the present form without asking, so callers settle the question of unsaved changes first.
// The emptied form also means that there is nothing to edit while the values are on their way.
void OnboardDialog::load() {
    if (!machineChosen()) return;
    showFields({}, tr("Loading\u2026"));
    Json::Value params(Json::objectValue);
    params["printer"] = printer_->key();
    request(
        "onboard.read", params, tr("reading the printer's values"),
        [this](const Json::Value& reply) {
            std::vector<OnboardField> fields;
            QString error;
            // A reply that cannot be parsed shows its error and an empty form, never part of the
            // fields.
            if (!parseOnboardFields(reply, &fields, &error)) {
                showError(error);
                showFields({});
                return;
            }
            showFields(fields);
        },
        [this](const QString&) { showFields({}); });
}

// Replaces the form, rows_ and the tab order together. With no fields it shows one line instead:
// the placeholder given, or a text that depends on whether a printer is chosen.
void OnboardDialog::showFields(const std::vector<OnboardField>& fields, const QString& placeholder) {
    // A new form, filled before it shows: rows added to a form on screen would lay it out again
    // for each row, and removing rows one by one costs as much.
    auto* values = new QWidget;
    form_ = new QFormLayout(values);
    // The old rows point to widgets that are deleted when the new form is put in place below, so
    // they have to be gone before anything walks rows_ again.
    rows_.clear();
    for (const OnboardField& field : fields) {
        Row row{field, plainLabel(), nullptr, QString()};
        // A label with a buddy reads an ampersand as a keyboard shortcut, so the field's name
        // passes through withoutMnemonics() first.
        row.label->setText(tr("%1:").arg(withoutMnemonics(shortened(field.label, shownNameChars))));
        if (shortened(field.label, shownNameChars) != field.label) row.label->setToolTip(plainToolTip(field.label));
        // A changed value's label turns bold: it has the bold width from the start, so that no
        // field moves when it does.
        QFont bold = row.label->font();
        bold.setBold(true);
        row.label->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(row.label->text()) + 1);
        const QString name = QStringLiteral("field_") + fromUtf8(field.name);
        if (field.type == OnboardField::Boolean) {
            auto* box = new QCheckBox;
            box->setChecked(field.value.asBool());
            row.original = field.value.asBool() ? trueText : falseText;
            // Connected after setChecked(), so filling the box does not start a validation while
            // its row is not yet in rows_.
            connect(box, &QCheckBox::toggled, this, &OnboardDialog::validate);
            row.editor = box;
        } else {
            auto* edit = new QLineEdit(fieldText(field));
            // Read back from the editor and not taken from fieldText(), so an untouched row
            // compares equal even if the line edit altered the text it was given.
            row.original = edit->text();
            if (field.type == OnboardField::Text) {
                // Only a hint: the editor accepts longer input, and validate() judges it with
                // parseFieldInput().
                if (field.maxLength > 0) edit->setPlaceholderText(tr("up to %1 characters").arg(field.maxLength));
            } else {
                edit->setPlaceholderText(tr("%L1 to %L2").arg(field.min).arg(field.max));
                edit->setAlignment(Qt::AlignRight);
                edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 16);
            }
            connect(edit, &QLineEdit::textEdited, this, &OnboardDialog::validate);
            row.editor = edit;
        }
        row.editor->setObjectName(name);
        // The accessible name is the whole label, even where the visible one is shortened.
        row.editor->setAccessibleName(field.label);
        row.label->setObjectName(name + QStringLiteral("_label"));
        row.label->setBuddy(row.editor);
        form_->addRow(row.label, row.editor);
        rows_.push_back(row);
    }
    if (fields.empty()) {
        auto* none = plainLabel(!placeholder.isEmpty()   ? placeholder
                                : printer_->printer() ? tr("No values read.")
                                                      : tr("No printer selected."));
        none->setObjectName(QStringLiteral("placeholder"));
        // Greyed-out text is too faint to read; the placeholder differs by its slant.
        QFont slanted = none->font();
        slanted.setItalic(true);
        none->setFont(slanted);
        form_->addRow(none);
    }
    // In one step, which deletes the form shown before.
    values_->setWidget(values);
    // The editors are new, so the tab order is built again: the chooser, the rows from top to
    // bottom, then the buttons.
    std::vector<QWidget*> order{printer_};
    for (const Row& row : rows_) order.push_back(row.editor);
    order.insert(order.end(), {reload_, write_, close_});
    orderTabs(order);
    // Comes last because it walks the finished rows and sets the buttons; for an empty form it
    // finds no changes and disables Write.
    validate();
}

QString OnboardDialog::currentText(const Row& row) const {
    if (auto* box = qobject_cast<QCheckBox*>(row.editor)) return box->isChecked() ? trueText : falseText;
    // showFields() makes only check boxes and line edits, so what is not a check box can be cast
    // without a test. A new kind of editor needs its own branch here.
    return static_cast<QLineEdit*>(row.editor)->text();
}

// Compares texts, not a flag set by editing: changing 200 to 210 and back to 200 leaves no change.
// Writing the same number differently, such as 200.0, does count as one.
bool OnboardDialog::hasChanges() const {
    for (const Row& row : rows_)
        if (currentText(row) != row.original) return true;
    return false;
}

Json::Value OnboardDialog::changedValues() const {
    Json::Value values(Json::objectValue);
    for (const Row& row : rows_) {
        const QString text = currentText(row);
        if (text == row.original) continue;
        QString error;
        const std::optional<Json::Value> value = parseFieldInput(row.field, text, &error);
        // All or nothing: one changed value that does not parse gives an empty object, which
        // write() takes as nothing to send. A partial set is never returned.
        if (!value) return Json::Value(Json::objectValue);
        values[row.field.name] = *value;
    }
    return values;
}

// Judges the whole form anew after each edit. With two changed rows, one of them invalid, the
// button reads "Write 2 Changes" but stays disabled, and the invalid row is framed and explained.
void OnboardDialog::validate() {
    QStringList problems;
    int changes = 0;
    for (const Row& row : rows_) {
        const QString text = currentText(row);
        QString error;
        // Unchanged rows are parsed too, so a value that already fails the check as read from the
        // printer keeps Write disabled until it is corrected.
        const bool ok = parseFieldInput(row.field, text, &error).has_value();
        const bool changed = text != row.original;
        if (!ok) problems << tr("%1 must be %2.").arg(shortened(row.field.label, shownNameChars), error);
        if (changed) ++changes;
        setFlag(row.editor, "invalid", !ok);
        setFlag(row.editor, "changed", changed);
        setFlag(row.label, "changed", changed);
        row.editor->setToolTip(ok ? QString() : plainToolTip(error));
    }
    valid_ = problems.isEmpty();
    validation_->setText(firstAndCount(problems));
    validation_->setToolTip(plainToolTip(problems.join(QLatin1Char('\n'))));
    const bool printer = machineChosen();
    // One click, one write: nothing can be asked again while the service has not answered.
    reload_->setEnabled(printer && !waiting());
    // Needs a printer that can print, a valid form, at least one change and no request under way.
    // A change in any of these has to lead back to this method.
    write_->setEnabled(printer && valid_ && changes > 0 && !waiting());
    write_->setText(changes == 0   ? tr("&Write Changes")
                    : changes == 1 ? tr("&Write 1 Change")
                                   : tr("&Write %1 Changes").arg(changes));
}

// Sends only the changed values, after the user has seen them listed as old and new text.
void OnboardDialog::write() {
    const std::optional<Printer> printer = printer_->printer();
    if (!printer || !valid_ || waiting()) return;
    // Taken before the question is shown; the same object is tested, passed to freshIntent() and
    // sent.
    const Json::Value values = changedValues();
    if (values.empty() || !freshIntent(values)) return;
    QStringList lines;
    for (const Row& row : rows_) {
        const QString text = currentText(row);
        if (text != row.original) lines << tr("%1: %2 \u2192 %3").arg(row.field.label, row.original, text);
    }
    if (!confirm(tr("Onboard Preferences"), tr("Write these values to the memory of %1?\n\n%2")
                                                 .arg(printerText(*printer), lines.join(QLatin1Char('\n'))))) {
        // Says so explicitly, since a declined question otherwise leaves no trace; the edits
        // remain in the form.
        showInfo(tr("Nothing was written."));
        return;
    }
    Json::Value params(Json::objectValue);
    params["printer"] = printer->key().name();
    params["values"] = values;
    // On failure the form stays as the user left it, so nothing typed is lost.
    const Printer target = *printer;
    // Counted now for the message, because showFields() replaces the rows before it is put
    // together.
    const int written = lines.size();
    // Set before the request, so that mayClose() gives the right warning from the moment the write
    // starts; waitingChanged() clears it.
    writing_ = true;
    request("onboard.write", params, tr("writing the values"), [this, target, written](const Json::Value& reply) {
        std::vector<OnboardField> fields;
        QString error;
        // The write itself succeeded here, so the message says that only the display failed. The
        // form is left alone, and its rows still count as changed.
        if (!parseOnboardFields(reply, &fields, &error)) {
            showError(tr("The values were written, but the reply cannot be shown: %1").arg(error));
            return;
        }
        // The rows are built from the reply, so their originals are the values it reports and the
        // count of changes drops to zero.
        showFields(fields);
        showInfo(tr("Wrote %1 to %2.").arg(written == 1 ? tr("1 value") : tr("%1 values").arg(written),
                                          printerText(target)));
    });
}

}  // namespace tessarix::dialogs
