/*
 * Uploads firmware through the dialog to a simulated print service and checks both ends: what the
 * window shows and what the printer's firmware record holds. A test starts a Sim, builds a Service
 * on its address, opens the window, and replaces the confirmation so that no real question box
 * waits for a user. An upload outlasts the click that starts it, so tests that expect success wait
 * for uploading() to turn false before they read the result. Refused or unreachable uploads are
 * checked right after the click. The remaining cases cover a declined question, an upload already
 * running and a service that answers with errors.
 */
#include "simfixture.h"

#include "dialogs/firmwaredialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace dialogs_test;
using tessarix::dialogs::FirmwareDialog;

namespace {

const QString windowName = QStringLiteral("firmwareUpload");
// Polls are 200 ms apart and four finish an upload; this leaves ample room on a loaded machine.
constexpr int uploadWaitMs = 15000;

// Stands for an image the service accepts, in contrast to the plain "hello" text that the refusal
// test writes.
const QByteArray hexImage = ":100000000C9434000C9446000C9446000C9446006A\n"
                            ":00000001FF\n";


// A null key opens the window without a printer. The result is already of the dialog's own type,
// which gives the tests access to uploading(), setConfirm() and setFileChooser().
FirmwareDialog* open(Service& s, const char* key) {
    s.factory.showFirmwareUploadDialog(key ? s.printer(key) : nullptr, nullptr);
    return find<FirmwareDialog>(windowName);
}

}  // namespace

class FirmwareDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    void cleanup() { closeAllWindows(); }

    // The strings are also looked up by name in the QTEST lines of the test, so renaming a column
    // means changing both places. Without a printer the version label shows a dash, the list is
    // empty and Upload is disabled.
    void opensForAPrinterOrForNone_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<int>("versions");
        QTest::addColumn<bool>("uploadEnabled");
        QTest::newRow("printer") << "dual-01" << "7.5" << 4 << true;
        QTest::newRow("none") << "" << QString::fromUtf8("\u2014") << 0 << false;
    }
    void opensForAPrinterOrForNone() {
        QFETCH(QString, key);
        Sim sim;
        Service s(sim.address());
        // The byte array made by toUtf8() lives until the end of this full expression, so the
        // pointer is valid throughout open(). Keeping the pointer in a variable first would leave
        // it dangling.
        auto* window = open(s, key.isEmpty() ? nullptr : key.toUtf8().constData());
        QVERIFY(window);
        QTEST(child<QLabel>(window, "currentVersion")->text(), "installed");
        QTEST(child<QComboBox>(window, "version")->count(), "versions");
        QTEST(child<QPushButton>(window, "upload")->isEnabled(), "uploadEnabled");
        QCOMPARE(statusSeverity(window), key.isEmpty() ? QStringLiteral("info") : QString());
    }

    void uploadingAnOfferedVersionInstallsIt() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        QString question;
        window->setConfirm([&question](QWidget*, const QString&, const QString& text) {
            question = text;
            return true;
        });
        auto* version = child<QComboBox>(window, "version");
        // Picks the entry by its stored version and not by the text shown, so the wording of the
        // list may change without breaking the test.
        version->setCurrentIndex(version->findData(QStringLiteral("7.6")));
        click(window, "upload");
        // The question has to name the version and the printer, because these are what the user is
        // agreeing to.
        QVERIFY2(question.contains(QStringLiteral("7.6")) && question.contains(QStringLiteral("dual-01")),
                 qPrintable(question));
        // Checked before any waiting: the upload is under way as soon as the click is handled, and
        // the disabled button keeps a second one from being started meanwhile.
        QVERIFY(window->uploading());
        QVERIFY(!child<QPushButton>(window, "upload")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window->uploading(), uploadWaitMs);
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));
        QCOMPARE(child<QLabel>(window, "currentVersion")->text(), QStringLiteral("7.6"));
        QCOMPARE(child<QProgressBar>(window, "progress")->value(), 100);
        // Read from the simulator, so the result does not rest on the window's word. A null
        // "upload" entry means that no upload is left running, and the other printer still has
        // 7.5.
        const Json::Value firmware = sim.printer("dual-01")["firmware"];
        QCOMPARE(firmware["version"].asString(), std::string("7.6"));
        QVERIFY(firmware["upload"].isNull());
        QCOMPARE(sim.printer("single-02")["firmware"]["version"].asString(), std::string("7.5"));
    }

    void uploadingAnImageFile() {
        QTemporaryDir dir;
        const QString image = writeFile(dir, QStringLiteral("board-8.0.hex"), hexImage);
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "single-02");
        window->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        // Returns the prepared path in place of a file dialog, which would otherwise stay open and
        // block the test.
        window->setFileChooser([&image](QWidget*, const QString&, const QString&, const QString&) { return image; });
        child<QRadioButton>(window, "sourceFile")->setChecked(true);
        click(window, "browseImage");
        QCOMPARE(child<QLineEdit>(window, "imagePath")->text(), image);
        click(window, "upload");
        QTRY_VERIFY_WITH_TIMEOUT(!window->uploading(), uploadWaitMs);
        // The reported version is built from the file name without its directory. The 8.0 in the
        // name is not taken as a version number.
        QCOMPARE(sim.printer("single-02")["firmware"]["version"].asString(), std::string("custom (board-8.0.hex)"));

        // The choice of source and the image are remembered for next time.
        closeAllWindows();
        // Closing the windows ends the use of the old pointer, so it is replaced by the new
        // window. The Service is the same one, and the remembered choice is carried from the first
        // window to the second through it.
        window = open(s, "single-02");
        QVERIFY(child<QRadioButton>(window, "sourceFile")->isChecked());
        QCOMPARE(child<QLineEdit>(window, "imagePath")->text(), image);
    }

    // Tries two bad files in one window: one that exists but is no image, then one that is
    // missing. The second attempt also shows that the first refusal left the window ready for use,
    // and the kept path lets the user correct it.
    void aFileThatIsNoFirmwareIsRefusedAndKept() {
        QTemporaryDir dir;
        const QString notImage = writeFile(dir, QStringLiteral("notes.txt"), "hello\n");
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        window->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        child<QRadioButton>(window, "sourceFile")->setChecked(true);
        child<QLineEdit>(window, "imagePath")->setText(notImage);
        click(window, "upload");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("not a firmware image")), qPrintable(statusText(window)));
        QCOMPARE(child<QLineEdit>(window, "imagePath")->text(), notImage);
        QCOMPARE(sim.printer("dual-01")["firmware"]["version"].asString(), std::string("7.5"));

        // The directory exists and just the file is absent, so the message has to concern the
        // file.
        child<QLineEdit>(window, "imagePath")->setText(dir.filePath(QStringLiteral("missing.hex")));
        click(window, "upload");
        QVERIFY2(statusText(window).contains(QStringLiteral("not found")), qPrintable(statusText(window)));
    }

    void decliningTheConfirmationUploadsNothing() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        window->setConfirm([](QWidget*, const QString&, const QString&) { return false; });
        click(window, "upload");
        QVERIFY(!window->uploading());
        QVERIFY(statusText(window).contains(QStringLiteral("cancelled")));
        // The window's message alone would not show that nothing was sent. The unchanged 7.5 and
        // the null upload entry do.
        const Json::Value firmware = sim.printer("dual-01")["firmware"];
        QCOMPARE(firmware["version"].asString(), std::string("7.5"));
        QVERIFY(firmware["upload"].isNull());
    }

    // A window opened while an upload runs follows it to the end.
    void aRunningUploadIsPickedUp() {
        Sim sim;
        Service s(sim.address());
        Json::Value params(Json::objectValue);
        params["printer"] = "dual-01";
        params["version"] = "7.4";
        // Starts the upload past the dialog, straight through the service. The window opened next
        // has to learn of it from the service, and must be opened before the upload ends for the
        // check of uploading() to hold.
        s.service.call("firmware.upload", params);
        auto* window = open(s, "dual-01");
        QVERIFY(window->uploading());
        QTRY_VERIFY_WITH_TIMEOUT(!window->uploading(), uploadWaitMs);
        // The printer began at 7.5, so reading 7.4 shows that the label was refreshed when the
        // upload finished.
        QCOMPARE(child<QLabel>(window, "currentVersion")->text(), QStringLiteral("7.4"));
    }

    void aServiceThatIsGoneShowsInTheWindowAndKeepsTheChoice() {
        Sim sim;
        Service s(sim.address());
        auto* window = open(s, "dual-01");
        window->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        auto* version = child<QComboBox>(window, "version");
        version->setCurrentIndex(version->findData(QStringLiteral("7.3")));
        // Killed after the window has loaded its versions and a choice is made. The failure
        // therefore falls on the upload itself, and there is a selection that could be lost.
        sim.kill();
        click(window, "upload");
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY2(statusText(window).contains(QStringLiteral("could not be reached")), qPrintable(statusText(window)));
        QCOMPARE(version->currentData().toString(), QStringLiteral("7.3"));
        QVERIFY(!window->uploading());
        // Upload stays available, so the user can try again with the same choice once the service
        // is back.
        QVERIFY(child<QPushButton>(window, "upload")->isEnabled());
    }

    void aServiceErrorWhenOpeningShowsInTheWindow() {
        Sim sim({QStringLiteral("--fault"), QStringLiteral("error")});
        Service s(sim.address());
        // Built by hand, because a service that answers with errors cannot be relied on to supply
        // a printer. The window thus has a valid printer to open for and fails on its own first
        // requests.
        const tessarix::Printer printer(tessarix::MachineName("dual-01"), "Dual Bench", true);
        s.factory.showFirmwareUploadDialog(const_cast<tessarix::Printer*>(&printer), nullptr);
        auto* window = find<FirmwareDialog>(windowName);
        QVERIFY(window);
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        QVERIFY(!child<QPushButton>(window, "upload")->isEnabled());
    }
};

QTEST_MAIN(FirmwareDialogTest)
#include "firmwaredialog_test.moc"
