/*
 * Runs the simulator as a child process and gives the tests their client objects, window lookup
 * and waiting. Sim::start writes the printers file, launches the program and takes the address
 * from its first output line; Service connects to that address, and its factory opens the windows.
 * settle runs the event loop while a window waits for a reply, and findWindow and click both rely
 * on it. Sim::state uses a client of its own, apart from the Service under test.
 */
#include "simfixture.h"

#include "dialogs/dialogwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <signal.h>

namespace dialogs_test {

const char* const printersJson = R"([
  {"key": "dual-01", "displayName": "Dual Bench", "canPrint": true},
  {"key": "single-02", "displayName": "Single Desk", "canPrint": true, "extruders": 1},
  {"key": "model-x", "displayName": "Model X", "canPrint": false}
])";

namespace {
// An array and not a pointer, so that sizeof gives its length.
const char listenPrefix[] = "tessarix-sim listening on ";
// Applies to each wait separately, so a slow start can take longer than this in total.
constexpr int startMs = 10000;
constexpr int stopMs = 5000;
}  // namespace

Sim::Sim(const QStringList& extraArguments, Start when, const QByteArray& printers)
    : extraArguments_(extraArguments), printers_(printers) {
    if (when == Now) start();
}

std::string Sim::plannedAddress() const { return "unix:" + dir_.filePath(QStringLiteral("sim.socket")).toStdString(); }

void Sim::start() {
    const QString printers = writeFile(dir_, QStringLiteral("printers.json"), printers_);
    process_.setProgram(QStringLiteral(TESSARIX_SIM_PATH));
    process_.setArguments(QStringList{QStringLiteral("--listen"), QString::fromStdString(plannedAddress()),
                                      QStringLiteral("--printers"), printers} +
                          extraArguments_);
    // Errors go to the test's own output, while standard output stays readable here for the
    // address line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(startMs)) return;
    QByteArray out;
    // The line may arrive in pieces. The loop ends at a newline, when the process exits or when a
    // wait times out.
    while (!out.contains('\n') && process_.state() == QProcess::Running && process_.waitForReadyRead(startMs))
        out += process_.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n'));
    // sizeof counts the final zero: 27 - 1 = 26 characters are skipped. Without the prefix
    // address_ stays empty and listening() is false.
    if (line.startsWith(listenPrefix)) address_ = line.mid(int(sizeof listenPrefix) - 1).toStdString();
}

Sim::~Sim() {
    if (process_.state() == QProcess::NotRunning) return;
    const auto pid = static_cast<pid_t>(process_.processId());
    // A stopped process does not act on SIGTERM until it is continued; without this the wait below
    // would run out.
    if (paused_) ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    if (!process_.waitForFinished(stopMs)) {
        process_.kill();
        process_.waitForFinished(stopMs);
    }
}

void Sim::pause() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
    paused_ = true;
}

void Sim::kill() {
    // address_ is kept, so listening() still returns true afterwards.
    process_.kill();
    process_.waitForFinished(stopMs);
}

Json::Value Sim::state() const {
    tessarix::Tessarix reader;
    const std::unique_ptr<tessarix::Address> address = tessarix::Address::parse(address_);
    reader.connectTo(address.get());
    return reader.call("sim.state", Json::Value());
}

Json::Value Sim::printer(const std::string& key) const {
    // Kept in a variable because the loop refers into it; a temporary would be gone before the
    // first pass.
    const Json::Value all = state();
    for (const Json::Value& printer : all["printers"])
        if (printer["key"].asString() == key) return printer;
    return Json::Value();
}

// Members are built in the order of the header: the folder before the settings file in it, the
// settings before the service that gets their address.
Service::Service(const std::string& address)
    : settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat),
      service(&settings),
      factory(service) {
    try {
        const std::unique_ptr<tessarix::Address> parsed = tessarix::Address::parse(address);
        service.connectTo(parsed.get());
    } catch (const std::exception&) {
        // Like the launcher: the windows then deal with a service that fails.
    }
}

// Runs before the members are destroyed, so the windows go while factory, service and settings
// still exist.
Service::~Service() { closeAllWindows(); }

tessarix::Printer* Service::printer(const std::string& key) {
    for (tessarix::Printer* printer : service.printers())
        if (printer->key().name() == key) return printer;
    return nullptr;
}

QWidget* findWindowNow(const QString& name) {
    // A closed window can stay in this list until Qt deletes it, hence the check for visibility.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name && window->isVisible()) return window;
    return nullptr;
}

bool settle(QWidget* window) {
    auto* dialog = qobject_cast<tessarix::dialogs::DialogWindow*>(window);
    if (!dialog) return false;
    // Becomes null if the window is deleted while events run, which ends the wait as a success.
    const QPointer<tessarix::dialogs::DialogWindow> alive(dialog);
    return QTest::qWaitFor([&] { return !alive || !alive->waiting(); }, settleMs);
}

QWidget* findWindow(const QString& name) {
    QWidget* window = findWindowNow(name);
    // A timeout is not reported; the window is returned all the same.
    if (window) settle(window);
    return window;
}

void closeAllWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Whatever a test left unsaved or running, nobody is there to answer a question.
        if (auto* dialog = qobject_cast<tessarix::dialogs::DialogWindow*>(window))
            dialog->setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        window->close();
    }
    // close may only schedule deletion; this carries it out now, without a return to the event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString statusSeverity(QWidget* window) {
    auto* dialog = qobject_cast<tessarix::dialogs::DialogWindow*>(window);
    // The marker makes a comparison with an empty severity fail when there is no dialog.
    return dialog ? dialog->statusLine()->property("severity").toString() : QStringLiteral("no window");
}

QString statusText(QWidget* window) {
    auto* dialog = qobject_cast<tessarix::dialogs::DialogWindow*>(window);
    return dialog ? dialog->statusLine()->text() : QString();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // Replaces earlier content. The file is closed on return, so another process can read it; if
    // it cannot be opened, the path is returned anyway.
    if (file.open(QIODevice::WriteOnly)) file.write(content);
    return path;
}

void showWindow(Service& s, const QString& window, tessarix::Printer* printer) {
    // Static, so the files outlast this call for windows that read them later.
    static QTemporaryDir files;
    if (window == QLatin1String("directControls")) {
        s.factory.showDirectControls(printer, nullptr);
    } else if (window == QLatin1String("firmwareUpload")) {
        s.factory.showFirmwareUploadDialog(printer, nullptr);
    } else if (window == QLatin1String("onboardPreferences")) {
        s.factory.showOnboardPreferences(printer, nullptr);
    } else if (window == QLatin1String("makeGCodeDialog")) {
        s.factory.showMakeGCodeDialog(writeFile(files, QStringLiteral("part.gcode"), "G28\n"), &s.settings, printer,
                                      QString(), false, nullptr);
    } else if (window == QLatin1String("makeThingDialog")) {
        s.factory.showMakeThingDialog(writeFile(files, QStringLiteral("cube.stl"), QByteArray(512, 's')),
                                      tessarix::SlicerConfiguration::Right, &s.settings, printer, QString(), true,
                                      nullptr);
    } else {
        // Any other name, not just controlPanel, ends up here.
        s.factory.showControlPanel(nullptr);
    }
}

void click(QWidget* window, const char* name) {
    QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton);
    settle(window);
}

}  // namespace dialogs_test
