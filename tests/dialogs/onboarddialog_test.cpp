/*
 * Drives the onboard settings window against a running simulator process and checks both what the
 * window shows and what the simulator then holds. A test builds a Sim, then a Service from its
 * address, then opens the window through the factory; locals die in reverse order, so the Service
 * closes its windows before the simulator is stopped. Text goes in as key events, and writes and
 * reloads are button clicks that wait for the reply. Results are read back through sim.printer
 * over a separate connection, so a write is judged by the service's state and not by the form
 * alone.
 */
#include "simfixture.h"

#include "dialogs/onboarddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace dialogs_test;
using tessarix::dialogs::OnboardDialog;

namespace {

const QString windowName = QStringLiteral("onboardPreferences");


// Types text into a field the way a user does: select all, then type over it.
void type(QWidget* window, const char* field, const QString& text) {
    auto* edit = child<QLineEdit>(window, field);
    edit->selectAll();
    // keyClicks with an empty string sends no key and would leave the selected text in place, so
    // Backspace deletes the selection instead.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

QString text(QWidget* window, const char* field) { return child<QLineEdit>(window, field)->text(); }

// A null key opens the window without a printer. find waits for the requests made on opening, so
// the fields can be read as soon as this returns.
OnboardDialog* open(Service& s, const char* key) {
    s.factory.showOnboardPreferences(key ? s.printer(key) : nullptr, nullptr);
    return find<OnboardDialog>(windowName);
}

// Stands in for the confirmation question, counting calls and keeping the last text. The callback
// holds this, and a test's Answers dies before its Service; closeAllWindows therefore replaces the
// callback before it closes a window.
struct Answers {
    bool answer = true;
    int asked = 0;
    QString question;
    tessarix::dialogs::Confirm confirm() {
        return [this](QWidget*, const QString&, const QString& text) {
            ++asked;
            question = text;
            // Read at the time of the question, so a test can change answer between two clicks
            // without calling setConfirm again.
            return answer;
        };
    }
};

}  // namespace

class OnboardDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    // Qt Test runs this after each test function and data row, also when a failed check has
    // returned early.
    void cleanup() { closeAllWindows(); }

    void opensForAPrinterWithItsValues() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "single-02");
        QVERIFY(window);
        QCOMPARE(text(window, "field_machineName"), QStringLiteral("Single Desk"));
        QCOMPARE(text(window, "field_toolCount"), QStringLiteral("1"));
        QCOMPARE(text(window, "field_xStepsPerMm"), QStringLiteral("88.573186"));
        QVERIFY(child<QCheckBox>(window, "field_heatedPlatform")->isChecked());
        QVERIFY(child<QPushButton>(window, "reload")->isEnabled());
        QVERIFY(!child<QPushButton>(window, "write")->isEnabled());
        QCOMPARE(statusSeverity(window), QString());
    }

    void opensForNoPrinterWithNothingToEdit() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, nullptr);
        QVERIFY(window);
        // Uses findChild directly because a missing field is the expected result here, and child
        // would log a warning for it.
        QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("field_machineName")), nullptr);
        QVERIFY(!child<QPushButton>(window, "reload")->isEnabled());
        QVERIFY(!child<QPushButton>(window, "write")->isEnabled());
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));

        auto* chooser = child<QComboBox>(window, "printer");
        // findText needs the whole entry, display name and key in brackets; a miss gives -1, which
        // clears the selection. The change does not go through click, so the test has to settle
        // the window itself.
        chooser->setCurrentIndex(chooser->findText(QStringLiteral("Dual Bench (dual-01)")));
        QVERIFY(settle(window));
        QCOMPARE(text(window, "field_machineName"), QStringLiteral("Dual Bench"));
        QCOMPARE(statusSeverity(window), QString());
    }

    void onlyTheChangedValuesAreWrittenAfterConfirmation() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        Answers answers;
        window->setConfirm(answers.confirm());
        type(window, "field_toolCount", QStringLiteral("1"));
        type(window, "field_extruderTemperature", QStringLiteral("245"));
        child<QCheckBox>(window, "field_heatedPlatform")->setChecked(false);

        const Json::Value changed = window->changedValues();
        // JsonCpp returns member names sorted, not in the order of the edits: toolCount is typed
        // first but comes last.
        QCOMPARE(changed.getMemberNames(),
                 (std::vector<std::string>{"extruderTemperature", "heatedPlatform", "toolCount"}));
        QCOMPARE(changed["toolCount"].asInt(), 1);
        QVERIFY(child<QLabel>(window, "field_toolCount_label")->property("changed").toBool());
        QVERIFY(!child<QLabel>(window, "field_machineName_label")->property("changed").toBool());

        QVERIFY(child<QPushButton>(window, "write")->isEnabled());
        click(window, "write");
        QCOMPARE(answers.asked, 1);
        // The question has to show old and new value: dual-01 starts at 230 and 245 was typed.
        QVERIFY2(answers.question.contains(QStringLiteral("230 \u2192 245")), qPrintable(answers.question));
        const Json::Value onboard = sim.printer("dual-01")["onboard"];
        QCOMPARE(onboard["toolCount"].asInt(), 1);
        QCOMPARE(onboard["extruderTemperature"].asInt(), 245);
        QCOMPARE(onboard["heatedPlatform"].asBool(), false);
        // A field that was not edited must come through the write unchanged.
        QCOMPARE(onboard["machineName"].asString(), std::string("Dual Bench"));
        // The form now shows what the printer holds, with nothing left to write.
        QVERIFY(!window->hasChanges());
        QCOMPARE(text(window, "field_extruderTemperature"), QStringLiteral("245"));
        QVERIFY(!child<QPushButton>(window, "write")->isEnabled());
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));
    }

    // Qt Test pairs this with the test of the same name without _data and runs that once per row.
    // The column names must match the QFETCH names, and message is only a part of the expected
    // text.
    void badInputIsMarkedAndCannotBeWritten_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("above range") << "field_extruderTemperature" << "300" << "from 0 to 280";
        QTest::newRow("not a number") << "field_toolCount" << "two" << "a whole number";
        QTest::newRow("fraction for integer") << "field_toolCount" << "1.5" << "a whole number";
        QTest::newRow("below range") << "field_zHomeOffset" << "-10.5" << "from -10 to 10";
        // The input has 17 characters (9 + 1 + 5 + 2), one more than the limit.
        QTest::newRow("too long") << "field_machineName" << "Seventeen chars!!" << "at most 16 characters";
        QTest::newRow("empty number") << "field_xStepsPerMm" << "" << "a number";
    }
    void badInputIsMarkedAndCannotBeWritten() {
        QFETCH(QString, field);
        QFETCH(QString, input);
        QFETCH(QString, message);
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        // A valid edit comes first, 100 in place of 110, so that write is enabled. When it is
        // disabled below, the bad field is the cause and not a lack of changes.
        type(window, "field_platformTemperature", QStringLiteral("100"));
        QVERIFY(child<QPushButton>(window, "write")->isEnabled());
        // The array from toLatin1 lives only until the end of the full expression, so the pointer
        // is taken inside each call and not kept in a variable.
        type(window, field.toLatin1().constData(), input);
        auto* edit = child<QLineEdit>(window, field.toLatin1().constData());
        QVERIFY(edit->property("invalid").toBool());
        QVERIFY(!child<QPushButton>(window, "write")->isEnabled());
        auto* validation = child<QLabel>(window, "validation");
        QVERIFY2(validation->text().contains(message), qPrintable(validation->text()));
        // One invalid field holds back everything: the valid platformTemperature edit is not
        // reported either.
        QVERIFY(window->changedValues().empty());
    }

    void decliningTheConfirmationWritesNothingAndKeepsTheEdits() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        Answers answers;
        answers.answer = false;
        window->setConfirm(answers.confirm());
        type(window, "field_machineName", QStringLiteral("Renamed"));
        click(window, "write");
        QCOMPARE(answers.asked, 1);
        QCOMPARE(sim.printer("dual-01")["onboard"]["machineName"].asString(), std::string("Dual Bench"));
        QCOMPARE(text(window, "field_machineName"), QStringLiteral("Renamed"));
    }

    void reloadingAsksBeforeDroppingEdits() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        Answers answers;
        answers.answer = false;
        window->setConfirm(answers.confirm());
        type(window, "field_platformTemperature", QStringLiteral("90"));
        click(window, "reload");
        QCOMPARE(answers.asked, 1);
        QCOMPARE(text(window, "field_platformTemperature"), QStringLiteral("90"));
        // The first reload was declined and left 90 in the field. The same callback now agrees, so
        // the second one brings back the printer's 110.
        answers.answer = true;
        click(window, "reload");
        QCOMPARE(text(window, "field_platformTemperature"), QStringLiteral("110"));
        QVERIFY(!window->hasChanges());
    }

    // The service stops answering during the write: an error, and everything typed is still there.
    void aFailedWriteLosesNothingTyped() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        window->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        type(window, "field_machineName", QStringLiteral("Workshop A"));
        type(window, "field_zHomeOffset", QStringLiteral("-0.25"));
        // Paused only now, because opening the window needed answers to load the values. The click
        // then lasts until the client gives up, which settle allows for.
        sim.pause();
        click(window, "write");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("could not be reached")), qPrintable(statusText(window)));
        QCOMPARE(text(window, "field_machineName"), QStringLiteral("Workshop A"));
        QCOMPARE(text(window, "field_zHomeOffset"), QStringLiteral("-0.25"));
        QVERIFY(window->hasChanges());
        QVERIFY(child<QPushButton>(window, "write")->isEnabled());
    }

    // The service's message here holds the printer's key: 256 KiB of it show as a screenful.
    void aHugeServiceMessageShowsAsAScreenful() {
        Sim sim;
        Service s(sim.address());
        const std::string key(256 * 1024, 'k');
        // Built by hand because the simulator has no printer with this key, so open could not look
        // one up.
        const tessarix::Printer printer(tessarix::MachineName(key), "Far Away", true);
        s.factory.showOnboardPreferences(const_cast<tessarix::Printer*>(&printer), nullptr);
        auto* window = find<OnboardDialog>(windowName);
        QVERIFY(window);
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        const QString status = statusText(window);
        // The message quotes a key of 262144 characters, so only its start and the closing note on
        // what was cut can be checked. Failure output is shortened to 200 characters for the same
        // reason.
        QVERIFY2(status.size() < 1100, qPrintable(status.left(200)));
        QVERIFY2(status.contains(QStringLiteral("No printer with key 'kkk")), qPrintable(status.left(200)));
        QVERIFY2(status.endsWith(QStringLiteral(" more characters; the whole message is in the log)")),
                 qPrintable(status.right(200)));
    }

    void aServiceErrorWhenOpeningShowsInTheWindow() {
        // The extra arguments are added to the simulator's command line. The printer below is
        // built by hand, so the test does not depend on a printer list from a service that fails.
        Sim sim({QStringLiteral("--fault"), QStringLiteral("error")});
        Service s(sim.address());
        const tessarix::Printer printer(tessarix::MachineName("dual-01"), "Dual Bench", true);
        s.factory.showOnboardPreferences(const_cast<tessarix::Printer*>(&printer), nullptr);
        auto* window = find<OnboardDialog>(windowName);
        QVERIFY(window);
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY(statusText(window).contains(QStringLiteral("Simulated failure")));
        QVERIFY(!child<QPushButton>(window, "write")->isEnabled());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(OnboardDialogTest)
#include "onboarddialog_test.moc"
