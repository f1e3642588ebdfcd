/*
 * Shows the service's printers in two groups, those that can print and the archetypes, and opens
 * other windows for the selected one. Rows hold a printer's key and not its pointer, so an action
 * looks the printer up again in the service when it is triggered. The flag for the last attempt to
 * reach the service drives the connection line, the group titles and the buttons, so it has to be
 * set before they are redrawn. A refresh runs asynchronously through the base window, and its
 * outcome rebuilds the whole list, keeping the selection by key.
 */
#include "dialogs/controlpanel.h"

#include "dialogs/fittext.h"
#include "dialogs/jsontext.h"
#include "dialogs/plaintext.h"
#include "dialogs/printerchooser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace tessarix::dialogs {
namespace {

// The full printer key, stored on column 0. Group rows and the "None connected" row leave it
// empty, which is how other methods tell them from printers.
constexpr int keyRole = Qt::UserRole;
// What canPrint() said when the row was built. It is not updated afterwards, so it is as old as
// the list.
constexpr int connectedRole = Qt::UserRole + 1;

// The button gets its parent later, when the column's layout is nested in the window's layout. Its
// name also matters beyond lookup: the base window uses object names to give focus back after a
// wait.
QPushButton* addButton(QVBoxLayout* column, const QString& name, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    // A screen reader should not read out the mnemonic mark or the ellipsis: "Make &object…"
    // becomes "Make object".
    button->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QChar(0x2026)));
    button->setAccessibleDescription(tip);
    column->addWidget(button);
    return button;
}

}  // namespace

// The name "controlPanel" becomes the window's object name and so the prefix of its stored
// settings; changing it loses the saved geometry and folders. At the start the service counts as
// reachable when it reports no connection failure and has an address.
ControlPanel::ControlPanel(WidgetFactory& factory)
    : DialogWindow(factory.service(), factory.service().settings(), QStringLiteral("controlPanel"),
                   tr("Tessarix Control Panel")),
      factory_(factory),
      connection_(plainLabel()),
      printers_(new QTreeWidget),
      reachable_(service().connectionFailure().empty() && !service().addressText().empty()) {
    connection_->setObjectName(QStringLiteral("connection"));
    connection_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* refreshButton = new QPushButton(tr("&Refresh"));
    refreshButton->setObjectName(QStringLiteral("refresh"));
    refreshButton->setToolTip(tr("Ask the print service for its printers again"));
    refreshButton->setAccessibleName(tr("Refresh the printers"));
    refresh_ = refreshButton;

    printers_->setObjectName(QStringLiteral("printers"));
    printers_->setAccessibleName(tr("Printers"));
    printers_->setColumnCount(2);
    printers_->setHeaderLabels({tr("Printer"), tr("Key")});
    printers_->setRootIsDecorated(false);
    printers_->setUniformRowHeights(true);
    printers_->setAlternatingRowColors(true);
    printers_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A long key must not push the names out of sight: the key column is fitted to its contents
    // up to a bound (showPrinters), and the view shortens what does not fit with "…".
    printers_->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    // A tree's header stretches its last section by default, which would override the width that
    // showPrinters gives the key column.
    printers_->header()->setStretchLastSection(false);

    auto* buttons = new QVBoxLayout;
    jog_ = addButton(buttons, QStringLiteral("openDirectControls"), tr("&Jog controls\u2026"),
                     tr("Move the selected printer's axes"));
    makeThing_ = addButton(buttons, QStringLiteral("openMakeThing"), tr("Make &object\u2026"),
                           tr("Slice a model file for the selected printer"));
    makeGCode_ = addButton(buttons, QStringLiteral("openMakeGCode"), tr("Make from &GCode\u2026"),
                           tr("Make a job from a GCode file for the selected printer"));
    firmware_ = addButton(buttons, QStringLiteral("openFirmware"), tr("Upload &firmware\u2026"),
                          tr("Install other firmware on the selected printer"));
    onboard_ = addButton(buttons, QStringLiteral("openOnboard"), tr("Onboard &preferences\u2026"),
                         tr("Edit the values kept in the selected printer's memory"));
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(connection_, 1);
    top->addWidget(refreshButton);
    auto* middle = new QHBoxLayout;
    middle->addWidget(printers_, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(statusArea());

    connect(refreshButton, &QPushButton::clicked, this, &ControlPanel::refresh);
    connect(printers_, &QTreeWidget::itemSelectionChanged, this, &ControlPanel::updateButtons);
    // Group rows take no part in the choice: the arrow keys pass over them, so that a printer
    // stays selected (disabling them would disable their printers too).
    connect(printers_, &QTreeWidget::currentItemChanged, this, &ControlPanel::passOverGroupRow);
    // Enter or a double-click on a row: what the row is most often opened for.
    connect(printers_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Rows without a key are not printers. Clicking through the button, instead of opening the
        // window directly, keeps its rules: click() does nothing on a disabled button, so a row of
        // an out-of-date list opens nothing.
        if (!item || item->data(0, keyRole).toString().isEmpty()) return;
        (item->data(0, connectedRole).toBool() ? jog_ : makeThing_)->click();
    });
    connect(jog_, &QPushButton::clicked, this, [this] {
        if (Printer* printer = selectedPrinter()) factory_.showDirectControls(printer, nullptr);
    });
    connect(firmware_, &QPushButton::clicked, this, [this] {
        if (Printer* printer = selectedPrinter()) factory_.showFirmwareUploadDialog(printer, nullptr);
    });
    connect(onboard_, &QPushButton::clicked, this, [this] {
        if (Printer* printer = selectedPrinter()) factory_.showOnboardPreferences(printer, nullptr);
    });
    connect(makeThing_, &QPushButton::clicked, this, [this] { openMake(false); });
    connect(makeGCode_, &QPushButton::clicked, this, [this] { openMake(true); });

    // This comes after the layouts, because setTabOrder needs widgets of the same window. The base
    // adds its reconnect button at the end of the chain.
    orderTabs({refreshButton, printers_, jog_, makeThing_, makeGCode_, firmware_, onboard_});
    showConnection();
    showPrinters();
    // Last of the three, so that a connection failure replaces a listing error that showPrinters
    // may have put in the same status line.
    showOffline();
    restoreGeometryOr(QSize(620, 380));
}

void ControlPanel::refresh() {
    // Starting a second request would drop the one under way and begin the wait again.
    if (waiting()) return;
    // The base hands the fetched printers to the service before it calls the first callback, so
    // showPrinters can read them from there.
    requestPrinters(
        tr("fetching the printers"),
        [this] {
            // The flag goes first, since both show methods read it. The status is cleared before
            // the list is rebuilt, or an error raised while listing would be wiped out at once.
            reachable_ = true;
            clearStatus();
            showConnection();
            showPrinters();
        },
        [this](const QString& cause) {
            // The base has already logged the failure and shown its own message; the text below
            // replaces that with one about the printers.
            reachable_ = false;
            showError(tr("Could not fetch the printers: %1").arg(cause));
            showConnection();
            // The printers still listed are marked as what they are, and nothing is offered
            // for them until the service answers again.
            showPrinters();
        });
}

// Runs after the base's reconnect button has fetched and adopted the printers, so redrawing is
// enough and no further request is made.
void ControlPanel::reconnected() {
    reachable_ = true;
    showConnection();
    showPrinters();
}

// Called by the base both when a request starts and when it ends or is dropped, so the button
// follows the wait in both directions.
void ControlPanel::waitingChanged() { refresh_->setEnabled(!waiting()); }

QWidget* ControlPanel::firstInput() const { return printers_; }

void ControlPanel::showConnection() {
    const QString address = fromUtf8(service().addressText());
    // The last outcome decides: an error below never stands next to "Connected".
    if (reachable_) {
        connection_->setText(tr("Connected to %1").arg(shortened(address, shownPathChars, Qt::ElideMiddle)));
        connection_->setToolTip(plainToolTip(address));
        connection_->setProperty("connected", true);
    } else {
        connection_->setText(address.isEmpty() ? tr("Not connected to a print service")
                                               : tr("Not connected (last tried %1)")
                                                     .arg(shortened(address, shownPathChars, Qt::ElideMiddle)));
        connection_->setToolTip(plainToolTip(address));
        connection_->setProperty("connected", false);
    }
}

// Rebuilds the tree from the service's current list without asking over the network itself. Call
// it after a change to reachable_ too, because titles and buttons depend on it.
void ControlPanel::showPrinters() {
    // The key is copied before clear() deletes the rows; it is what finds the same printer among
    // the new ones, even if it has changed group.
    const std::string selected = [this] {
        const QList<QTreeWidgetItem*> items = printers_->selectedItems();
        return items.isEmpty() ? std::string() : toUtf8(items.first()->data(0, keyRole).toString());
    }();

    printers_->clear();
    std::list<Printer*> all;
    // If listing fails, the list stays empty and the window still shows both groups with a count
    // of 0.
    try {
        all = service().printers();
    } catch (const std::exception& e) {
        showError(tr("Could not list the printers: %1").arg(fromUtf8(e.what())));
    }
    auto* connected = new QTreeWidgetItem(printers_);
    auto* archetypes = new QTreeWidgetItem(printers_);
    int connectedCount = 0;
    int archetypeCount = 0;
    QTreeWidgetItem* reselect = nullptr;
    for (const Printer* printer : all) {
        auto* item = new QTreeWidgetItem(printer->canPrint() ? connected : archetypes);
        item->setText(0, isolated(shownName(printer->displayName())));
        item->setText(1, isolated(shownName(printer->key().name())));
        item->setToolTip(0, plainToolTip(fullPrinterText(*printer)));
        item->setToolTip(1, plainToolTip(fullPrinterText(*printer)));
        // The complete key, unlike the text in column 1, which is prepared for display and would
        // not do for a lookup.
        item->setData(0, keyRole, fromUtf8(printer->key().name()));
        item->setData(0, connectedRole, printer->canPrint());
        (printer->canPrint() ? connectedCount : archetypeCount)++;
        if (printer->key().name() == selected) reselect = item;
    }
    // Greyed-out text is too faint to read: the placeholder row keeps the colour of the others.
    const QBrush text = printers_->palette().brush(QPalette::Active, QPalette::Text);
    for (QTreeWidgetItem* group : {connected, archetypes}) {
        // Enabled but not selectable: passOverGroupRow relies on the missing flag to recognise
        // rows to skip.
        group->setFlags(Qt::ItemIsEnabled);
        group->setFirstColumnSpanned(true);
        QFont font = group->font(0);
        font.setBold(true);
        group->setFont(0, font);
        group->setExpanded(true);
    }
    // Printers kept from the last list while the service cannot be reached.
    const bool stale = !reachable_ && !all.empty();
    connected->setText(0, stale ? tr("Connected printers (%1, out of date)").arg(connectedCount)
                                : tr("Connected printers (%1)").arg(connectedCount));
    archetypes->setText(0, stale ? tr("Archetypes (%1, out of date)").arg(archetypeCount)
                                 : tr("Archetypes (%1)").arg(archetypeCount));
    if (connectedCount == 0) {
        auto* none = new QTreeWidgetItem(connected, {tr("None connected")});
        none->setFlags(Qt::NoItemFlags);
        none->setForeground(0, text);
    }
    // The count is tested because the placeholder is a child as well: with no connected printer
    // and three archetypes, childCount() is 1 and nothing is chosen for the user.
    if (!reselect && connected->childCount() > 0 && connectedCount > 0) reselect = connected->child(0);
    if (reselect) printers_->setCurrentItem(reselect);
    // Fits the column to its contents first, then caps it: at an average of 7 pixels a character,
    // the bound is 7 times shownKeyChars.
    printers_->resizeColumnToContents(1);
    const int keyWidth = printers_->fontMetrics().averageCharWidth() * shownKeyChars;
    if (printers_->columnWidth(1) > keyWidth) printers_->setColumnWidth(1, keyWidth);
    // Called explicitly, since reachable_ can change while the selection does not, and then no
    // signal would update the buttons.
    updateButtons();
}

// Acts when a row that cannot be selected becomes current. Down from the last connected printer
// lands on the archetypes' title and goes on to the first archetype; Up from the first connected
// printer finds no row above the title and returns to that printer.
void ControlPanel::passOverGroupRow(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (!current || current->flags().testFlag(Qt::ItemIsSelectable)) return;
    // The direction is read from the rows' positions on screen, as the signal does not carry the
    // key pressed. Without a previous row the search goes up.
    const bool down = previous && printers_->visualItemRect(previous).top() < printers_->visualItemRect(current).top();
    QTreeWidgetItem* next = current;
    do
        next = down ? printers_->itemBelow(next) : printers_->itemAbove(next);
    while (next && !next->flags().testFlag(Qt::ItemIsSelectable));
    // Nothing to choose that way: the choice stays where it was.
    if (!next) next = previous;
    if (!next) return;
    // Once the view has finished with the key: it selects after telling of the new current row.
    const QString key = next->data(0, keyRole).toString();
    // The key is captured instead of the row, because the list may be rebuilt before the queued
    // call runs; a key no longer listed changes nothing. Setting the current row emits the signal
    // again, but a printer's row is selectable, so the handler returns at once.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            for (QTreeWidgetItemIterator it(printers_); *it; ++it)
                if ((*it)->data(0, keyRole).toString() == key) {
                    printers_->setCurrentItem(*it);
                    return;
                }
        },
        Qt::QueuedConnection);
}

// Works from the data in the selected row, without asking the service. For an archetype while the
// service is reachable, the two make buttons are enabled and the other three are not.
void ControlPanel::updateButtons() {
    const QList<QTreeWidgetItem*> items = printers_->selectedItems();
    bool any = !items.isEmpty() && !items.first()->data(0, keyRole).toString().isEmpty();
    bool machine = any && items.first()->data(0, connectedRole).toBool();
    // Every action asks the service: with an out-of-date list none is offered.
    any = any && reachable_;
    machine = machine && reachable_;
    // Archetypes can make files; only a connected machine can be moved, flashed or configured.
    makeThing_->setEnabled(any);
    makeGCode_->setEnabled(any);
    jog_->setEnabled(machine);
    firmware_->setEnabled(machine);
    onboard_->setEnabled(machine);
}

// Searches the service's present list by key. Null without a message means nothing is selected; a
// printer that has disappeared since the list was drawn is reported in the status line.
Printer* ControlPanel::selectedPrinter() {
    const QList<QTreeWidgetItem*> items = printers_->selectedItems();
    if (items.isEmpty()) return nullptr;
    const std::string key = toUtf8(items.first()->data(0, keyRole).toString());
    for (Printer* printer : service().printers())
        if (printer->key().name() == key) return printer;
    showError(tr("The printer %1 is gone; refresh the list.").arg(shownName(key)));
    return nullptr;
}

void ControlPanel::openMake(bool gcode) {
    const Printer* printer = selectedPrinter();
    if (!printer) return;
    // Models and GCode files remember their last folder separately, under this window's settings.
    const QString key = gcode ? QStringLiteral("lastGCodeDirectory") : QStringLiteral("lastModelDirectory");
    const QString path =
        chooseFile(gcode ? tr("Choose a GCode file") : tr("Choose a model"), setting(key).toString(),
                   gcode ? tr("GCode files (*.gcode *.gco *.g);;All files (*)")
                         : tr("Models (*.stl *.obj *.thing);;All files (*)"));
    // Cancelling the choice leaves the remembered folder as it was.
    if (path.isEmpty()) return;
    // Keeps the folder without the file: "/home/u/parts/cube.stl" is stored as "/home/u/parts",
    // where the next choice starts.
    setSetting(key, QFileInfo(path).absolutePath());
    QSettings* settings = service().settings();
    if (gcode)
        factory_.showMakeGCodeDialog(path, settings, printer, QString(), printer->canPrint(), nullptr);
    else
        factory_.showMakeThingDialog(path, SlicerConfiguration::Right, settings, printer, QString(),
                                     printer->canPrint(), nullptr);
}

}  // namespace tessarix::dialogs
