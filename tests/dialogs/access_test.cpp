// The windows for everyone: screen readers hear what the eye sees, long names and odd data fit
// the screen, text is legible, numbers are read as the user writes them, and a printer model
// is told apart calmly.
#include "simfixture.h"

#include "dialogs/dialogwindow.h"
#include "dialogs/onboardfields.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace dialogs_test;
using tessarix::dialogs::DialogWindow;

namespace {

DialogWindow* open(Service& s, const QString& window, const std::string& key) {
    showWindow(s, window, key.empty() ? nullptr : s.printer(key));
    return qobject_cast<DialogWindow*>(findWindow(window));
}

void allWindows() {
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"controlPanel", "directControls", "makeGCodeDialog", "makeThingDialog", "firmwareUpload", "onboardPreferences"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

QAccessibleInterface* face(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// What a person reads on a control, as voice control matches it.
QString spoken(QString text) {
    text.remove(QLatin1Char('&')).remove(QChar(0x2026));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.toLower();
}

// The accessibility events sent while a test runs.
std::vector<std::pair<QObject*, QAccessible::Event>> heard;
void hear(QAccessibleEvent* event) { heard.emplace_back(event->object(), event->type()); }

double luminance(const QColor& colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

const QString longName = QStringLiteral("Workshop printer with a remarkably long name ").repeated(5).left(200);
const std::string longKey = "long-key-" + std::string(91, 'k');
const QString longVersion = QStringLiteral("7.9-") + QString(146, QLatin1Char('9'));

QByteArray longPrinters() {
    return QStringLiteral(R"([
  {"key": "%1", "displayName": "%2", "canPrint": true,
   "firmware": {"version": "%3", "available": ["7.5", "%3"], "upload": null}},
  {"key": "model-x", "displayName": "Model X", "canPrint": false}
])")
        .arg(QString::fromStdString(longKey), longName, longVersion)
        .toUtf8();
}

// A printer whose name holds a terminal escape and a right-to-left override, and whose key holds a
// zero-width space.
QByteArray oddPrinters() {
    return R"([
  {"key": "odd\u200bkey", "displayName": "Bench \u202eevil\u001b[2J", "canPrint": true},
  {"key": "model-x", "displayName": "Model X", "canPrint": false}
])";
}

}  // namespace

class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        tessarix::Tessarix::initialize();
        QAccessible::installUpdateHandler(hear);
        QAccessible::setActive(true);
    }
    void cleanup() { closeAllWindows(); }

    // A screen reader hears the status line's text, and hears it change.
    void theStatusLineIsHeard() {
        Sim sim;
        Service s(sim.address());
        DialogWindow* window = open(s, QStringLiteral("directControls"), "");
        QLabel* status = window->statusLine();
        QVERIFY(!status->text().isEmpty());
        QCOMPARE(face(status)->text(QAccessible::Name), status->text());

        auto* step = child<QComboBox>(window, "step");
        step->setCurrentIndex(step->findData(50.0));
        child<QComboBox>(window, "printer")->setCurrentIndex(1);
        QVERIFY(settle(window));
        heard.clear();
        click(window, "jogXMinus");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QCOMPARE(face(status)->text(QAccessible::Name), status->text());
        // A label without a fixed accessible name tells assistive technology when its text changes.
        QVERIFY(status->accessibleName().isEmpty());
        // Events reach the handler only where the platform has an accessibility bridge (not on
        // the offscreen platform).
        if (!QAccessible::isActive()) return;
        const bool announced = std::any_of(heard.begin(), heard.end(), [status](const auto& event) {
            return event.first == status && event.second == QAccessible::NameChanged;
        });
        QVERIFY(announced);
    }

    // Labels that show information are read as they show it.
    void informationalLabelsAreReadAsShown_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("starts");
        QTest::newRow("connection") << "controlPanel" << "connection" << "Connected to ";
        QTest::newRow("installed version") << "firmwareUpload" << "currentVersion" << "7.5";
    }
    void informationalLabelsAreReadAsShown() {
        QFETCH(QString, window);
        QFETCH(QString, label);
        QFETCH(QString, starts);
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = open(s, window, "dual-01");
        auto* info = child<QLabel>(shown, qPrintable(label));
        QVERIFY2(info->text().startsWith(starts), qPrintable(info->text()));
        QCOMPARE(face(info)->text(QAccessible::Name), info->text());
    }

    // Voice control finds a control by what it shows: its accessible name holds its visible text
    // or that of its form label.
    void namesHoldTheVisibleLabel_data() { allWindows(); }
    void namesHoldTheVisibleLabel() {
        QFETCH(QString, window);
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = open(s, window, "dual-01");
        int checked = 0;
        for (QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty() || button->objectName().isEmpty()) continue;
            const QString name = face(button)->text(QAccessible::Name);
            QVERIFY2(spoken(name).contains(spoken(button->text())), qPrintable(name + QStringLiteral(" / ") + button->text()));
            ++checked;
        }
        for (QFormLayout* form : shown->findChildren<QFormLayout*>())
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
                QWidget* field = item ? item->widget() : nullptr;
                auto* label = field ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr;
                if (!label || label->text().isEmpty() || qobject_cast<QLabel*>(field)) continue;
                // Qt 5 reads a combo box's value as its name and names it by its label instead;
                // what the window sets is its accessible name.
                const QString name = qobject_cast<QComboBox*>(field) ? field->accessibleName()
                                                                    : face(field)->text(QAccessible::Name);
                QVERIFY2(spoken(name).contains(spoken(label->text())), qPrintable(name + QStringLiteral(" / ") + label->text()));
                ++checked;
            }
        QVERIFY(checked >= 3);
    }

    void jogButtonsAreNamedAsTheyRead() {
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = open(s, QStringLiteral("directControls"), "dual-01");
        auto* plus = child<QPushButton>(shown, "jogXPlus");
        QCOMPARE(face(plus)->text(QAccessible::Name), QStringLiteral("X+"));
        QCOMPARE(face(plus)->text(QAccessible::Description), QStringLiteral("Move X right by the step"));
    }

    // A 200-character name and a 100-character key: every window stays within the screen, and
    // shows the name shortened with the whole of it in the tool tip.
    void longNamesFitTheScreen_data() { allWindows(); }
    void longNamesFitTheScreen() {
        QFETCH(QString, window);
        Sim sim({}, Sim::Now, longPrinters());
        QVERIFY(sim.listening());
        Service s(sim.address());
        DialogWindow* shown = open(s, window, longKey);
        QVERIFY(shown);
        QCoreApplication::sendPostedEvents();  // what the window posted to itself (its layout), before it is looked at
        const QRect available = shown->screen()->availableGeometry();
        QVERIFY2(shown->frameGeometry().width() <= available.width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(shown->frameGeometry().width()).arg(available.width())));
        const QString full = QStringLiteral("%1 (%2)").arg(longName, QString::fromStdString(longKey));
        if (window == QLatin1String("controlPanel")) {
            auto* tree = child<QTreeWidget>(shown, "printers");
            const QList<QTreeWidgetItem*> rows = tree->findItems(longName, Qt::MatchExactly | Qt::MatchRecursive, 0);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first()->toolTip(0), full);
            QVERIFY(tree->columnWidth(1) < available.width() / 2);
            return;
        }
        auto* chooser = child<QComboBox>(shown, "printer");
        QVERIFY2(chooser->currentText().contains(QChar(0x2026)), qPrintable(chooser->currentText()));
        QVERIFY(chooser->currentText().size() < 100);
        QCOMPARE(chooser->toolTip(), full);
        if (window == QLatin1String("firmwareUpload")) {
            auto* version = child<QLabel>(shown, "currentVersion");
            QVERIFY2(version->text().contains(QChar(0x2026)), qPrintable(version->text()));
            QCOMPARE(version->toolTip(), longVersion);
        }
    }

    // A name that holds a terminal escape, a right-to-left override or a zero-width space shows
    // them as the console writes them, in the chooser, the control panel's rows and their tool tips.
    void hiddenCharactersInNamesAreShown_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("control panel") << QStringLiteral("controlPanel");
        QTest::newRow("make") << QStringLiteral("makeGCodeDialog");
    }
    void hiddenCharactersInNamesAreShown() {
        QFETCH(QString, window);
        Sim sim({}, Sim::Now, oddPrinters());
        QVERIFY(sim.listening());
        Service s(sim.address());
        DialogWindow* shown = open(s, window, "odd\xE2\x80\x8Bkey");
        QVERIFY(shown);
        const QString name = QStringLiteral("Bench \\u202eevil\\x1b[2J");
        const QString key = QStringLiteral("odd\\u200bkey");
        QStringList texts;
        if (window == QLatin1String("controlPanel")) {
            auto* tree = child<QTreeWidget>(shown, "printers");
            QTreeWidgetItem* row = tree->topLevelItem(0)->child(0);
            texts << row->text(0) << row->text(1) << row->toolTip(0);
        } else {
            auto* chooser = child<QComboBox>(shown, "printer");
            texts << chooser->currentText() << chooser->toolTip();
        }
        const QString all = texts.join(QLatin1Char('|'));
        QVERIFY2(all.contains(name) && all.contains(key), qPrintable(all));
        for (const QChar hidden : {QChar(0x202e), QChar(0x200b), QChar(0x1b)})
            QVERIFY2(!all.contains(hidden), qPrintable(all));
    }

    // Every text shown is legible: at least 4.5:1 against what it is written on.
    void textIsLegible_data() { allWindows(); }
    void textIsLegible() {
        QFETCH(QString, window);
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = open(s, window, "dual-01");
        int checked = 0;
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            label->ensurePolished();
            const QPalette::ColorGroup group = label->isEnabled() ? QPalette::Active : QPalette::Disabled;
            const QColor text = label->palette().color(group, label->foregroundRole());
            const QColor ground = label->palette().color(group, label->backgroundRole());
            const double ratio = contrast(text, ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                  .arg(label->objectName(), text.name(), ground.name())
                                                  .arg(ratio, 0, 'f', 2)));
            ++checked;
        }
        QVERIFY(checked >= 1);
    }

    // A value's label turns bold when it changes; no field moves.
    void aChangedValueMovesNoField() {
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = open(s, QStringLiteral("onboardPreferences"), "dual-01");
        const auto places = [shown] {
            QList<int> xs;
            for (QLineEdit* edit : shown->findChildren<QLineEdit*>()) xs << edit->mapTo(shown, QPoint()).x();
            return xs;
        };
        QCoreApplication::sendPostedEvents();  // what the window posted to itself (its layout), before it is looked at
        const QList<int> before = places();
        for (const char* field : {"field_machineName", "field_toolCount", "field_xStepsPerMm"}) {
            auto* edit = child<QLineEdit>(shown, field);
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("1"));
        }
        QTRY_VERIFY(child<QLabel>(shown, "field_machineName_label")->property("changed").toBool());
        QCoreApplication::sendPostedEvents();  // what the window posted to itself (its layout), before it is looked at
        QCOMPARE(places(), before);
    }

    // A printer model has no firmware and no memory: said calmly, with the controls off.
    void aPrinterModelIsToldApartCalmly_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("firmware") << "firmwareUpload" << QStringList{"upload", "version", "sourceFile", "imagePath"};
        QTest::newRow("onboard") << "onboardPreferences" << QStringList{"write", "reload"};
        QTest::newRow("jog") << "directControls" << QStringList{"jogXPlus", "home", "refreshPosition"};
    }
    void aPrinterModelIsToldApartCalmly() {
        QFETCH(QString, window);
        QFETCH(QStringList, disabled);
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = open(s, window, "model-x");
        QVERIFY(shown);
        QCOMPARE(statusSeverity(shown), QStringLiteral("info"));
        QVERIFY2(statusText(shown).contains(QStringLiteral("archetype")), qPrintable(statusText(shown)));
        QVERIFY(!shown->waiting());
        for (const QString& name : disabled)
            QVERIFY2(!shown->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
    }

    // Numbers are read as the user's locale writes them, and as the printer's documentation does.
    void numbersAsTheUserWritesThem_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("German comma") << "de_DE" << "0,5" << 0.5;
        QTest::newRow("German, point as the printer writes") << "de_DE" << "0.5" << 0.5;
        QTest::newRow("German, no thousands") << "de_DE" << "1.500" << 1.5;
        QTest::newRow("English") << "en_US" << "2.25" << 2.25;
        QTest::newRow("Arabic digits") << "ar_EG" << QStringLiteral("\u0661\u066b\u0665") << 1.5;
    }
    void numbersAsTheUserWritesThem() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, value);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        tessarix::dialogs::OnboardField field;
        field.type = tessarix::dialogs::OnboardField::Number;
        field.min = -10;
        field.max = 10;
        QString error;
        const std::optional<Json::Value> parsed = tessarix::dialogs::parseFieldInput(field, text, &error);
        QLocale::setDefault(before);
        QVERIFY2(parsed, qPrintable(error));
        QCOMPARE(parsed->asDouble(), value);
    }
};

QTEST_MAIN(AccessTest)
#include "access_test.moc"
