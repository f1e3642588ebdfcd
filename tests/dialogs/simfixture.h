// What the window tests share: a stand-in service on a temporary socket, a service object
// connected to it the way the launcher connects, and ways to find the windows it opens.
#pragma once

#include <tessarix/widgets.h>

#include <json/value.h>

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>

namespace dialogs_test {

// Two connected printers (one with a single extruder) and one archetype.
extern const char* const printersJson;

// tessarix-sim with the test printers on a socket in a temporary folder. It stops when the
// object goes, whatever state the test left it in.
class Sim {
public:
    enum Start { Now, Later };
    // Later: plannedAddress() is known at once, the service listens only after start(). printers
    // is the service's printers file (a JSON array).
    explicit Sim(const QStringList& extraArguments = {}, Start when = Now, const QByteArray& printers = printersJson);
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    void start();
    bool listening() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    std::string plannedAddress() const;

    // The service stops answering but keeps its socket, as a hung service would.
    void pause();
    // The service is gone.
    void kill();

    // Everything the service holds, read over a connection of its own.
    Json::Value state() const;
    Json::Value printer(const std::string& key) const;

private:
    QTemporaryDir dir_;
    QStringList extraArguments_;
    QByteArray printers_;
    QProcess process_;
    std::string address_;
    bool paused_ = false;
};

// The launcher's objects: a settings store in a temporary file, the service object connected to
// address (a failed connection is kept, as the launcher goes on unconnected), the factory.
struct Service {
    explicit Service(const std::string& address);
    ~Service();

    // The service's own printer object, or null.
    tessarix::Printer* printer(const std::string& key);

    QTemporaryDir settingsDir;
    QSettings settings;
    tessarix::TessarixQt service;
    tessarix::WidgetFactory factory;
};

// How long settle waits at most: longer than any bounded wait of the client in these tests.
constexpr int settleMs = 20000;

// Lets the event loop run until the window's request has been answered (or the window is gone);
// false when it still waits after settleMs.
bool settle(QWidget* window);

// The visible top-level window with this objectName, or null; findWindow first lets the requests
// it made on opening be answered, findWindowNow does not wait.
QWidget* findWindow(const QString& name);
QWidget* findWindowNow(const QString& name);

template <class Window>
Window* find(const QString& name) {
    return qobject_cast<Window*>(findWindow(name));
}

// A child of window by objectName; fails the test when it is missing.
template <class Child>
Child* child(QWidget* window, const char* name) {
    Child* found = window ? window->findChild<Child*>(QString::fromLatin1(name)) : nullptr;
    if (!found) qWarning("no child %s", name);
    return found;
}

// Opens the window with this objectName for printer (may be null) as the launcher does:
// controlPanel, directControls, firmwareUpload, onboardPreferences, makeGCodeDialog (a small
// GCode file) or makeThingDialog (a small model). Returns at once.
void showWindow(Service& s, const QString& window, tessarix::Printer* printer);

// Clicks the push button of window with this objectName and lets the request it made settle.
void click(QWidget* window, const char* name);

// Closes every window (answering yes to any question) and lets Qt delete them, so each test
// starts with none.
void closeAllWindows();

// The severity ("error", "info" or "") and text of a window's status line.
QString statusSeverity(QWidget* window);
QString statusText(QWidget* window);

// Writes a file in dir and returns its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content);

}  // namespace dialogs_test
