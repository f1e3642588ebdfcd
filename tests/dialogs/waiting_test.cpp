// How the windows behave while the service is slow: they keep running, take one request per
// action, say what they wait for, and can be closed at any moment.
#include "simfixture.h"

#include "client/connection.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/firmwaredialog.h"
#include "dialogs/onboarddialog.h"

#include <tessarix/log.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace dialogs_test;
using tessarix::dialogs::DialogWindow;

namespace {

// Long enough to see a window wait, short enough for the default bounded waits of the tests.
constexpr int slowMs = 700;

const QStringList slow = {QStringLiteral("--fault"), QStringLiteral("slow:%1").arg(slowMs)};

DialogWindow* dialog(QWidget* window) { return qobject_cast<DialogWindow*>(window); }

// Opens one of the windows for dual-01 the way the launcher does.
using Open = std::function<void(Service& s, const QString& file)>;

struct Window {
    QString name;
    Open open;
};

Window windowNamed(const QString& name) {
    if (name == QLatin1String("directControls"))
        return {name, [](Service& s, const QString&) { s.factory.showDirectControls(s.printer("dual-01"), nullptr); }};
    if (name == QLatin1String("firmwareUpload"))
        return {name,
                [](Service& s, const QString&) { s.factory.showFirmwareUploadDialog(s.printer("dual-01"), nullptr); }};
    if (name == QLatin1String("onboardPreferences"))
        return {name, [](Service& s, const QString&) { s.factory.showOnboardPreferences(s.printer("dual-01"), nullptr); }};
    if (name == QLatin1String("makeGCodeDialog"))
        return {name, [](Service& s, const QString& file) {
                    s.factory.showMakeGCodeDialog(file, &s.settings, s.printer("dual-01"), QString(), false, nullptr);
                }};
    return {name, [](Service& s, const QString&) { s.factory.showControlPanel(nullptr); }};
}

// Replaces the bounded waits for the length of a test.
class Timeout {
public:
    explicit Timeout(const QByteArray& ms) : old_(qgetenv("TESSARIX_TIMEOUT_MS")) { qputenv("TESSARIX_TIMEOUT_MS", ms); }
    ~Timeout() { qputenv("TESSARIX_TIMEOUT_MS", old_); }
    Timeout(const Timeout&) = delete;
    Timeout& operator=(const Timeout&) = delete;

private:
    QByteArray old_;
};

QString logPath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("test.log"));
}

QByteArray logText() {
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class WaitingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        tessarix::Tessarix::initialize();
        tessarix::Log::setGlobalLog(tessarix::createOnDiskLog(logPath().toStdString()), tessarix::Log::FlushEveryRecord);
    }
    void cleanup() { closeAllWindows(); }

    // The window is there at once and keeps handling events while what it fetches is on its way.
    void aWindowAppearsAtOnceAndKeepsRunning_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("loadingWidget");
        QTest::newRow("jog") << "directControls" << "homed";
        QTest::newRow("firmware") << "firmwareUpload" << "currentVersion";
        QTest::newRow("onboard") << "onboardPreferences" << "placeholder";
    }
    void aWindowAppearsAtOnceAndKeepsRunning() {
        QFETCH(QString, window);
        QFETCH(QString, loadingWidget);
        Sim sim(slow);
        Service s(sim.address());
        windowNamed(window).open(s, QString());
        // Shown while its first request still waits: opening did not wait for the answer.
        QWidget* shown = findWindowNow(window);
        QVERIFY(shown);
        QVERIFY(dialog(shown)->waiting());
        QCOMPARE(child<QLabel>(shown, qPrintable(loadingWidget))->text(), QStringLiteral("Loading\u2026"));

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        QVERIFY(settle(shown));
        QVERIFY2(ticks >= slowMs / 20 / 2, qPrintable(QString::number(ticks)));
        // Filled in, or gone for what it was waiting for.
        const auto* loading = shown->findChild<QLabel*>(loadingWidget);
        QVERIFY(!loading || loading->text() != QStringLiteral("Loading\u2026"));
        QCOMPARE(statusSeverity(shown), QString());
    }

    // After a second the status line says what waits and for how long; the answer clears it.
    void aLongWaitShowsItself() {
        const Timeout longer("10000");
        Sim sim({QStringLiteral("--fault"), QStringLiteral("slow:4300")});
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        QWidget* window = findWindowNow(QStringLiteral("directControls"));
        QVERIFY(window);
        QCOMPARE(statusText(window), QString());
        // "… 1 s", then "… 2 s": the count goes on while the request waits.
        const QString waiting = QStringLiteral("Waiting for the print service: reading the position\u2026 ");
        const auto seconds = [&] {
            const QString text = statusText(window);
            return text.startsWith(waiting) && text.endsWith(QStringLiteral(" s"))
                       ? text.mid(waiting.size()).chopped(2).toInt()
                       : -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seconds() >= 1, 3000);
        QCOMPARE(statusSeverity(window), QStringLiteral("info"));
        const int first = seconds();
        QTRY_VERIFY_WITH_TIMEOUT(seconds() > first, 3000);
        QVERIFY(settle(window));
        QCOMPARE(statusText(window), QString());
        QCOMPARE(child<QLabel>(window, "posX")->text(), QStringLiteral("X 0.00 mm"));
    }

    // Clicks while a request waits, a double-click, Enter twice: each gives one request.
    void oneActionOneRequest_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("gesture");
        QTest::newRow("jog clicked three times") << "directControls" << "clicks";
        QTest::newRow("jog double-clicked") << "directControls" << "double";
        QTest::newRow("make double-clicked") << "makeGCodeDialog" << "double";
        QTest::newRow("make clicked during the wait") << "makeGCodeDialog" << "clicks";
        QTest::newRow("make by Enter twice") << "makeGCodeDialog" << "enter";
    }
    void oneActionOneRequest() {
        QFETCH(QString, window);
        QFETCH(QString, gesture);
        QTemporaryDir dir;
        const QString file = writeFile(dir, QStringLiteral("part.gcode"), "G28\n");
        Sim sim(slow);
        Service s(sim.address());
        windowNamed(window).open(s, file);
        QWidget* shown = findWindow(window);
        QVERIFY(shown);
        const bool jog = window == QLatin1String("directControls");
        if (jog) child<QComboBox>(shown, "step")->setCurrentIndex(child<QComboBox>(shown, "step")->findData(10.0));
        auto* button = child<QPushButton>(shown, jog ? "jogXPlus" : "make");
        QVERIFY(button->isEnabled());

        if (gesture == QLatin1String("double")) {
            // What the window system delivers: press, release, double-click press, release.
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseDClick(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
        } else if (gesture == QLatin1String("enter")) {
            auto* name = child<QLineEdit>(shown, "jobName");
            QTest::keyClick(name, Qt::Key_Return);
            QTest::keyClick(name, Qt::Key_Enter);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(dialog(shown)->waiting());
            QVERIFY(!button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(settle(shown));
        // Nothing was queued behind the answer either: a request sent after it would have reached
        // the service before the state asked for below, which the slow service answers last.
        QCoreApplication::processEvents();
        QVERIFY(!dialog(shown)->waiting());
        QVERIFY(button->isEnabled());
        if (jog) {
            QCOMPARE(sim.printer("dual-01")["position"]["x"].asDouble(), 10.0);
            QCOMPARE(child<QLabel>(shown, "posX")->text(), QStringLiteral("X 10.00 mm"));
        } else {
            QCOMPARE(sim.state()["jobs"].size(), 1u);
            QCOMPARE(statusSeverity(shown), QStringLiteral("info"));
        }
    }

    // Closing a window whose request waits drops the reply, at once (the window itself goes only
    // when the event loop deletes it, maybe after the reply came): no crash, no error in the log.
    void closingWhileARequestWaitsIsSafe_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("jog") << "directControls";
        QTest::newRow("firmware") << "firmwareUpload";
        QTest::newRow("onboard") << "onboardPreferences";
    }
    void closingWhileARequestWaitsIsSafe() {
        QFETCH(QString, window);
        Sim sim(slow);
        Service s(sim.address());
        const QByteArray logBefore = logText();
        windowNamed(window).open(s, QString());
        QPointer<QWidget> shown = findWindowNow(window);
        QVERIFY(shown);
        QVERIFY(dialog(shown)->waiting());
        QVERIFY(shown->close());
        QVERIFY(!dialog(shown)->waiting());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
        // The slow service answers this only after the time the dropped reply would have taken.
        sim.state();
        QCoreApplication::processEvents();
        sim.pause();
        const QByteArray written = logText().mid(logBefore.size());
        QVERIFY2(!written.contains(" ERROR "), written.constData());
    }

    // The notice a second in says 1 s, even when its timer comes a little early; then it counts on.
    void theWaitNoticeCountsToTheNearestSecond() {
        const struct {
            qint64 elapsedMs;
            int said;
        } cases[] = {{0, 0}, {940, 1}, {1000, 1}, {1499, 1}, {1500, 2}, {1960, 2}, {2010, 2}, {10490, 10}};
        for (const auto& c : cases) QCOMPARE(tessarix::dialogs::waitedSeconds(c.elapsedMs), c.said);
    }

    // A failed request is logged at the place in the window's code that made it, not where every
    // window's failures end up.
    void aFailureIsLoggedWhereTheRequestWasMade() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        QWidget* window = findWindow(QStringLiteral("directControls"));
        QVERIFY(window);
        const QByteArray logBefore = logText();
        auto* step = child<QComboBox>(window, "step");
        step->setCurrentIndex(step->findData(50.0));
        // Past the end of the X axis: the service refuses.
        QTest::mouseClick(child<QPushButton>(window, "jogXMinus"), Qt::LeftButton);
        QVERIFY(settle(window));
        QCOMPARE(statusSeverity(window), QStringLiteral("error"));
        const QList<QByteArray> records = logText().mid(logBefore.size()).split('\n');
        QByteArray failure;
        for (const QByteArray& record : records)
            if (record.contains(" ERROR ") && record.contains("Request machine.jog failed")) failure = record;
        QVERIFY2(failure.contains(" ERROR src/dialogs/jogdialog:"), failure.constData());
        const int line = failure.mid(failure.indexOf("jogdialog:") + 10).split(' ').first().toInt();
        QVERIFY2(line > 0, failure.constData());
    }

    // A request that gets no answer ends after the bounded wait with the same plain error as ever.
    void aHungServiceEndsTheWaitWithThePlainError() {
        Sim sim;
        Service s(sim.address());
        s.factory.showDirectControls(s.printer("dual-01"), nullptr);
        QWidget* window = findWindow(QStringLiteral("directControls"));
        sim.pause();
        QTest::mouseClick(child<QPushButton>(window, "jogZPlus"), Qt::LeftButton);
        QVERIFY(settle(window));
        QCOMPARE(statusText(window), QStringLiteral("The print service could not be reached: Print service at ") +
                                         QString::fromStdString(sim.address()) +
                                         QStringLiteral(": no reply to machine.jog within %1 ms")
                                             .arg(tessarix::timeouts::fromEnvironment().requestMs));
    }
};

QTEST_MAIN(WaitingTest)
#include "waiting_test.moc"
