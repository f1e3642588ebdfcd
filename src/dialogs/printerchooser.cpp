#include "dialogs/printerchooser.h"

#include "dialogs/jsontext.h"

namespace tessarix::dialogs {

QString printerText(const Printer& printer) {
    return QStringLiteral("%1 (%2)").arg(fromUtf8(printer.displayName()), fromUtf8(printer.key().name()));
}

PrinterChooser::PrinterChooser(const Tessarix& service, const Printer* given, bool offerArchetypes,
                               QWidget* parent)
    : QComboBox(parent) {
    setObjectName(QStringLiteral("printer"));
    if (given) printers_.push_back(*given);
    // The printers are the client's own copies; nothing here can fail, but a chooser must not be
    // the thing that takes a window down.
    try {
        for (const Printer& printer : service.connectedPrinters())
            if (!given || !(printer.key() == given->key())) printers_.push_back(printer);
        if (offerArchetypes)
            for (const Printer& printer : service.archetypePrinters())
                if (!given || !(printer.key() == given->key())) printers_.push_back(printer);
    } catch (const std::exception&) {
    }

    if (!given) addItem(tr("No printer selected"), -1);
    for (std::size_t i = 0; i < printers_.size(); ++i) {
        const Printer& printer = printers_[i];
        addItem(printer.canPrint() ? printerText(printer) : tr("%1 \u2013 archetype").arg(printerText(printer)),
                static_cast<int>(i));
    }
    setCurrentIndex(0);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PrinterChooser::printerChanged);
}

std::optional<Printer> PrinterChooser::printer() const {
    const int index = currentData().toInt();
    if (currentIndex() < 0 || index < 0 || index >= static_cast<int>(printers_.size())) return std::nullopt;
    return printers_[static_cast<std::size_t>(index)];
}

std::string PrinterChooser::key() const {
    const std::optional<Printer> chosen = printer();
    return chosen ? chosen->key().name() : std::string();
}

}  // namespace tessarix::dialogs
