/*
 * Fills a combo box with printers and answers which one is chosen. fill copies the printers into
 * printers_ and gives each item its index there, or -1 for no printer; printer() and key() go back
 * from the current item through that index. The list and the items must therefore be rebuilt
 * together, and reload remembers the choice by key because positions may shift.
 */
#include "dialogs/printerchooser.h"

#include "dialogs/fittext.h"
#include "dialogs/jsontext.h"
#include "dialogs/plaintext.h"

namespace tessarix::dialogs {

QString printerText(const Printer& printer) {
    // Both texts go into one arg call; with chained calls a "%2" inside a printer's name would be
    // taken for the next placeholder.
    return QStringLiteral("%1 (%2)").arg(shortened(shownName(printer.displayName()), shownNameChars),
                                         shortened(shownName(printer.key().name()), shownKeyChars));
}

QString fullPrinterText(const Printer& printer) {
    return QStringLiteral("%1 (%2)").arg(shownName(printer.displayName()), shownName(printer.key().name()));
}

PrinterChooser::PrinterChooser(const Tessarix& service, const Printer* given, bool offerArchetypes,
                               QWidget* parent)
    : ElidingComboBox(24, parent), offerArchetypes_(offerArchetypes) {
    setObjectName(QStringLiteral("printer"));
    setAccessibleName(tr("Printer"));
    if (given) given_ = *given;
    // The box is filled before the signals are connected, so construction emits no printerChanged.
    fill(service);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PrinterChooser::printerChanged);
    // A shortened name shows whole where the pointer rests.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { setToolTip(itemData(index, Qt::ToolTipRole).toString()); });
}

void PrinterChooser::fill(const Tessarix& service) {
    printers_.clear();
    clear();
    if (given_) printers_.push_back(*given_);
    // The given printer already stands first, so it is left out when the service lists it too.
    const auto isGiven = [this](const Printer& printer) { return given_ && printer.key() == given_->key(); };
    // The printers are the client's own copies; nothing here can fail, but a chooser must not be
    // the thing that takes a window down.
    try {
        for (const Printer& printer : service.connectedPrinters())
            if (!isGiven(printer)) printers_.push_back(printer);
        if (offerArchetypes_)
            for (const Printer& printer : service.archetypePrinters())
                if (!isGiven(printer)) printers_.push_back(printer);
    } catch (const std::exception&) {
    }

    // This item shifts the others: printers_[0] is then item 1. Code must go by the item's data,
    // not its position.
    if (!given_) addItem(tr("No printer selected"), -1);
    for (std::size_t i = 0; i < printers_.size(); ++i) {
        const Printer& printer = printers_[i];
        addItem(printer.canPrint() ? printerText(printer) : tr("%1 \u2013 archetype").arg(printerText(printer)),
                static_cast<int>(i));
        if (printerText(printer) != fullPrinterText(printer))
            setItemData(count() - 1, plainToolTip(fullPrinterText(printer)), Qt::ToolTipRole);
    }
    setCurrentIndex(0);
    setToolTip(itemData(currentIndex(), Qt::ToolTipRole).toString());
}

namespace {

// The key of the printer that the command line asked for, or "".
std::string wantedKey(const TessarixQt& service) {
    const std::optional<TessarixQt::WantedMachine> wanted = service.wantedMachine();
    if (!wanted || wanted->index < 0) return {};
    int index = 0;
    // The index counts only printers of the wanted kind. With index 1 and archetype false, an
    // archetype A and the machines B and C give C, since A is not counted.
    for (const Printer* printer : service.printers())
        if (printer->canPrint() != wanted->archetype && index++ == wanted->index) return printer->key().name();
    return {};
}

}  // namespace

void PrinterChooser::reload(const TessarixQt& service) {
    // The key must be taken before fill, which clears the list it is read from.
    std::string chosen = key();
    if (chosen.empty() && !given_ && !wantedChosen_) {
        chosen = wantedKey(service);
        // The command line's printer is applied once, so a later return to "No printer selected"
        // survives the next reload.
        wantedChosen_ = !chosen.empty();
    }
    {
        // Without the blocker, listeners would hear of each passing selection while the box is
        // rebuilt. It ends with this scope so that the emit below gets through.
        const QSignalBlocker blocker(this);
        fill(service);
        for (int i = 0; i < count(); ++i) {
            const int index = itemData(i).toInt();
            if (index >= 0 && printers_[static_cast<std::size_t>(index)].key().name() == chosen) setCurrentIndex(i);
        }
    }
    // The connected tool tip update was blocked as well, so it is done by hand.
    setToolTip(itemData(currentIndex(), Qt::ToolTipRole).toString());
    emit printerChanged();
}

std::optional<Printer> PrinterChooser::printer() const {
    const int index = currentData().toInt();
    // An empty box has no data, which toInt turns into 0, a possible index; hence the separate
    // test of currentIndex.
    if (currentIndex() < 0 || index < 0 || index >= static_cast<int>(printers_.size())) return std::nullopt;
    return printers_[static_cast<std::size_t>(index)];
}

std::string PrinterChooser::key() const {
    const std::optional<Printer> chosen = printer();
    return chosen ? chosen->key().name() : std::string();
}

}  // namespace tessarix::dialogs
