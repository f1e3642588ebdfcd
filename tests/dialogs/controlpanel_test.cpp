/*
 * Drives the control panel as a user would, by selecting rows and clicking buttons, and checks
 * what its tree, labels and buttons then show. Most tests start a simulated service, connect a
 * Service to its address and open the panel through that Service's factory. The helpers find the
 * tree by its object name and treat column 0 as the name and column 1 as the key. Failure tests
 * either kill the simulator after the panel has loaded or point the Service at a socket that does
 * not exist.
 */
#include "simfixture.h"

#include "dialogs/controlpanel.h"
#include "dialogs/makedialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace dialogs_test;
using tessarix::dialogs::ControlPanel;

namespace {

const QString windowName = QStringLiteral("controlPanel");


// Opens the panel by the factory, not by its constructor, then looks it up by window name. Tests
// can call it again after closing the windows to get a new pointer.
ControlPanel* open(Service& s) {
    s.factory.showControlPanel(nullptr);
    return find<ControlPanel>(windowName);
}

// The tree as text: each group's title, then its rows as "name|key".
QStringList rows(QWidget* window) {
    QStringList lines;
    auto* tree = child<QTreeWidget>(window, "printers");
    // Reads two levels only, groups and their rows. With the simulator's default printers that
    // gives five lines: two titles and three printers.
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        lines << group->text(0);
        for (int i = 0; i < group->childCount(); ++i)
            lines << group->child(i)->text(0) + QLatin1Char('|') + group->child(i)->text(1);
    }
    return lines;
}

// Searches by key, as names need not be unique. MatchRecursive is needed because printers sit
// below the group rows. A failed QVERIFY returns from this helper alone: the test is marked
// failed, but its body carries on.
void select(QWidget* window, const QString& key) {
    auto* tree = child<QTreeWidget>(window, "printers");
    const QList<QTreeWidgetItem*> found = tree->findItems(key, Qt::MatchExactly | Qt::MatchRecursive, 1);
    QVERIFY(found.size() == 1);
    tree->setCurrentItem(found.first());
}

// Returns an empty string both when nothing is selected and when the selected row has no key.
QString selectedKey(QWidget* window) {
    const QList<QTreeWidgetItem*> items = child<QTreeWidget>(window, "printers")->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text(1);
}

}  // namespace

class ControlPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    // Runs after each test function and each data row, so that no window left open is found by the
    // next one.
    void cleanup() { closeAllWindows(); }

    void showsBothGroupsAndTheConnection() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s);
        QVERIFY(window);
        QCOMPARE(rows(window), (QStringList{"Connected printers (2)", "Dual Bench|dual-01", "Single Desk|single-02",
                                            "Archetypes (1)", "Model X|model-x"}));
        QCOMPARE(child<QLabel>(window, "connection")->text(),
                 QStringLiteral("Connected to ") + QString::fromStdString(sim.address()));
        // Nothing was selected by the test: the panel picks the first printer itself when it
        // opens.
        QCOMPARE(selectedKey(window), QStringLiteral("dual-01"));
        QVERIFY(child<QPushButton>(window, "openDirectControls")->isEnabled());
    }

    // The two make windows remain on offer for an archetype, while those that act on a real
    // machine are off.
    void anArchetypeCanOnlyMakeFiles() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s);
        select(window, QStringLiteral("model-x"));
        QVERIFY(child<QPushButton>(window, "openMakeThing")->isEnabled());
        QVERIFY(child<QPushButton>(window, "openMakeGCode")->isEnabled());
        QVERIFY(!child<QPushButton>(window, "openDirectControls")->isEnabled());
        QVERIFY(!child<QPushButton>(window, "openFirmware")->isEnabled());
        QVERIFY(!child<QPushButton>(window, "openOnboard")->isEnabled());
    }

    void opensTheOtherWindowsForTheSelectedPrinter_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("jog") << "openDirectControls" << "directControls";
        QTest::newRow("firmware") << "openFirmware" << "firmwareUpload";
        QTest::newRow("onboard") << "openOnboard" << "onboardPreferences";
        QTest::newRow("make object") << "openMakeThing" << "makeThingDialog";
        QTest::newRow("make from gcode") << "openMakeGCode" << "makeGCodeDialog";
    }
    // Picks single-02 because dual-01 is selected at opening; the chooser text in the new window
    // then proves that the selection was handed over. The panel must also stay open.
    void opensTheOtherWindowsForTheSelectedPrinter() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QTemporaryDir dir;
        const QString file = writeFile(dir, QStringLiteral("part.stl"), "solid part\nendsolid part\n");
        Sim sim;
        Service s(sim.address());
        auto* panel = open(s);
        // Stands in for the file dialog, which would otherwise wait for a user. It holds file by
        // reference, so file must outlive the clicks. The same part.stl answers in every row,
        // including the G-code one.
        panel->setFileChooser([&file](QWidget*, const QString&, const QString&, const QString&) { return file; });
        select(panel, QStringLiteral("single-02"));
        click(panel, button.toLatin1().constData());
        QWidget* opened = findWindow(window);
        QVERIFY(opened);
        QCOMPARE(child<QComboBox>(opened, "printer")->currentText(), QStringLiteral("Single Desk (single-02)"));
        QVERIFY(findWindow(windowName));
    }

    void aWindowOpenedFromThePanelActsOnTheService() {
        Sim sim;
        Service s(sim.address());
        auto* panel = open(s);
        select(panel, QStringLiteral("single-02"));
        click(panel, "openDirectControls");
        QWidget* jog = findWindow(QStringLiteral("directControls"));
        QVERIFY(jog);
        click(jog, "jogZPlus");
        // Reads the position from the simulator, not from the window, so the move must really have
        // reached the service.
        QVERIFY(sim.printer("single-02")["position"]["z"].asDouble() > 0);
    }

    void cancellingTheFileChoiceOpensNothing() {
        Sim sim;
        Service s(sim.address());
        auto* panel = open(s);
        // An empty path is what a cancelled choice returns.
        panel->setFileChooser([](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
        click(panel, "openMakeThing");
        QCOMPARE(findWindow(QStringLiteral("makeThingDialog")), nullptr);
    }

    void withoutAServiceThePanelSaysSo() {
        QTemporaryDir dir;
        // The path lies in a new, empty directory, so nothing can be listening there.
        Service s("unix:" + dir.filePath(QStringLiteral("nobody-listens.socket")).toStdString());
        auto* window = open(s);
        QVERIFY(window);
        QVERIFY2(child<QLabel>(window, "connection")->text().startsWith(QStringLiteral("Not connected")),
                 qPrintable(child<QLabel>(window, "connection")->text()));
        // The "None connected" row has an empty key, hence the bar at its end, and is not counted
        // in the title's 0. The archetype group gets no such row.
        QCOMPARE(rows(window), (QStringList{"Connected printers (0)", "None connected|", "Archetypes (0)"}));
        for (const char* button : {"openDirectControls", "openMakeThing", "openMakeGCode", "openFirmware", "openOnboard"})
            QVERIFY2(!child<QPushButton>(window, button)->isEnabled(), button);
    }

    // Again uses a printer other than the one selected at opening, since a refresh that lost the
    // selection and fell back to the first row would otherwise go unnoticed. Five rows show that
    // the list was replaced, not added to.
    void refreshKeepsTheSelection() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s);
        select(window, QStringLiteral("single-02"));
        click(window, "refresh");
        QCOMPARE(statusSeverity(window), QString());
        QCOMPARE(selectedKey(window), QStringLiteral("single-02"));
        QCOMPARE(rows(window).size(), 5);
    }

    // The simulator is killed only after the panel has filled its list, so the refresh is what
    // fails. The selection survives because the old rows are kept.
    void aFailedRefreshShowsInTheWindow() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s);
        select(window, QStringLiteral("single-02"));
        sim.kill();
        click(window, "refresh");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("Could not fetch the printers")),
                 qPrintable(statusText(window)));
        QVERIFY(child<QLabel>(window, "connection")->text().startsWith(QStringLiteral("Not connected")));
        QCOMPARE(selectedKey(window), QStringLiteral("single-02"));
    }

    // The header and the list agree: printers kept from before are marked so, and nothing is
    // offered for them while the service cannot be reached.
    void aFailedRefreshMarksTheListOutOfDateAndOffersNoAction() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s);
        select(window, QStringLiteral("dual-01"));
        // Establishes that the button was on beforehand, so that finding it off later can be put
        // down to the failed refresh.
        QVERIFY(child<QPushButton>(window, "openDirectControls")->isEnabled());
        sim.kill();
        click(window, "refresh");
        QVERIFY(child<QLabel>(window, "connection")->text().startsWith(QStringLiteral("Not connected")));
        QCOMPARE(rows(window), (QStringList{"Connected printers (2, out of date)", "Dual Bench|dual-01",
                                            "Single Desk|single-02", "Archetypes (1, out of date)", "Model X|model-x"}));
        for (const char* action : {"openDirectControls", "openMakeThing", "openMakeGCode", "openFirmware", "openOnboard"})
            QVERIFY2(!child<QPushButton>(window, action)->isEnabled(), action);
        // While connected, an archetype allows the make windows; with the list out of date even
        // those are off. Refresh stays enabled as the way to try again.
        select(window, QStringLiteral("model-x"));
        QVERIFY(!child<QPushButton>(window, "openMakeThing")->isEnabled());
        QVERIFY(child<QPushButton>(window, "refresh")->isEnabled());
    }

    // Closing has to come before reopening, and the pointer is fetched again because the old one
    // belongs to the closed window. Only the size is compared, not the position.
    void theGeometryIsRemembered() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s);
        window->resize(777, 444);
        closeAllWindows();
        window = open(s);
        QCOMPARE(window->size(), QSize(777, 444));
    }
};

QTEST_MAIN(ControlPanelTest)
#include "controlpanel_test.moc"
