/*
 * Opens the make window for a model or a G-code file through the service's factory, works its
 * controls as a user would, and compares what the window shows with the jobs that reached the
 * simulated service. Each test starts its own Sim and Service, while the two sample files are
 * written once and shared. The profile directory is global state: it is first pointed at a place
 * without profiles, and the tests that bring their own profiles set it back when they finish.
 */
#include "simfixture.h"

#include "dialogs/makedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace dialogs_test;
using tessarix::SlicerConfiguration;
using tessarix::dialogs::MakeDialog;

namespace {

// One dialog class serves both windows, so the object name is what tells the model form from the
// G-code form in a lookup.
const QString modelWindow = QStringLiteral("makeThingDialog");
const QString gcodeWindow = QStringLiteral("makeGCodeDialog");


}  // namespace

class MakeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        tessarix::Tessarix::initialize();
        // A failure in this slot stops the whole run, so no test goes on without its sample files.
        QVERIFY(files_.isValid());
        // The content is 2048 times the letter s and no real geometry, so the window has to accept
        // the file without reading a model from it. The base name, space included, is what later
        // tests expect as the suggested job name.
        model_ = writeFile(files_, QStringLiteral("calibration cube.stl"), QByteArray(2048, 's'));
        gcode_ = writeFile(files_, QStringLiteral("bracket.gcode"), "G21\nG90\nG1 X10 Y10\n");
        // No profile files: the built-in profile is offered.
        tessarix::setGlobalProfileDirectory(QDir(files_.filePath(QStringLiteral("no-profiles-here"))));
    }
    void cleanup() { closeAllWindows(); }

    void opensForAPrinterOrForNone_data() {
        QTest::addColumn<bool>("gcode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("chooserText");
        QTest::addColumn<bool>("makeEnabled");
        QTest::newRow("model, printer") << false << "dual-01" << "Dual Bench (dual-01)" << true;
        // A window without a printer still opens, but Make stays disabled until one is chosen.
        QTest::newRow("model, none") << false << "" << "No printer selected" << false;
        QTest::newRow("gcode, printer") << true << "single-02" << "Single Desk (single-02)" << true;
        QTest::newRow("gcode, none") << true << "" << "No printer selected" << false;
    }
    void opensForAPrinterOrForNone() {
        QFETCH(bool, gcode);
        QFETCH(QString, key);
        Sim sim;
        Service s(sim.address());
        const tessarix::Printer* printer = key.isEmpty() ? nullptr : s.printer(key.toStdString());
        if (gcode)
            s.factory.showMakeGCodeDialog(gcode_, &s.settings, printer, QString(), true, nullptr);
        else
            s.factory.showMakeThingDialog(model_, SlicerConfiguration::Right, &s.settings, printer, QString(), true,
                                          nullptr);
        auto* window = find<MakeDialog>(gcode ? gcodeWindow : modelWindow);
        QVERIFY(window);
        // QTEST compares with the named column of the current row, which is why chooserText and
        // makeEnabled are not fetched above.
        QTEST(child<QComboBox>(window, "printer")->currentText(), "chooserText");
        QTEST(child<QPushButton>(window, "make")->isEnabled(), "makeEnabled");
        // An empty severity means that there is no message. A missing printer is reported as
        // information, not as an error, since the user only has to choose one.
        QCOMPARE(statusSeverity(window), key.isEmpty() ? QStringLiteral("info") : QString());
        // Slicing settings belong to models only.
        QCOMPARE(window->findChild<QComboBox*>(QStringLiteral("profile")) != nullptr, !gcode);
        // The property tells whether the file can be used, so the test does not depend on the
        // wording of the label.
        QVERIFY(child<QLabel>(window, "fileInfo")->property("usable").toBool());
    }

    // The launcher's call: extruder Right, no job name, print when made.
    void makingAModelSubmitsAPrintJob() {
        Sim sim;
        Service s(sim.address());
        s.factory.showMakeThingDialog(model_, SlicerConfiguration::Right, &s.settings, s.printer("dual-01"), QString(),
                                      true, nullptr);
        auto* window = find<MakeDialog>(modelWindow);
        // No name was passed, so the field stays empty and shows the file's base name as its
        // placeholder. The job below must then carry that same name although nothing was typed.
        QCOMPARE(child<QLineEdit>(window, "jobName")->placeholderText(), QStringLiteral("calibration cube"));
        click(window, "make");
        // Taken from the simulator and not from the window, so the checks are on what the service
        // really received.
        const Json::Value jobs = sim.state()["jobs"];
        QCOMPARE(jobs.size(), 1u);
        const Json::Value& job = jobs[0];
        QCOMPARE(job["printer"].asString(), std::string("dual-01"));
        QCOMPARE(job["kind"].asString(), std::string("model"));
        QCOMPARE(job["name"].asString(), std::string("calibration cube"));
        // The path is sent in absolute form, so its meaning does not depend on the directory the
        // service runs in.
        QCOMPARE(QString::fromStdString(job["file"].asString()), QFileInfo(model_).absoluteFilePath());
        QCOMPARE(job["extruder"].asString(), std::string("right"));
        QCOMPARE(job["profile"]["name"].asString(), std::string("Standard"));
        QVERIFY(job["print"].asBool());
        // The print flag is what the window asked for, and the state is what the service did with
        // it; both have to agree.
        QCOMPARE(job["state"].asString(), std::string("printing"));
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));
        QVERIFY2(statusText(window).contains(QStringLiteral("is printing")), qPrintable(statusText(window)));
    }

    // The opposite of the launcher's call: a name is given and printing is off. A given name goes
    // into the field as text, where an omitted one only shows as a placeholder.
    void aNamedGCodeJobThatIsOnlyMade() {
        Sim sim;
        Service s(sim.address());
        s.factory.showMakeGCodeDialog(gcode_, &s.settings, s.printer("single-02"), QStringLiteral("Bracket v2"), false,
                                      nullptr);
        auto* window = find<MakeDialog>(gcodeWindow);
        QCOMPARE(child<QLineEdit>(window, "jobName")->text(), QStringLiteral("Bracket v2"));
        QVERIFY(!child<QCheckBox>(window, "printWhenMade")->isChecked());
        click(window, "make");
        const Json::Value job = sim.state()["jobs"][0];
        QCOMPARE(job["kind"].asString(), std::string("gcode"));
        QCOMPARE(job["name"].asString(), std::string("Bracket v2"));
        QVERIFY(!job["print"].asBool());
        // G-code is already sliced, so the extruder must be left out of the job altogether and not
        // sent with some default.
        QVERIFY(!job.isMember("extruder"));
        QCOMPARE(job["state"].asString(), std::string("made"));
    }

    // An archetype has no machine: the job is only made, whatever the caller asked.
    void anArchetypeOnlyMakes() {
        Sim sim;
        Service s(sim.address());
        s.factory.showMakeThingDialog(model_, SlicerConfiguration::Left, &s.settings, s.printer("model-x"), QString(),
                                      true, nullptr);
        auto* window = find<MakeDialog>(modelWindow);
        auto* print = child<QCheckBox>(window, "printWhenMade");
        // The caller passed true for printing, and the window overrules it. The box is cleared and
        // also disabled, so the user cannot switch printing back on.
        QVERIFY(!print->isEnabled());
        QVERIFY(!print->isChecked());
        QCOMPARE(child<QComboBox>(window, "extruder")->currentText(), QStringLiteral("Left"));
        click(window, "make");
        const Json::Value job = sim.state()["jobs"][0];
        QCOMPARE(job["printer"].asString(), std::string("model-x"));
        QCOMPARE(job["extruder"].asString(), std::string("left"));
        QCOMPARE(job["state"].asString(), std::string("made"));
    }

    // A missing file does not keep the window from opening. It is named as the problem and blocks
    // Make until another file is chosen, with the printer and the other inputs left in place.
    void aMissingFileCannotBeMadeUntilAnotherIsChosen() {
        Sim sim;
        Service s(sim.address());
        // A path inside the test's own directory that no test writes, so the file is certain to be
        // absent.
        const QString missing = files_.filePath(QStringLiteral("gone.stl"));
        s.factory.showMakeThingDialog(missing, SlicerConfiguration::Right, &s.settings, s.printer("dual-01"),
                                      QString(), true, nullptr);
        auto* window = find<MakeDialog>(modelWindow);
        auto* info = child<QLabel>(window, "fileInfo");
        QVERIFY(info->text().contains(QStringLiteral("File not found")));
        QVERIFY(!child<QPushButton>(window, "make")->isEnabled());

        // Answers the request for a file at once with the sample model, so no real dialog has to
        // be worked.
        window->setFileChooser([this](QWidget*, const QString&, const QString&, const QString&) { return model_; });
        click(window, "changeFile");
        QVERIFY(info->property("usable").toBool());
        QVERIFY(child<QPushButton>(window, "make")->isEnabled());
        // The suggested name follows the newly chosen file.
        QCOMPARE(child<QLineEdit>(window, "jobName")->placeholderText(), QStringLiteral("calibration cube"));
    }

    void profilesComeFromTheProfileDirectoryAndAreRemembered() {
        QTemporaryDir profiles;
        writeFile(profiles, QStringLiteral("draft.json"), R"({"name": "Draft", "layerHeight": 0.3, "infill": 0.05})");
        writeFile(profiles, QStringLiteral("fine.json"), R"({"name": "Fine", "layerHeight": 0.1, "shells": 3})");
        writeFile(profiles, QStringLiteral("broken.json"), "{ not json");
        tessarix::setGlobalProfileDirectory(QDir(profiles.path()));
        Sim sim;
        Service s(sim.address());
        s.factory.showMakeThingDialog(model_, SlicerConfiguration::Right, &s.settings, s.printer("dual-01"), QString(),
                                      true, nullptr);
        auto* window = find<MakeDialog>(modelWindow);
        auto* profile = child<QComboBox>(window, "profile");
        // Three files were written and one is not valid JSON. The two good ones are offered, and
        // the bad one is named in the status line without blocking the window.
        QCOMPARE(profile->count(), 2);
        QVERIFY2(statusText(window).contains(QStringLiteral("broken.json")), qPrintable(statusText(window)));
        profile->setCurrentIndex(profile->findText(QStringLiteral("Fine")));
        // The summary is made from the profile's own values: a layerHeight of 0.1 is shown with
        // two decimals, and shells comes from the same file. That file sets no infill, so none is
        // mentioned.
        QCOMPARE(child<QLabel>(window, "profileSummary")->text(), QStringLiteral("0.10 mm layers, 3 shells"));
        click(window, "make");
        const Json::Value job = sim.state()["jobs"][0];
        QCOMPARE(job["profile"]["name"].asString(), std::string("Fine"));
        // The job carries the profile's settings along with its name.
        QCOMPARE(job["profile"]["settings"]["layerHeight"].asDouble(), 0.1);

        // The first window must be gone before the second is looked up, as both have the same
        // name. The second gets the same settings object and has to start on Fine without being
        // told.
        closeAllWindows();
        s.factory.showMakeThingDialog(model_, SlicerConfiguration::Right, &s.settings, s.printer("dual-01"), QString(),
                                      true, nullptr);
        QCOMPARE(child<QComboBox>(find<MakeDialog>(modelWindow), "profile")->currentText(), QStringLiteral("Fine"));
        // The directory applies to the whole process, so it goes back to the place without
        // profiles for the tests that follow.
        tessarix::setGlobalProfileDirectory(QDir(files_.filePath(QStringLiteral("no-profiles-here"))));
    }

    // However many profiles are broken, the status line names the first and counts the others,
    // and the window keeps the height it has with one.
    void manyBrokenProfilesShowAsTheFirstAndACount() {
        QTemporaryDir profiles;
        writeFile(profiles, QStringLiteral("0-fine.json"), R"({"name": "Fine"})");
        writeFile(profiles, QStringLiteral("broken-0000.json"), "{ not json");
        tessarix::setGlobalProfileDirectory(QDir(profiles.path()));
        Sim sim;
        Service s(sim.address());
        // Both windows are opened by the same call, so that the number of broken profiles is what
        // differs between them.
        auto open = [&] {
            s.factory.showMakeThingDialog(model_, SlicerConfiguration::Right, nullptr, s.printer("dual-01"), QString(),
                                          true, nullptr);
            return find<MakeDialog>(modelWindow);
        };
        auto* window = open();
        QVERIFY(window);
        // Copied while the window exists, because the pointer must not be used once the window is
        // closed; open() gives it a new value below.
        const int height = window->height();
        closeAllWindows();
        // Sized anew, not as remembered.
        s.settings.clear();
        const int broken = 3000;
        // Starts at 1 because broken-0000.json is already there: 2999 new files make 3000. The
        // numbers are padded to four digits, so sorting by name is also sorting by number and 0000
        // stays first.
        for (int i = 1; i < broken; ++i)
            writeFile(profiles, QStringLiteral("broken-%1.json").arg(i, 4, 10, QLatin1Char('0')), "{ not json");
        window = open();
        QVERIFY(window);
        // At most the line or two that the count takes.
        QVERIFY2(window->height() <= height + 2 * window->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 against %2").arg(window->height()).arg(height)));
        const QString status = statusText(window);
        QVERIFY2(status.startsWith(QStringLiteral("Some profiles were skipped: broken-0000.json: not valid JSON")),
                 qPrintable(status));
        // One of the 3000 is named and the rest are counted, so the text must end in "(and 2999
        // more)".
        QVERIFY2(status.endsWith(QStringLiteral(" (and %1 more)").arg(broken - 1)), qPrintable(status));
        // The second file's name must be absent, which shows that the others are counted and not
        // listed as well.
        QVERIFY2(!status.contains(QStringLiteral("broken-0001.json")), qPrintable(status));
        tessarix::setGlobalProfileDirectory(QDir(files_.filePath(QStringLiteral("no-profiles-here"))));
    }

    void withoutAPrinterTheUserChoosesOne() {
        Sim sim;
        Service s(sim.address());
        s.factory.showMakeGCodeDialog(gcode_, &s.settings, nullptr, QString(), true, nullptr);
        auto* window = find<MakeDialog>(gcodeWindow);
        // Four entries are expected: dual-01, single-02, model-x and the one that stands for no
        // printer.
        auto* chooser = child<QComboBox>(window, "printer");
        // Archetypes can make files, so they are offered here too.
        QCOMPARE(chooser->count(), 4);
        chooser->setCurrentIndex(chooser->findText(QStringLiteral("Dual Bench (dual-01)")));
        // Whatever the choice sets off in the window is finished before Make is looked at.
        QVERIFY(settle(window));
        QVERIFY(child<QPushButton>(window, "make")->isEnabled());
        // The message about the missing printer has to go once one is chosen.
        QCOMPARE(statusSeverity(window), QString());
        click(window, "make");
        QCOMPARE(sim.state()["jobs"][0]["printer"].asString(), std::string("dual-01"));
    }

    void aRefusedJobShowsWhy() {
        Sim sim;
        Service s(sim.address());
        // The left extruder is asked of a printer that has none. The reason must reach the user,
        // and the service must not be left with a job.
        s.factory.showMakeThingDialog(model_, SlicerConfiguration::Left, &s.settings, s.printer("single-02"),
                                      QString(), true, nullptr);
        auto* window = find<MakeDialog>(modelWindow);
        click(window, "make");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("no left extruder")), qPrintable(statusText(window)));
        QCOMPARE(sim.state()["jobs"].size(), 0u);
    }

    // A service that does not answer: one bounded wait, an error, and the typed name is kept.
    void aSilentServiceShowsInTheWindowAndKeepsTheInput() {
        Sim sim({QStringLiteral("--fault"), QStringLiteral("silent")});
        // Checked first, because a simulator that had not started would also give "could not be
        // reached", and the test would pass for the wrong reason.
        QVERIFY(sim.listening());
        Service s(sim.address());
        // Built by hand, since a service that does not answer cannot supply its printers.
        const tessarix::Printer printer(tessarix::MachineName("dual-01"), "Dual Bench", true);
        s.factory.showMakeThingDialog(model_, SlicerConfiguration::Right, &s.settings, &printer, QString(), true,
                                      nullptr);
        auto* window = find<MakeDialog>(modelWindow);
        QVERIFY(window);
        auto* name = child<QLineEdit>(window, "jobName");
        QTest::keyClicks(name, QStringLiteral("My cube"));
        // Entry 0 is Left, as the check after the failure shows. The window was opened with Right,
        // so finding Left afterwards proves that the user's choice was kept and not the caller's
        // value restored.
        child<QComboBox>(window, "extruder")->setCurrentIndex(0);
        click(window, "make");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("could not be reached")), qPrintable(statusText(window)));
        QCOMPARE(name->text(), QStringLiteral("My cube"));
        QCOMPARE(child<QComboBox>(window, "extruder")->currentText(), QStringLiteral("Left"));
        // Make is available again after the error, so the user can try once more without entering
        // anything anew.
        QVERIFY(child<QPushButton>(window, "make")->isEnabled());
    }

private:
    // Owns the directory of the sample files and deletes it together with the test object, after
    // the last test.
    QTemporaryDir files_;
    // Both paths are set once in initTestCase() and only read by the tests, so the tests do not
    // depend on their order.
    QString model_;
    QString gcode_;
};

QTEST_MAIN(MakeDialogTest)
#include "makedialog_test.moc"
