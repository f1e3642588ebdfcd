// The printer a window acts on: the one it was opened for, or one the user picks from the
// connected printers when it was opened for none.
#pragma once

#include "dialogs/elidingcombobox.h"

#include <tessarix/widgets.h>

#include <optional>
#include <vector>

namespace tessarix::dialogs {

class PrinterChooser : public ElidingComboBox {
    Q_OBJECT
public:
    // given may be null; archetypes are offered only where they can be of use (making files).
    PrinterChooser(const Tessarix& service, const Printer* given, bool offerArchetypes, QWidget* parent);

    // Offers the service's printers anew (after a reconnect), keeping the choice when it is still
    // offered; with no choice yet, chooses the printer that the command line asked for while the
    // service could not be reached. Emits printerChanged when the choice changed.
    void reload(const TessarixQt& service);

    // The chosen printer, or nothing while "No printer selected" is shown.
    std::optional<Printer> printer() const;
    // The key of the chosen printer, or "".
    std::string key() const;

signals:
    void printerChanged();

private:
    void fill(const Tessarix& service);

    std::optional<Printer> given_;
    bool offerArchetypes_;
    bool wantedChosen_ = false;
    std::vector<Printer> printers_;
};

// "Replicator 2 (replicator2-0042)", a long name or key shortened with "…".
QString printerText(const Printer& printer);
// The same, never shortened (for tool tips).
QString fullPrinterText(const Printer& printer);

}  // namespace tessarix::dialogs
