// The windows by keyboard alone: where focus starts, what Return does, where focus goes after
// an action, one job for one intent, and the control panel's rows.
#include "simfixture.h"

#include "dialogs/dialogwindow.h"
#include "dialogs/firmwaredialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace dialogs_test;
using tessarix::dialogs::DialogWindow;

namespace {

// Opens the window as the launcher does and makes it the active one, without waiting for its
// first requests.
DialogWindow* openActive(Service& s, const QString& window, const char* key) {
    // A null key stands for no printer. It is tested here so that printer() is only ever given a
    // real string.
    showWindow(s, window, key ? s.printer(key) : nullptr);
    auto* shown = qobject_cast<DialogWindow*>(findWindowNow(window));
    if (!shown) return nullptr;
    // The tests send keys to QApplication::focusWidget(), which is null unless a window of the
    // application is active. So activation is waited for, and a window that does not become active
    // is reported as nullptr, like one that was not found.
    QApplication::setActiveWindow(shown);
    if (!QTest::qWaitForWindowActive(shown)) return nullptr;
    return shown;
}

// The marker for "no focus" lets QTRY_COMPARE keep polling while focus is still on its way, and
// makes a failed comparison readable.
QString focusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<nothing>");
}

// Sends the key to whatever has the focus at that moment, as a keyboard does, not to a widget the
// test names. A misplaced focus therefore shows in what the key does. Some widget must have the
// focus when this is called.
void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }

// Plays the user at confirmation questions. The callback from confirm() points back at this object
// and reads answer when the question comes, so a test can change the answer after handing the
// callback over. It counts the questions and keeps the text of the last one.
struct Answers {
    bool answer = true;
    int asked = 0;
    QString question;
    tessarix::dialogs::Confirm confirm() {
        return [this](QWidget*, const QString&, const QString& text) {
            ++asked;
            question = text;
            return answer;
        };
    }
};

// Fills a field by key events, so the window sees the change as typed input. A field that stays
// hidden gives a warning here, and the checks of the calling test decide the result.
void type(QWidget* window, const char* field, const QString& text) {
    auto* edit = child<QLineEdit>(window, field);
    // A form built from a reply shows once the event loop has run.
    if (!QTest::qWaitFor([edit] { return edit->isVisible(); })) qWarning("%s stays hidden", field);
    edit->setFocus(Qt::TabFocusReason);
    // With everything selected, the first key replaces the old text. Without it the new text could
    // be added to the old, and the stored name would not be exactly "Bench".
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name plus _data. Each test starts its own Sim and Service, so the job counts begin at zero in
// each row.
class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    // Runs after each row, also when a failed check has left the test early, so the next row's
    // lookup by name does not meet a window left over from this one.
    void cleanup() { closeAllWindows(); }

    // Focus starts on what the user fills in first, and Return then does what the window is for.
    void firstFocusAndReturn_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("make") << "makeGCodeDialog" << "dual-01" << "jobName";
        // Without a printer no job can be made, so focus belongs on the chooser and not on the job
        // name.
        QTest::newRow("make, no printer") << "makeGCodeDialog" << "" << "printer";
        QTest::newRow("firmware") << "firmwareUpload" << "dual-01" << "version";
        QTest::newRow("onboard") << "onboardPreferences" << "dual-01" << "field_machineName";
        QTest::newRow("jog") << "directControls" << "dual-01" << "step";
        QTest::newRow("control panel") << "controlPanel" << "" << "printers";
    }
    void firstFocusAndReturn() {
        QFETCH(QString, window);
        QFETCH(QString, key);
        QFETCH(QString, focus);
        Sim sim;
        Service s(sim.address());
        // The bytes get a variable of their own because constData() points into them and
        // openActive() still reads them.
        const QByteArray printerKey = key.toUtf8();
        DialogWindow* shown = openActive(s, window, key.isEmpty() ? nullptr : printerKey.constData());
        QVERIFY(shown);
        QVERIFY(settle(shown));
        QTRY_COMPARE(focusName(), focus);
        Answers answers;
        // With "no" as the answer, the firmware and onboard rows test the question alone: it must
        // come exactly once for one Return.
        answers.answer = false;
        shown->setConfirm(answers.confirm());
        // The onboard window needs an unwritten edit before Return has something to ask about.
        if (window == QLatin1String("onboardPreferences")) QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        press(Qt::Key_Return);
        QVERIFY(settle(shown));
        // Two kinds of row match no branch here, the make window without a printer and the jog
        // window. For them it is enough that the window is still open at the end.
        if (window == QLatin1String("makeGCodeDialog") && !key.isEmpty()) {
            // The u suffix is needed: size() is unsigned, and QCOMPARE wants the same type on both
            // sides.
            QCOMPARE(sim.state()["jobs"].size(), 1u);
        } else if (window == QLatin1String("firmwareUpload") || window == QLatin1String("onboardPreferences")) {
            QCOMPARE(answers.asked, 1);
        } else if (window == QLatin1String("controlPanel")) {
            // The panel opens with a machine selected, so Return on the list opens that machine's
            // controls.
            QVERIFY(findWindow(QStringLiteral("directControls")));
            return;
        }
        // Return never closes a window.
        QVERIFY(findWindowNow(window));
    }

    // After an action, focus is where it was before it, not on Close; so the next Return does
    // not close the window.
    void focusReturnsAfterAnAction_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        // The Return rows start in a field and act through the window's default button; the Space
        // rows press the focused button itself. Both have to bring the focus back to where they
        // began.
        QTest::newRow("make by Return") << "makeGCodeDialog" << "jobName" << int(Qt::Key_Return);
        QTest::newRow("make by its button") << "makeGCodeDialog" << "make" << int(Qt::Key_Space);
        QTest::newRow("upload by Return") << "firmwareUpload" << "version" << int(Qt::Key_Return);
        QTest::newRow("write by Return") << "onboardPreferences" << "field_machineName" << int(Qt::Key_Return);
        QTest::newRow("reload") << "onboardPreferences" << "reload" << int(Qt::Key_Space);
        QTest::newRow("jog X+") << "directControls" << "jogXPlus" << int(Qt::Key_Space);
        QTest::newRow("jog Z+") << "directControls" << "jogZPlus" << int(Qt::Key_Space);
        QTest::newRow("home") << "directControls" << "home" << int(Qt::Key_Space);
        QTest::newRow("refresh") << "controlPanel" << "refresh" << int(Qt::Key_Space);
    }
    void focusReturnsAfterAnAction() {
        QFETCH(QString, window);
        QFETCH(QString, start);
        QFETCH(int, key);
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = openActive(s, window, "dual-01");
        QVERIFY(shown);
        QVERIFY(settle(shown));
        Answers answers;
        // The answer stays true here, so the upload and the write go ahead instead of ending at
        // the question.
        shown->setConfirm(answers.confirm());
        // The write needs a changed value, so this row reaches its starting field by typing. For
        // the others it is enough to set the focus.
        if (start == QLatin1String("field_machineName"))
            type(shown, "field_machineName", QStringLiteral("Bench"));
        else
            shown->findChild<QWidget*>(start)->setFocus(Qt::TabFocusReason);
        // If the start widget could not take the focus, the key would go to another widget and the
        // comparison after the action would prove nothing.
        QCOMPARE(focusName(), start);
        press(key);
        // The cast gives null for the other windows, which leaves waiting() as the only condition.
        // For the firmware window the upload must have ended as well before the result is looked
        // at.
        auto* firmware = qobject_cast<tessarix::dialogs::FirmwareDialog*>(shown);
        QVERIFY(QTest::qWaitFor([&] { return !shown->waiting() && !(firmware && firmware->uploading()); }, settleMs));
        // A failed action could give the focus back just as well, so an error is ruled out first;
        // the status text tells the reason when it fails.
        QVERIFY2(statusSeverity(shown) != QLatin1String("error"), qPrintable(statusText(shown)));
        QTRY_COMPARE(focusName(), start);
        // What the action did, so that the test is not passed by doing nothing.
        if (window == QLatin1String("makeGCodeDialog")) QCOMPARE(sim.state()["jobs"].size(), 1u);
        if (window == QLatin1String("firmwareUpload"))
            QCOMPARE(sim.printer("dual-01")["firmware"]["version"].asString(), std::string("7.6"));
        if (start == QLatin1String("field_machineName"))
            QCOMPARE(sim.printer("dual-01")["onboard"]["machineName"].asString(), std::string("Bench"));
        // Only the direction is checked, because this test leaves the step at whatever the window
        // starts with.
        if (start == QLatin1String("jogXPlus")) QVERIFY(sim.printer("dual-01")["position"]["x"].asDouble() > 0);
    }

    // Jog twice by keyboard: the second Space moves again instead of opening the printer list.
    void jogFocusStaysOnThePressedButton() {
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = openActive(s, QStringLiteral("directControls"), "dual-01");
        QVERIFY(settle(shown));
        auto* step = child<QComboBox>(shown, "step");
        // The step is found by its data value, not by its text, which can depend on the language.
        // With 1.0 a press, two presses take y from 0 to 2, for example.
        step->setCurrentIndex(step->findData(1.0));
        child<QPushButton>(shown, "jogYPlus")->setFocus(Qt::TabFocusReason);
        // Read before the first press, so the result does not depend on where the simulated
        // printer starts.
        const double before = sim.printer("dual-01")["position"]["y"].asDouble();
        for (int i = 0; i < 2; ++i) {
            press(Qt::Key_Space);
            // While the service is asked, no other control takes the keys.
            QVERIFY(focusName() == QLatin1String("jogYPlus") || focusName() == QLatin1String("directControls"));
            QVERIFY(settle(shown));
            // During the request the focus may rest on the window itself. It has to be back on the
            // button before the next round, or the second Space would go elsewhere.
            QTRY_COMPARE(focusName(), QStringLiteral("jogYPlus"));
        }
        QVERIFY(!child<QComboBox>(shown, "printer")->view()->isVisible());
        // QCOMPARE allows doubles a small relative difference, so rounding in the sum does not
        // matter.
        QCOMPARE(sim.printer("dual-01")["position"]["y"].asDouble(), before + 2);
    }

    // While the default button is disabled because a request runs, Return on another button
    // (Close) does nothing.
    void returnWhileTheDefaultButtonWaits_data() {
        QTest::addColumn<QString>("window");
        // The rows reach the waiting state in different ways: the firmware window is caught in its
        // opening requests, while the make window has to settle first and waits only once Return
        // has submitted the job.
        QTest::newRow("firmware versions loading") << "firmwareUpload";
        QTest::newRow("job being submitted") << "makeGCodeDialog";
    }
    void returnWhileTheDefaultButtonWaits() {
        QFETCH(QString, window);
        // The slow replies keep a request open while the keys below are sent.
        Sim sim({QStringLiteral("--fault"), QStringLiteral("slow:500")});
        Service s(sim.address());
        DialogWindow* shown = openActive(s, window, "dual-01");
        QVERIFY(shown);
        if (window == QLatin1String("makeGCodeDialog")) {
            QVERIFY(settle(shown));
            QTRY_COMPARE(focusName(), QStringLiteral("jobName"));
            press(Qt::Key_Return);
        }
        // openActive() does not wait for the first requests, so the firmware window is still busy
        // here. A settle() before this line would end the very state the test is about.
        QVERIFY(shown->waiting());
        // Nothing but Close can take the keys now; the user tabs to it.
        for (int i = 0; i < 10 && focusName() != QLatin1String("close"); ++i) press(Qt::Key_Tab);
        // The loop above sends at most ten Tabs, so if Close cannot be reached the test fails here
        // instead of running for ever.
        QCOMPARE(focusName(), QStringLiteral("close"));
        // Asked again after the tabbing: if the reply had come meanwhile, the default button could
        // be enabled and Return would no longer meet the case under test.
        QVERIFY(shown->waiting());
        press(Qt::Key_Return);
        // The window is looked for twice, right after the key and again when the requests are
        // done, so a close put off until the reply is noticed too.
        QVERIFY(findWindowNow(window));
        QVERIFY(settle(shown));
        QVERIFY(findWindowNow(window));
        // One job, the one submitted above: Return on Close has not sent a second.
        if (window == QLatin1String("makeGCodeDialog")) QCOMPARE(sim.state()["jobs"].size(), 1u);
    }

    // A double-click on Make, its two clicks 80 ms apart with the service's answer in between,
    // makes one job; a click well after it makes another.
    void aDoubleClickMakesOneJob() {
        Sim sim;
        Service s(sim.address());
        DialogWindow* shown = openActive(s, QStringLiteral("makeGCodeDialog"), "dual-01");
        QVERIFY(settle(shown));
        auto* make = child<QPushButton>(shown, "make");
        QElapsedTimer clock;
        // Started just before the first click, so the times below count from that click.
        clock.start();
        QTest::mouseClick(make, Qt::LeftButton);
        QVERIFY(settle(shown));
        const qint64 answered = clock.elapsed();
        // The button is enabled again before the second click, so it is not a disabled button that
        // swallows the click; the window itself has to recognise the double-click.
        QVERIFY(make->isEnabled());
        // Waits only for what is left of the 80 ms. If the answer took 30 ms, this waits about 50
        // more; if it took 200, the second click follows at once.
        QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() >= 80; }));
        // When the answer takes longer than the double-click interval, the second click rightly
        // counts as a new one. A slow machine then skips the test instead of failing it.
        if (answered >= QApplication::doubleClickInterval()) QSKIP("the service answered after the double-click interval");
        QTest::mouseClick(make, Qt::LeftButton);
        QVERIFY(settle(shown));
        QCOMPARE(sim.state()["jobs"].size(), 1u);

        // Counted from the first click, not the second. With an interval of 400 ms the third click
        // comes after more than 450 ms, which can be only some 370 ms after the second. So the
        // ignored click must not start the interval anew.
        QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() > QApplication::doubleClickInterval() + 50; }));
        QTest::mouseClick(make, Qt::LeftButton);
        QVERIFY(settle(shown));
        QCOMPARE(sim.state()["jobs"].size(), 2u);
    }

    // Closing the onboard window asks about what is not written, and says so truthfully.
    void theOnboardCloseQuestionTellsTheTruth_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("doesNotSay");
        QTest::newRow("changed") << "changed" << "Machine name" << "Nothing was written";
        QTest::newRow("writing") << "writing" << "being written" << "Nothing was written";
        // Once the name is written only the tool count is outstanding, so the question must name
        // that and no longer the machine name.
        QTest::newRow("written, then changed") << "written" << "Tool count" << "Machine name";
    }
    void theOnboardCloseQuestionTellsTheTruth() {
        QFETCH(QString, state);
        QFETCH(QString, says);
        QFETCH(QString, doesNotSay);
        // Only this row needs slow replies: the write must still be under way when the window is
        // closed.
        const bool slow = state == QLatin1String("writing");
        Sim sim(slow ? QStringList{QStringLiteral("--fault"), QStringLiteral("slow:300")} : QStringList());
        Service s(sim.address());
        DialogWindow* shown = openActive(s, QStringLiteral("onboardPreferences"), "dual-01");
        QVERIFY(settle(shown));
        Answers answers;
        shown->setConfirm(answers.confirm());
        type(shown, "field_machineName", QStringLiteral("Bench"));
        if (state != QLatin1String("changed")) {
            QTest::mouseClick(child<QPushButton>(shown, "write"), Qt::LeftButton);
            // Writing asks a question of its own, which is answered with yes. The closing question
            // later replaces its text in answers, and that later text is the one checked.
            QCOMPARE(answers.asked, 1);
            if (state == QLatin1String("written")) {
                // The first write has to be finished before the next edit, or the name would still
                // count as being written.
                QVERIFY(settle(shown));
                QCOMPARE(sim.printer("dual-01")["onboard"]["machineName"].asString(), std::string("Bench"));
                type(shown, "field_toolCount", QStringLiteral("1"));
            } else {
                // There is no settle() in this branch, because the close has to meet the
                // unfinished write.
                QVERIFY(shown->waiting());
            }
        }
        // Changed only now, as the write above needed a yes. With "no" the window refuses to
        // close, and close() then returns false.
        answers.answer = false;
        QVERIFY(!shown->close());
        QVERIFY2(answers.question.contains(says), qPrintable(answers.question));
        QVERIFY2(!answers.question.contains(doesNotSay), qPrintable(answers.question));
        // In the writing row a request is still open; it is allowed to finish before the Service
        // and the Sim go out of scope.
        QVERIFY(settle(shown));
    }

    // Enter or a double-click on a row opens what the row is for; the arrow keys pass over the
    // group rows and keep a printer selected.
    void controlPanelRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter on a machine") << "dual-01" << "enter";
        QTest::newRow("double-click on a machine") << "single-02" << "double-click";
        // An archetype has no machine to move, so its row leads to choosing a model file and not
        // to the jog window.
        QTest::newRow("Enter on an archetype") << "model-x" << "enter";
    }
    void controlPanelRows() {
        QFETCH(QString, row);
        QFETCH(QString, how);
        Sim sim;
        Service s(sim.address());
        DialogWindow* panel = openActive(s, QStringLiteral("controlPanel"), nullptr);
        QVERIFY(settle(panel));
        QString asked;
        // Takes the place of the file dialog, which would otherwise wait for a user. The caption
        // is kept as proof that it was asked for, and no file is returned, as when the user
        // cancels.
        panel->setFileChooser([&](QWidget*, const QString& caption, const QString&, const QString&) {
            asked = caption;
            return QString();
        });
        auto* tree = child<QTreeWidget>(panel, "printers");
        // Column 1 holds the key. The search is recursive because the printers lie below the group
        // rows.
        const QList<QTreeWidgetItem*> found = tree->findItems(row, Qt::MatchExactly | Qt::MatchRecursive, 1);
        QCOMPARE(found.size(), 1);
        tree->setCurrentItem(found.first());
        tree->setFocus(Qt::TabFocusReason);
        if (how == QLatin1String("enter"))
            QTest::keyClick(tree, Qt::Key_Return);
        else
        {
            // A double-click as the mouse makes it: a click, then the second press as a double-click.
            const QPoint centre = tree->visualItemRect(found.first()).center();
            // An item view gets its mouse events through the viewport, and visualItemRect() is
            // given in the viewport's coordinates.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
        }
        if (row == QLatin1String("model-x")) {
            QVERIFY2(asked.contains(QStringLiteral("model")), qPrintable(asked));
        } else {
            QWidget* jog = findWindow(QStringLiteral("directControls"));
            QVERIFY(jog);
            // It is not enough that a jog window opened; it must be set to the row that was acted
            // on.
            QVERIFY(child<QComboBox>(jog, "printer")->currentText().contains(row));
        }
    }

    void arrowKeysPassOverGroupRows() {
        Sim sim;
        Service s(sim.address());
        DialogWindow* panel = openActive(s, QStringLiteral("controlPanel"), nullptr);
        QVERIFY(settle(panel));
        auto* tree = child<QTreeWidget>(panel, "printers");
        tree->setFocus(Qt::TabFocusReason);
        // Reads the selection and not the current item, because the two can differ: a group row
        // could become current while no printer is selected.
        const auto selectedKey = [tree] {
            const QList<QTreeWidgetItem*> items = tree->selectedItems();
            return items.isEmpty() ? QStringLiteral("<none>") : items.first()->text(1);
        };
        QCOMPARE(selectedKey(), QStringLiteral("dual-01"));
        // Above the first machine there is only a group row, so Up must leave the selection where
        // it is.
        QTest::keyClick(tree, Qt::Key_Up);
        QTRY_COMPARE(selectedKey(), QStringLiteral("dual-01"));
        // From dual-01, Down goes to single-02, then over the next group row to model-x. The third
        // Down is already at the end and stays there.
        const QStringList down{"single-02", "model-x", "model-x"};
        for (const QString& expected : down) {
            QTest::keyClick(tree, Qt::Key_Down);
            QTRY_COMPARE(selectedKey(), expected);
        }
        QVERIFY(child<QPushButton>(panel, "openMakeThing")->isEnabled());
        // Crosses the same group row upwards. The buttons follow the selection: making a thing is
        // offered for the archetype, direct controls for the machine.
        QTest::keyClick(tree, Qt::Key_Up);
        QTRY_COMPARE(selectedKey(), QStringLiteral("single-02"));
        QVERIFY(child<QPushButton>(panel, "openDirectControls")->isEnabled());
    }
};

// Supplies a main() that creates the QApplication the widgets need. The include after it brings in
// the generated meta-object code, which is needed here because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
