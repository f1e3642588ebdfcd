// The dialog library's entry points: the Qt-side service object, its handle, the factory that
// opens the windows, and the profile directory.
#include <tessarix/widgets.h>

#include "dialogs/catalogue.h"
#include "dialogs/controlpanel.h"
#include "dialogs/firmwaredialog.h"
#include "dialogs/jogdialog.h"
#include "dialogs/makedialog.h"
#include "dialogs/onboarddialog.h"

#include <tessarix/log.h>

#include <QDir>

#include <ctime>

namespace tessarix {
namespace {

// A process test reads these lines to see which printer a window was opened for.
void logOpened(const char* function, std::uint64_t line, const char* window, const Printer* printer) {
    std::ostream& out = Log::appendToGlobalLog(Log::Metadata(Log::Info, "src/dialogs/widgets", function, line,
                                                             static_cast<std::int64_t>(std::time(nullptr))));
    out << "Opened " << window;
    if (printer)
        out << " for printer " << printer->key().name();
    else
        out << " for no printer";
    out << std::endl;
}

QDir& profileDirectory() {
    // Until the host says otherwise, profiles live where the desktop application keeps them.
    static QDir directory(QDir::home().filePath(QStringLiteral("My Things/Profiles")));
    return directory;
}

}  // namespace

TessarixQt::TessarixQt(QSettings* settings) : settings_(settings) {}

TessarixQt::~TessarixQt() = default;

QSettings* TessarixQt::settings() const { return settings_; }

void TessarixQt::wantMachine(WantedMachine machine) { wantedMachine_ = machine; }

std::optional<TessarixQt::WantedMachine> TessarixQt::wantedMachine() const { return wantedMachine_; }

namespace ui {

TessarixHandle::TessarixHandle(QSettings* settings) : service_(std::make_unique<TessarixQt>(settings)) {}

TessarixHandle::~TessarixHandle() = default;

TessarixQt& TessarixHandle::operator*() { return *service_; }

TessarixQt* TessarixHandle::operator->() { return service_.get(); }

}  // namespace ui

WidgetFactory::WidgetFactory(TessarixQt& service) : service_(service) {}

WidgetFactory::~WidgetFactory() = default;

TessarixQt& WidgetFactory::service() const { return service_; }

// Each window opens in the user's language (chosen once, with the first window: the launcher's
// console texts stay as they are).
// The parent is accepted for the interface's sake; every window is top-level so that closing
// the last one ends the application.
void WidgetFactory::showControlPanel(QWidget*) {
    dialogs::useUserLanguage();
    auto* window = new dialogs::ControlPanel(*this);
    window->show();
    Log::appendToGlobalLog(Log::Metadata(Log::Info, "src/dialogs/widgets", __PRETTY_FUNCTION__, __LINE__,
                                         static_cast<std::int64_t>(std::time(nullptr))))
        << "Opened control panel" << std::endl;
}

void WidgetFactory::showDirectControls(Printer* printer, QWidget*) {
    dialogs::useUserLanguage();
    auto* window = new dialogs::JogDialog(service_, printer);
    window->show();
    logOpened(__PRETTY_FUNCTION__, __LINE__, "direct controls", printer);
}

void WidgetFactory::showMakeThingDialog(const QString& path, SlicerConfiguration::Extruder extruder,
                                        QSettings* settings, const Printer* printer, const QString& jobName,
                                        bool printWhenMade, QWidget*) {
    dialogs::useUserLanguage();
    dialogs::MakeRequest make{dialogs::MakeRequest::Model, path, extruder, jobName, printWhenMade};
    auto* window = new dialogs::MakeDialog(service_, settings ? settings : service_.settings(), printer, make);
    window->show();
    logOpened(__PRETTY_FUNCTION__, __LINE__, "make-object dialog", printer);
}

void WidgetFactory::showMakeGCodeDialog(const QString& path, QSettings* settings, const Printer* printer,
                                        const QString& jobName, bool printWhenMade, QWidget*) {
    dialogs::useUserLanguage();
    dialogs::MakeRequest make{dialogs::MakeRequest::GCode, path, SlicerConfiguration::Right, jobName, printWhenMade};
    auto* window = new dialogs::MakeDialog(service_, settings ? settings : service_.settings(), printer, make);
    window->show();
    logOpened(__PRETTY_FUNCTION__, __LINE__, "make-from-GCode dialog", printer);
}

void WidgetFactory::showFirmwareUploadDialog(Printer* printer, QWidget*) {
    dialogs::useUserLanguage();
    auto* window = new dialogs::FirmwareDialog(service_, printer);
    window->show();
    logOpened(__PRETTY_FUNCTION__, __LINE__, "firmware upload", printer);
}

void WidgetFactory::showOnboardPreferences(Printer* printer, QWidget*) {
    dialogs::useUserLanguage();
    auto* window = new dialogs::OnboardDialog(service_, printer);
    window->show();
    logOpened(__PRETTY_FUNCTION__, __LINE__, "onboard preferences", printer);
}

void setGlobalProfileDirectory(const QDir& directory) { profileDirectory() = directory; }

QDir globalProfileDirectory() { return profileDirectory(); }

}  // namespace tessarix
