// The print service's dialog library.
#pragma once

#include <tessarix/client.h>

#include <QString>

#include <memory>
#include <optional>

class QDir;
class QSettings;
class QWidget;

namespace tessarix {

struct SlicerConfiguration {
    enum Extruder { Left = 0, Right = 1 };
};

// The Qt side of the service: the service client object plus the settings store the dialogs use.
class TessarixQt : public Tessarix {
public:
    explicit TessarixQt(QSettings* settings);
    ~TessarixQt() override;
    QSettings* settings() const;

    // The printer that the command line asked for while the service could not be asked which one
    // it is: the index-th of the archetypes or of the connected printers. A window opened without
    // a printer selects it once Reconnect has brought the printers.
    struct WantedMachine {
        bool archetype = false;
        int index = 0;
    };
    void wantMachine(WantedMachine machine);
    std::optional<WantedMachine> wantedMachine() const;

private:
    QSettings* settings_;
    std::optional<WantedMachine> wantedMachine_;
};

namespace ui {

// Owns the Qt-side service object for the whole run.
class TessarixHandle {
public:
    explicit TessarixHandle(QSettings* settings);
    virtual ~TessarixHandle();

    TessarixQt& operator*();
    TessarixQt* operator->();

private:
    std::unique_ptr<TessarixQt> service_;
};

}  // namespace ui

// Opens the windows. Each show operation opens a top-level window and returns at once; a null
// printer means that none was selected.
class WidgetFactory {
public:
    explicit WidgetFactory(TessarixQt& service);
    virtual ~WidgetFactory();

    void showControlPanel(QWidget* parent);
    void showDirectControls(Printer* printer, QWidget* parent);
    // jobName: null names the job after the file. printWhenMade: send the made job to the
    // printer instead of only keeping the result.
    void showMakeThingDialog(const QString& path, SlicerConfiguration::Extruder extruder,
                             QSettings* settings, const Printer* printer, const QString& jobName,
                             bool printWhenMade, QWidget* parent);
    void showMakeGCodeDialog(const QString& path, QSettings* settings, const Printer* printer,
                             const QString& jobName, bool printWhenMade, QWidget* parent);
    void showFirmwareUploadDialog(Printer* printer, QWidget* parent);
    void showOnboardPreferences(Printer* printer, QWidget* parent);

    TessarixQt& service() const;

private:
    TessarixQt& service_;
};

// Where the slicing profiles live.
void setGlobalProfileDirectory(const QDir& directory);
QDir globalProfileDirectory();

}  // namespace tessarix
