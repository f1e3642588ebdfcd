// What every window owes its user: the truth about the connection and a way back to it, errors
// that go when things work again, the keys and questions of a desktop dialog, names for screen
// readers, a Tab order that follows the eye, and a place on the screen.
#include "simfixture.h"

#include "dialogs/dialogwindow.h"
#include "dialogs/firmwaredialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <functional>

using namespace dialogs_test;
using tessarix::dialogs::DialogWindow;

namespace {

using Open = std::function<void(Service& s, tessarix::Printer* printer)>;

// Both statics are built on the first call and shared by the later ones. QTemporaryDir deletes its
// directory when it is destroyed, so a local one would hand out a path to a file that is already
// gone. dir has to be declared before path, because path is written into it.
QString gcodeFile() {
    static QTemporaryDir dir;
    static const QString path = writeFile(dir, QStringLiteral("part.gcode"), "G28\n");
    return path;
}

// Maps a window's object name to the factory call that shows it. A name that matches none of the
// comparisons falls through to the control panel, so a new window needs its own branch here as
// well as a row in allWindows(). Otherwise open() shows the control panel and then looks for a
// window of another name.
Open opener(const QString& window) {
    if (window == QLatin1String("directControls"))
        return [](Service& s, tessarix::Printer* p) { s.factory.showDirectControls(p, nullptr); };
    if (window == QLatin1String("firmwareUpload"))
        return [](Service& s, tessarix::Printer* p) { s.factory.showFirmwareUploadDialog(p, nullptr); };
    if (window == QLatin1String("onboardPreferences"))
        return [](Service& s, tessarix::Printer* p) { s.factory.showOnboardPreferences(p, nullptr); };
    if (window == QLatin1String("makeGCodeDialog"))
        return [](Service& s, tessarix::Printer* p) {
            s.factory.showMakeGCodeDialog(gcodeFile(), &s.settings, p, QString(), false, nullptr);
        };
    // The control panel belongs to no printer, so the printer parameter is left unnamed and
    // whatever key the test gave has no effect on it.
    return [](Service& s, tessarix::Printer*) { s.factory.showControlPanel(nullptr); };
}

// Shows the window and looks it up again by the same name, since the factory calls are used here
// without a result. With a null key the service is not asked for a printer at all, which lets the
// tests with an unreachable service use this helper too.
QWidget* open(Service& s, const QString& window, const char* key) {
    opener(window)(s, key ? s.printer(key) : nullptr);
    return findWindow(window);
}

// Answers every question with answer and remembers how often and what was asked.
struct Answers {
    // Read at the moment of the question, so a test can change it between two attempts without
    // installing the callback again.
    bool answer = true;
    int asked = 0;
    QString question;
    // Runs after the count and the text are recorded and before the answer is returned. A test can
    // therefore look at the window while it is still waiting for the decision.
    std::function<void()> whileAsked;
    // The returned function captures this, not a copy, which is how the counters stay visible to
    // the test. The Answers object must therefore stay in place for as long as the window may
    // still ask.
    tessarix::dialogs::Confirm confirm() {
        return [this](QWidget*, const QString&, const QString& text) {
            ++asked;
            question = text;
            if (whileAsked) whileAsked();
            return answer;
        };
    }
};

// Shared by the data functions of the tests that run over all five windows. The name serves as row
// tag and as value, so a failure report tells which window broke.
void allWindows() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"controlPanel", "directControls", "makeGCodeDialog", "firmwareUpload", "onboardPreferences"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The text of the label that names widget (how Qt 5 names a combo box on Linux), or "".
QString labelOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face) return QString();
    // Each relation is a pair of an interface and a flag, and the interface may be null. The first
    // usable label wins, and its text may still hold the '&' of a keyboard shortcut, which the
    // caller strips.
    for (const auto& relation : face->relations(QAccessible::Label))
        if (relation.first) return relation.first->text(QAccessible::Name);
    return QString();
}

// A widget without an accessible interface and one without a name both give an empty string. The
// caller treats the two alike, as a missing name.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

}  // namespace

// Each test builds its own Sim and then a Service on that Sim's address, so positions, jobs and
// firmware start afresh. Qt Test runs cleanup() after each data row too, which keeps a window of
// one row from being found by the next.
class ConventionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    void cleanup() { closeAllWindows(); }

    // The launcher could not connect: each window says why, and Reconnect works once the service
    // is there.
    void aFailedConnectionShowsAndCanBeRetried_data() { allWindows(); }
    void aFailedConnectionShowsAndCanBeRetried() {
        QFETCH(QString, window);
        // With Sim::Later the address is settled but nobody listens there yet. The Service is
        // built against it on purpose, so its first attempt to connect fails and leaves a cause to
        // show.
        Sim sim({}, Sim::Later);
        Service s(sim.plannedAddress());
        // Taken from the service before the window opens, so the window's text is compared with
        // the actual cause and not with a wording repeated in the test.
        const QString cause = QString::fromStdString(s.service.connectionFailure());
        QVERIFY2(cause.contains(QStringLiteral("no such socket")), qPrintable(cause));
        QWidget* shown = open(s, window, nullptr);
        QVERIFY(shown);
        QCOMPARE(statusSeverity(shown), QStringLiteral("error"));
        QVERIFY2(statusText(shown).contains(cause), qPrintable(statusText(shown)));
        QVERIFY(child<QPushButton>(shown, "reconnect")->isVisible());

        // The simulator comes up at the address the Service already holds. Reconnect thus has to
        // revive the existing service object, as no new one is made.
        sim.start();
        QVERIFY(sim.listening());
        click(shown, "reconnect");
        QVERIFY(!child<QPushButton>(shown, "reconnect")->isVisible());
        // Excludes just the error. A window opened without a printer may rightly go on to show an
        // info message, as direct controls does, so an empty severity would be too strict here.
        QVERIFY2(statusSeverity(shown) != QLatin1String("error"), qPrintable(statusText(shown)));
        // The control panel proves the connection by its header. The other windows have a printer
        // chooser instead, and finding a printer in it shows that the list was fetched anew after
        // the reconnect. findText() gives -1 when the text is absent.
        if (window == QLatin1String("controlPanel")) {
            QVERIFY(child<QLabel>(shown, "connection")->text().startsWith(QStringLiteral("Connected to ")));
        } else {
            auto* chooser = child<QComboBox>(shown, "printer");
            QVERIFY(chooser->findText(QStringLiteral("Dual Bench (dual-01)")) >= 0);
        }
    }

    // The control panel's header follows the last outcome, both ways.
    void theControlPanelHeaderFollowsTheLastOutcome() {
        // Takes one panel through failure, success and failure again. The last step matters as
        // much as the second: a header that changed only on success would still claim a connection
        // after the service has died.
        Sim sim({}, Sim::Later);
        Service s(sim.plannedAddress());
        QWidget* panel = open(s, QStringLiteral("controlPanel"), nullptr);
        QVERIFY(child<QLabel>(panel, "connection")->text().startsWith(QStringLiteral("Not connected")));
        sim.start();
        click(panel, "refresh");
        QVERIFY(child<QLabel>(panel, "connection")->text().startsWith(QStringLiteral("Connected to ")));
        QCOMPARE(statusSeverity(panel), QString());
        sim.kill();
        click(panel, "refresh");
        QCOMPARE(statusSeverity(panel), QStringLiteral("error"));
        QVERIFY(child<QLabel>(panel, "connection")->text().startsWith(QStringLiteral("Not connected")));
    }

    void aSuccessClearsAStaleJogError() {
        Sim sim;
        Service s(sim.address());
        QWidget* window = open(s, QStringLiteral("directControls"), "dual-01");
        auto* step = child<QComboBox>(window, "step");
        // X starts at 0, so a 50 mm step in the minus direction asks for -50, which the service
        // refuses. That gives a real error for the next step to clear.
        step->setCurrentIndex(step->findData(50.0));
        click(window, "jogXMinus");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        // Reading the position succeeds without moving anything. Severity and text are checked
        // separately, since a cleared colour with the old words left behind would still mislead.
        click(window, "refreshPosition");
        QCOMPARE(statusSeverity(window), QString());
        QCOMPARE(statusText(window), QString());
    }

    // A finished upload leaves the bar full; a later failure empties it.
    void aFailedUploadEmptiesTheProgressBar() {
        QTemporaryDir dir;
        const QString notImage = writeFile(dir, QStringLiteral("notes.txt"), "hello\n");
        Sim sim;
        Service s(sim.address());
        auto* window = qobject_cast<tessarix::dialogs::FirmwareDialog*>(open(s, QStringLiteral("firmwareUpload"), "dual-01"));
        QVERIFY(window);
        // Agrees to the upload without showing a dialog; a real question box would wait for a user
        // and hold up the test.
        window->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        click(window, "upload");
        // The upload goes on after the click returns, so the test runs the event loop until the
        // window reports the end. Going on earlier would start the second upload on top of the
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(!window->uploading(), settleMs);
        QCOMPARE(child<QProgressBar>(window, "progress")->value(), 100);
        QVERIFY(settle(window));
        child<QRadioButton>(window, "sourceFile")->setChecked(true);
        // The file exists but holds plain text, so the refusal concerns its content and not a
        // missing path. The bar stands at 100 from the first upload, and reading 0 afterwards
        // proves that the failure reset it.
        child<QLineEdit>(window, "imagePath")->setText(notImage);
        click(window, "upload");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QCOMPARE(child<QProgressBar>(window, "progress")->value(), 0);
    }

    // An archetype is a printer model and not a connected machine, so there is no position to read
    // or change. The window explains this as info, because nothing has failed.
    void anArchetypeCannotBeJogged() {
        Sim sim;
        Service s(sim.address());
        QWidget* window = open(s, QStringLiteral("directControls"), "model-x");
        for (const char* name : {"jogXPlus", "jogXMinus", "jogYPlus", "jogYMinus", "jogZPlus", "jogZMinus", "home",
                                 "refreshPosition"})
            QVERIFY2(!child<QPushButton>(window, name)->isEnabled(), name);
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));
        QVERIFY2(statusText(window).contains(QStringLiteral("archetype")), qPrintable(statusText(window)));
    }

    // Enter in a text field presses the window's default button.
    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("make") << "makeGCodeDialog" << "jobName" << "Bracket";
        QTest::newRow("onboard") << "onboardPreferences" << "field_machineName" << "Bench";
        // No such image exists, so the error about it is the sign that Return really started the
        // upload action.
        QTest::newRow("firmware") << "firmwareUpload" << "imagePath" << "missing.hex";
    }
    void enterPressesTheDefaultButton() {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        Sim sim;
        Service s(sim.address());
        QWidget* shown = open(s, window, "dual-01");
        Answers answers;
        qobject_cast<DialogWindow*>(shown)->setConfirm(answers.confirm());
        // The path counts only when the file is the chosen source. With an offered version
        // selected, Return would not lead to the missing image that this row expects.
        if (window == QLatin1String("firmwareUpload")) child<QRadioButton>(shown, "sourceFile")->setChecked(true);
        auto* edit = child<QLineEdit>(shown, qPrintable(field));
        // Typing then replaces what the field was filled with. Without the selection the text
        // would be added to the old value, and the exact comparisons with "Bracket" and "Bench"
        // would fail.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(settle(shown));
        // Each window shows the effect of its default button in another place: a new job in the
        // simulator, a stored machine name after one question, or a message in the status line.
        if (window == QLatin1String("makeGCodeDialog")) {
            QCOMPARE(sim.state()["jobs"][0]["name"].asString(), std::string("Bracket"));
        } else if (window == QLatin1String("onboardPreferences")) {
            QCOMPARE(answers.asked, 1);
            QCOMPARE(sim.printer("dual-01")["onboard"]["machineName"].asString(), std::string("Bench"));
        } else {
            QVERIFY2(statusText(shown).contains(QStringLiteral("Image file not found")),
                     qPrintable(statusText(shown)));
        }
    }

    void escapeClosesTheWindow_data() { allWindows(); }
    void escapeClosesTheWindow() {
        QFETCH(QString, window);
        Sim sim;
        Service s(sim.address());
        // A QPointer becomes null when its widget is deleted, so it does not dangle if closing
        // destroys the window. The final check goes by name and does not touch the pointer.
        QPointer<QWidget> shown = open(s, window, "dual-01");
        QVERIFY(shown);
        QTest::keyClick(shown, Qt::Key_Escape);
        QVERIFY(!findWindowNow(window));
    }

    // Escape, Close and the title bar all go through the same question about unsaved values.
    void closingWithUnsavedValuesAsksFirst_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("title bar") << "close";
    }
    // Each way of closing is tried twice. The first time the answer is no: one question, the
    // window stays and the field still reads 240. The second time it is yes: the count reaches 2
    // and the window is gone.
    void closingWithUnsavedValuesAsksFirst() {
        QFETCH(QString, how);
        Sim sim;
        Service s(sim.address());
        auto* window = qobject_cast<DialogWindow*>(open(s, QStringLiteral("onboardPreferences"), "dual-01"));
        Answers answers;
        answers.answer = false;
        window->setConfirm(answers.confirm());
        auto* edit = child<QLineEdit>(window, "field_extruderTemperature");
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("240"));
        // Both attempts go through this one function, so they take the same route. Escape is sent
        // to the edited field, not to the window, which also shows that the field does not swallow
        // the key.
        const auto tryClose = [&] {
            if (how == QLatin1String("button"))
                QTest::mouseClick(child<QPushButton>(window, "close"), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                window->close();
        };
        tryClose();
        QCOMPARE(answers.asked, 1);
        QVERIFY(findWindowNow(QStringLiteral("onboardPreferences")));
        QCOMPARE(edit->text(), QStringLiteral("240"));
        answers.answer = true;
        tryClose();
        QCOMPARE(answers.asked, 2);
        QVERIFY(!findWindowNow(QStringLiteral("onboardPreferences")));
        // The printer still holds 230, so agreeing to close discards the typed 240 and does not
        // save it on the way out.
        QCOMPARE(sim.printer("dual-01")["onboard"]["extruderTemperature"].asInt(), 230);
    }

    // While the question about switching printers is open, the chooser still shows the old one.
    void switchingPrintersAsksWithTheOldOneShown() {
        Sim sim;
        Service s(sim.address());
        auto* window = qobject_cast<DialogWindow*>(open(s, QStringLiteral("onboardPreferences"), "dual-01"));
        auto* chooser = child<QComboBox>(window, "printer");
        Answers answers;
        answers.answer = false;
        QString shownWhileAsked;
        // Samples the chooser from inside the question. Checking after the answer would not do,
        // because by then a refused switch has been undone and the old name would be showing
        // either way.
        answers.whileAsked = [&] { shownWhileAsked = chooser->currentText(); };
        window->setConfirm(answers.confirm());
        auto* edit = child<QLineEdit>(window, "field_machineName");
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Changed"));
        // setCurrentIndex() delivers its change signal before it returns, so the question has been
        // asked and answered by the next line.
        chooser->setCurrentIndex(chooser->findText(QStringLiteral("Single Desk (single-02)")));
        QCOMPARE(answers.asked, 1);
        QCOMPARE(shownWhileAsked, QStringLiteral("Dual Bench (dual-01)"));
        QCOMPARE(chooser->currentText(), QStringLiteral("Dual Bench (dual-01)"));
        QCOMPARE(edit->text(), QStringLiteral("Changed"));

        answers.answer = true;
        // The refused switch put the old index back, which makes this a real change again. Setting
        // an index that is already current emits nothing, and the second question would not come.
        chooser->setCurrentIndex(chooser->findText(QStringLiteral("Single Desk (single-02)")));
        QVERIFY(settle(window));
        QCOMPARE(chooser->currentText(), QStringLiteral("Single Desk (single-02)"));
        // The printer's own name has replaced the typed "Changed", so the values were loaded for
        // the new printer and not carried over from the old one.
        QCOMPARE(child<QLineEdit>(window, "field_machineName")->text(), QStringLiteral("Single Desk"));
    }

    void closingDuringAnUploadAsksAndSaysItGoesOn() {
        Sim sim;
        Service s(sim.address());
        auto* window = qobject_cast<tessarix::dialogs::FirmwareDialog*>(open(s, QStringLiteral("firmwareUpload"), "dual-01"));
        Answers answers;
        window->setConfirm(answers.confirm());
        click(window, "upload");
        QVERIFY(window->uploading());
        // Starting the upload asked a question of its own, answered with the default yes.
        // Resetting the count leaves the later numbers to the closing questions alone.
        answers.asked = 0;
        answers.answer = false;
        // close() returns false when the window refuses the close event. The upload must still be
        // running here, or there would be nothing to ask about, hence the check of uploading()
        // just before.
        QVERIFY(!window->close());
        QCOMPARE(answers.asked, 1);
        QVERIFY2(answers.question.contains(QStringLiteral("goes on in the print service")), qPrintable(answers.question));
        answers.answer = true;
        QVERIFY(window->close());
        QCOMPARE(answers.asked, 2);
    }

    // Screen readers get a name for every control, not the value it holds.
    void everyControlHasAnAccessibleName_data() { allWindows(); }
    void everyControlHasAnAccessibleName() {
        QFETCH(QString, window);
        Sim sim;
        Service s(sim.address());
        QWidget* shown = open(s, window, "dual-01");
        QVERIFY(shown);
        int checked = 0;
        // The search goes through all levels of children. Controls without an object name are
        // passed over, so a new control has to be given one before this test looks at it.
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                                 qobject_cast<QProgressBar*>(widget);
            if (!control || widget->objectName().isEmpty()) continue;
            const QString name = accessibleName(widget);
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(widget->objectName()));
            // A combo box may report its current text as its name. That is accepted only if a
            // label is tied to it, and the label must hold more than a shortcut mark: "&" alone is
            // stripped to nothing and fails.
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                QVERIFY2(name != combo->currentText() || !labelOf(combo).remove(QLatin1Char('&')).trimmed().isEmpty(),
                         qPrintable(widget->objectName()));
            // A filled field whose name equals its content has just its value to offer, so the
            // user would hear 230 and not learn what it stands for.
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                QVERIFY2(edit->text().isEmpty() || name != edit->text(), qPrintable(widget->objectName()));
            ++checked;
        }
        // Guards against an empty pass: if the object names were lost, the loop would skip
        // everything and still report success.
        QVERIFY(checked >= 3);
    }

    void tabFollowsTheVisualOrder_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("control panel") << "controlPanel"
                                       << QStringList{"refresh", "printers", "openDirectControls", "openMakeThing",
                                                      "openMakeGCode", "openFirmware", "openOnboard"};
        // The movement buttons are visited as a cross read row by row: Y plus, then X minus, home
        // and X plus, then Y minus. The Z pair follows.
        QTest::newRow("jog") << "directControls"
                             << QStringList{"printer",   "step",      "refreshPosition", "jogYPlus", "jogXMinus",
                                            "home",      "jogXPlus",  "jogYMinus",       "jogZPlus", "jogZMinus"};
        QTest::newRow("make") << "makeGCodeDialog"
                              << QStringList{"changeFile", "printer", "jobName", "printWhenMade", "make", "close"};
        // sourceFile and imagePath are left out on purpose. While a version is the chosen source,
        // Tab enters the pair of radio buttons at the checked one and moves on to the version
        // list.
        QTest::newRow("firmware") << "firmwareUpload"
                                  << QStringList{"printer", "sourceVersion", "version", "upload", "close"};
    }
    void tabFollowsTheVisualOrder() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        Sim sim;
        Service s(sim.address());
        QWidget* shown = open(s, window, "dual-01");
        // Keyboard focus belongs to the active window. Until this one is active,
        // QApplication::focusWidget() may be null and the calls below would have no widget to work
        // on.
        QApplication::setActiveWindow(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        auto* first = shown->findChild<QWidget*>(order.first());
        first->setFocus(Qt::TabFocusReason);
        QStringList seen{QApplication::focusWidget()->objectName()};
        // The first widget is focused directly, so a list of n names needs n - 1 presses: five
        // names for the firmware window make four Tabs.
        for (int i = 1; i < order.size(); ++i) {
            // The key goes to whichever widget holds the focus now, so each press starts where the
            // last one ended. Comparing the whole list at the end shows the complete path when one
            // stop is wrong.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, order);
    }

    // The status line keeps its frame and padding whichever message came first and whichever
    // came after it.
    void theStatusLineKeepsItsPadding() {
        Sim sim;
        Service s(sim.address());
        // Opened without a printer so that the info message is the first the status line ever
        // shows. The test then moves to no message and on to an error, and compares each with this
        // first state.
        QWidget* window = open(s, QStringLiteral("directControls"), nullptr);
        auto* status = qobject_cast<DialogWindow*>(window)->statusLine();
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));
        const auto padding = [status] {
            const QRect inner = status->contentsRect();
            return QMargins(inner.left(), inner.top(), status->width() - 1 - inner.right(),
                            status->height() - 1 - inner.bottom());
        };
        const QMargins first = padding();
        // Without a lower bound the later comparisons would also pass for a line that has no
        // padding at all.
        QVERIFY2(first.left() >= 4 && first.top() >= 4, qPrintable(QString::number(first.left())));
        auto* chooser = child<QComboBox>(window, "printer");
        // Index 0 is the entry for no printer, so 1 picks the first real one. Its values have to
        // arrive before the message goes, which is why the window is settled first.
        chooser->setCurrentIndex(1);
        QVERIFY(settle(window));
        QCOMPARE(statusSeverity(window), QString());
        QCOMPARE(padding(), first);
        auto* step = child<QComboBox>(window, "step");
        step->setCurrentIndex(step->findData(50.0));
        click(window, "jogXMinus");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QCOMPARE(padding(), first);
    }

    // Validation messages come and go; the window keeps its size.
    void validationMessagesDoNotGrowTheWindow() {
        Sim sim;
        Service s(sim.address());
        QWidget* window = open(s, QStringLiteral("onboardPreferences"), "dual-01");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Layout changes arrive as posted events: once none is left, the size is the window's own.
        QCoreApplication::sendPostedEvents();
        const QSize before = window->size();
        // Events are processed after each field, so a layout change caused by a message takes
        // effect before the next text is typed and cannot be cancelled out unseen.
        const auto type = [&](const char* field, const QString& text) {
            auto* edit = child<QLineEdit>(window, field);
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QCoreApplication::processEvents();
        };
        // Growth could be small and add up, so the cycle of bad and good values runs three times.
        // Each round ends with valid values, which lets the messages disappear before they come
        // back.
        for (int round = 0; round < 3; ++round) {
            type("field_extruderTemperature", QStringLiteral("999"));
            type("field_platformTemperature", QStringLiteral("-1"));
            type("field_machineName", QStringLiteral("A name that is far too long for the printer"));
            // Shows that a message really appeared. If validation stayed silent, the unchanged
            // size would prove nothing.
            QVERIFY(!child<QLabel>(window, "validation")->text().isEmpty());
            type("field_extruderTemperature", QStringLiteral("230"));
            type("field_platformTemperature", QStringLiteral("110"));
            type("field_machineName", QStringLiteral("Dual Bench"));
        }
        QCoreApplication::sendPostedEvents();
        QCOMPARE(window->size(), before);
    }

    // A remembered place from a larger screen is brought back onto this one, whole.
    void aRememberedGeometryIsClampedToTheScreen() {
        Sim sim;
        Service s(sim.address());
        QWidget* window = open(s, QStringLiteral("directControls"), "dual-01");
        const QRect available = window->screen()->availableGeometry();
        // Too far away and also too large, so moving alone cannot repair it. On an available area
        // of 1920x1080 at 0,0, right() is 1919 and bottom() 1079, which gives position 3919,2579
        // and size 2820x1780.
        window->setGeometry(available.right() + 2000, available.bottom() + 1500, available.width() + 900,
                            available.height() + 700);
        // Closing is what stores the geometry, and the same Service opens the window again. The
        // old pointer must not be used after this, so window is assigned anew.
        closeAllWindows();
        window = open(s, QStringLiteral("directControls"), "dual-01");
        // The frame includes the title bar and borders, which geometry() leaves out. Testing the
        // frame makes sure that the user can still reach the title bar to move the window.
        const QRect placed = window->frameGeometry();
        QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                            .arg(placed.x()).arg(placed.y()).arg(placed.width())
                                                            .arg(placed.height()).arg(available.x()).arg(available.y())
                                                            .arg(available.width()).arg(available.height())));
    }
};

// Supplies main(). The class is declared in a .cpp file, so its generated meta-object code has to
// be included after it for Qt Test to find the slots.
QTEST_MAIN(ConventionsTest)
#include "conventions_test.moc"
