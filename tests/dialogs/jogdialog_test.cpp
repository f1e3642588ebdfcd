/*
 * Moves simulated printers through the direct controls window and compares the labels and status
 * line with the position the simulator holds. A test starts a Sim, connects a Service to its
 * address and shows the window through the factory; chooseStep() then sets the distance that the
 * jog buttons use. Movement tests read the position back from the simulator, so a label that
 * merely looks right is not enough. The later tests make the service refuse, fail or stop
 * answering, and check that the window reports it and keeps the chosen step.
 */
#include "simfixture.h"

#include "dialogs/jogdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace dialogs_test;
using tessarix::dialogs::JogDialog;

namespace {

const QString windowName = QStringLiteral("directControls");

// The distance must be one the list offers. findData() returns -1 for any other value, and setting
// that index clears the selection, so the test would go on without a step.
void chooseStep(QWidget* window, double mm) {
    auto* step = child<QComboBox>(window, "step");
    step->setCurrentIndex(step->findData(mm));
}


}  // namespace

class JogDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    void cleanup() { closeAllWindows(); }

    void opensForAPrinterOrForNone_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chooserText");
        QTest::addColumn<bool>("actionsEnabled");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("severity");
        // The x column holds the complete label text, with two decimals for a known position.
        // Without a printer a dash takes the place of the number, so no position is claimed.
        QTest::newRow("printer") << "dual-01" << "Dual Bench (dual-01)" << true << "X 0.00 mm" << "";
        QTest::newRow("none") << "" << "No printer selected" << false << QString::fromUtf8("X \u2014") << "info";
    }
    void opensForAPrinterOrForNone() {
        QFETCH(QString, key);
        Sim sim;
        // Checked first, so that a simulator that failed to start is reported as such and not as a
        // fault of the window.
        QVERIFY(sim.listening());
        Service s(sim.address());
        s.factory.showDirectControls(key.isEmpty() ? nullptr : s.printer(key.toStdString()), nullptr);
        auto* window = find<JogDialog>(windowName);
        QVERIFY(window);
        // The window has no parent to delete it, so it has to delete itself when it closes. The
        // two checks belong together.
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window->parentWidget(), nullptr);
        QTEST(child<QComboBox>(window, "printer")->currentText(), "chooserText");
        QTEST(child<QPushButton>(window, "jogXPlus")->isEnabled(), "actionsEnabled");
        QTEST(child<QPushButton>(window, "home")->isEnabled(), "actionsEnabled");
        QTEST(child<QLabel>(window, "posX")->text(), "x");
        QTEST(statusSeverity(window), "severity");
    }

    void jogAndHomeMoveThePrinter() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        auto* window = find<JogDialog>(windowName);
        QVERIFY(window);
        // Two steps of 10 take X to 20. After the change to 5, Z goes to 5, while Y goes up to 5
        // and back to 0. The step is thus seen to apply to later clicks only, and opposite buttons
        // to cancel out.
        chooseStep(window, 10);
        click(window, "jogXPlus");
        click(window, "jogXPlus");
        chooseStep(window, 5);
        click(window, "jogZPlus");
        click(window, "jogYPlus");
        click(window, "jogYMinus");
        const Json::Value position = sim.printer("dual-01")["position"];
        QCOMPARE(position["x"].asDouble(), 20.0);
        QCOMPARE(position["y"].asDouble(), 0.0);
        QCOMPARE(position["z"].asDouble(), 5.0);
        QCOMPARE(child<QLabel>(window, "posX")->text(), QStringLiteral("X 20.00 mm"));
        QCOMPARE(child<QLabel>(window, "posZ")->text(), QStringLiteral("Z 5.00 mm"));
        // The other printer did not move.
        QCOMPARE(sim.printer("single-02")["position"]["x"].asDouble(), 0.0);

        // X and Z are away from 0 at this point, so homing has a real distance to cover. The homed
        // flag is checked in the simulator and again in the window's label.
        click(window, "home");
        const Json::Value homed = sim.printer("dual-01")["position"];
        QCOMPARE(homed["x"].asDouble(), 0.0);
        QCOMPARE(homed["z"].asDouble(), 0.0);
        QVERIFY(homed["homed"].asBool());
        QCOMPARE(child<QLabel>(window, "homed")->text(), QStringLiteral("homed"));
    }

    void aJogOutOfTheBuildVolumeIsRefusedInTheWindow() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        auto* window = find<JogDialog>(windowName);
        // From X 0 a minus step of 50 would end at -50, outside the build volume. The printer must
        // stay at 0, and the label must not run ahead to a position that was never reached.
        chooseStep(window, 50);
        click(window, "jogXMinus");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("build volume")), qPrintable(statusText(window)));
        QCOMPARE(sim.printer("dual-01")["position"]["x"].asDouble(), 0.0);
        QCOMPARE(child<QLabel>(window, "posX")->text(), QStringLiteral("X 0.00 mm"));
    }

    void withoutAPrinterTheUserChoosesOne() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(nullptr, nullptr);
        auto* window = find<JogDialog>(windowName);
        auto* chooser = child<QComboBox>(window, "printer");
        QStringList offered;
        for (int i = 0; i < chooser->count(); ++i) offered << chooser->itemText(i);
        // Archetypes have no axes to move, so only connected printers are offered.
        QCOMPARE(offered, (QStringList{"No printer selected", "Dual Bench (dual-01)", "Single Desk (single-02)"}));
        // Index 2 is Single Desk, after the entry for no printer and Dual Bench. Choosing the last
        // one shows that the jog goes to the selected printer and not simply to the first.
        chooser->setCurrentIndex(2);
        // The buttons and the status depend on the chosen printer's data, so the window is given
        // time to finish before they are checked.
        QVERIFY(settle(window));
        QVERIFY(child<QPushButton>(window, "jogYPlus")->isEnabled());
        QCOMPARE(statusSeverity(window), QString());
        chooseStep(window, 1);
        click(window, "jogYPlus");
        QCOMPARE(sim.printer("single-02")["position"]["y"].asDouble(), 1.0);
    }

    void theStepIsRemembered() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        chooseStep(findWindow(windowName), 0.1);
        // The step has to survive the end of its window. The same Service is used for both
        // windows, and the second is looked up afresh because the first is gone.
        closeAllWindows();
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        QCOMPARE(find<JogDialog>(windowName)->step(), 0.1);
    }

    // The service answers every request with an error: the window says so and keeps the step.
    void aServiceErrorShowsInTheWindow() {
        Sim sim({QStringLiteral("--fault"), QStringLiteral("error")});
        QVERIFY(sim.listening());
        Service s(sim.address());
        // Made directly, since asking a failing service for one could end the test before the
        // window is opened.
        const tessarix::Printer printer(tessarix::MachineName("dual-01"), "Dual Bench", true);
        s.factory.showDirectControls(const_cast<tessarix::Printer*>(&printer), nullptr);
        auto* window = find<JogDialog>(windowName);
        QVERIFY(window);
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        // Choosing a step needs no answer from the service, so it works even now. The check at the
        // end shows that the failed jog did not reset it.
        chooseStep(window, 5);
        click(window, "jogYPlus");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("Simulated failure")), qPrintable(statusText(window)));
        QCOMPARE(window->step(), 5.0);
    }

    // A service that stops answering costs one bounded wait, then the window says so.
    void aHungServiceShowsInTheWindow() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        auto* window = find<JogDialog>(windowName);
        chooseStep(window, 50);
        // Paused after the window has loaded, so the jog is the request that gets no reply. Unlike
        // a killed service, a paused one is still there, and only a time limit can end the wait.
        sim.pause();
        click(window, "jogZPlus");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("could not be reached")), qPrintable(statusText(window)));
        QCOMPARE(window->step(), 50.0);
        // The button is usable again after the wait, so one lost request does not lock the user
        // out of another try.
        QVERIFY(child<QPushButton>(window, "jogZPlus")->isEnabled());
    }
};

QTEST_MAIN(JogDialogTest)
#include "jogdialog_test.moc"
