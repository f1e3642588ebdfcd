// The make dialogs: a job from a model file (sliced with a profile) or from a GCode file, for
// one printer, printed when made or only made.
#pragma once

#include "dialogs/dialogwindow.h"
#include "dialogs/profiles.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarix::dialogs {

class PrinterChooser;

struct MakeRequest {
    enum Kind { Model, GCode };
    Kind kind = Model;
    QString path;
    SlicerConfiguration::Extruder extruder = SlicerConfiguration::Right;
    QString jobName;  // null: named after the file
    bool printWhenMade = true;
};

class MakeDialog : public DialogWindow {
    Q_OBJECT
public:
    MakeDialog(TessarixQt& service, QSettings* settings, const Printer* printer, const MakeRequest& request);

    // Submits the job; the outcome shows in the status line.
    void make();

private:
    void setFile(const QString& path);
    void chooseOtherFile();
    void printerChanged();
    void profileChanged();
    void updateActions();
    QString effectiveJobName() const;
    void waitingChanged() override;
    void reconnected() override;
    QWidget* firstInput() const override;

    MakeRequest request_;
    bool fileUsable_ = false;
    bool wantPrint_;
    std::vector<Profile> profiles_;
    PrinterChooser* printer_;
    QLabel* fileInfo_;
    QLineEdit* jobName_;
    QComboBox* extruder_ = nullptr;
    QComboBox* profile_ = nullptr;
    QLabel* profileSummary_ = nullptr;
    QCheckBox* printWhenMade_;
    QPushButton* make_;
};

}  // namespace tessarix::dialogs
