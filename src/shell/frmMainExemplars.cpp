// The main window's part of the exemplar library: adding the photo on screen to the library,
// the library's window, and the library every run compares the photo with.

#include "analysis/exemplars/ExemplarLibrary.h"
#include "shell/Settings.h"
#include "shell/dlgExemplarLibrary.h"
#include "shell/frmMain.h"
#include "shell/frmMainParts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace pellvane {

using main_window::Text;
using main_window::WithoutAccelerator;

// Puts the Learn button at index 2 of the footer row and the library button ahead of the language
// toolbar's first action; with no action yet, value(0) gives null and the button is appended. Both
// get their captions later from ApplyExemplarTexts, so tbLang_ must already exist when this runs.
void frmMain::BuildExemplarButtons(QHBoxLayout& footer) {
    cmdLearn_ = new QPushButton(this);
    cmdLearn_->setObjectName(QStringLiteral("cmdLearn"));
    connect(cmdLearn_, &QPushButton::clicked, this, &frmMain::AddToExemplarLibrary);
    footer.insertWidget(2, cmdLearn_);
    cmdLibrary_ = new QToolButton(tbLang_);
    cmdLibrary_->setObjectName(QStringLiteral("cmdLibrary"));
    cmdLibrary_->setAutoRaise(true);
    connect(cmdLibrary_, &QToolButton::clicked, this, &frmMain::ShowExemplarLibrary);
    tbLang_->insertWidget(tbLang_->actions().value(0), cmdLibrary_);
}

// The & in each caption marks its keyboard accelerator, and the second argument is the text shown
// when the key has no translation.
void frmMain::ApplyExemplarTexts() {
    cmdLearn_->setText(Text("Window.Main.Learn", "Add to E&xemplar Library"));
    cmdLearn_->setToolTip(
        Text("Window.Main.LearnTip",
             "Keep how the camera wrote this file, to compare other photos of the camera with"));
    cmdLibrary_->setText(Text("Window.Tool.Library", "Exemplar &Library"));
}

// Returns an empty function when there is no library, so the run adds no exemplar row. The lookup
// is held by a shared_ptr, so every copy of the returned function shares it and keeps it alive
// after this method returns.
std::function<ExemplarSet(const std::string&, const std::string&)> frmMain::ExemplarsOfRun() const {
    const QString path = ExemplarLibraryPath();
    // A library the user has not made yet adds no row to every photo.
    if (path.isEmpty() || !QFileInfo::exists(path)) return nullptr;
    // Read afresh for each run: the library may have changed since the last one.
    auto lookup = std::make_shared<cExemplarLookup>(path.toStdString());
    return [lookup](const std::string& make, const std::string& model) { return lookup->Of(make, model); };
}

void frmMain::AddToExemplarLibrary() {
    // Does nothing while a run is busy, before any run, or when the last run was refused.
    if (isBusy_ || lastRun_.path.empty() || lastRun_.analysis.refused) return;
    const QString title = WithoutAccelerator(Text("Window.Tool.Library", "Exemplar &Library"));
    const QString path = ExemplarLibraryPath();
    cExemplarLibrary library;
    // A missing folder counts as the problem; otherwise Open's text is the problem, and an empty
    // text means the library opened for writing.
    std::string problem =
        path.isEmpty() ? "no folder for the library" : library.Open(path.toStdString(), LibraryAccess::Write);
    LearnResult result;
    if (problem.empty()) result = LearnExaminedFile(library, lastRun_.path, lastRun_.analysis, false);
    // Only a refusal marked overridable leads to the question; saying yes repeats the learning
    // with the override flag set to true.
    if (problem.empty() && result.outcome == LearnOutcome::Refused && result.overridable) {
        const UserMessage question{QMessageBox::Warning, title,
                                   Text("Window.Library.ProcessedQuestion",
                                        "This photo is rated %1: an exemplar should be an "
                                        "original from the camera. Add it all the same?")
                                       .arg(QString::fromStdString(lastRun_.analysis.title))};
        // Declining leaves without a message and without touching the status line.
        if (!askQuestion_(*this, question)) return;
        result = LearnExaminedFile(library, lastRun_.path, lastRun_.analysis, true);
    }
    // A refusal that is still in force, or a failure, reports the result's own reason in a warning
    // box.
    if (problem.empty() &&
        (result.outcome == LearnOutcome::Refused || result.outcome == LearnOutcome::Failed))
        problem = result.reason;
    if (!problem.empty()) {
        showMessage_(*this,
                     {QMessageBox::Warning, title,
                      Text("Window.Library.NotAdded", "The photo was not added to the exemplar library:") +
                          QLatin1Char(' ') + QString::fromStdString(problem)});
        return;
    }
    // Any other outcome counts as success: a new exemplar, or one the library already held, named
    // by its id.
    lblStatus_->setText(
        result.outcome == LearnOutcome::Learned
            ? Text("Window.Library.Added", "Added to the exemplar library as exemplar %1.").arg(result.id)
            : Text("Window.Library.Known", "Already in the exemplar library as exemplar %1.").arg(result.id));
}

// The dialog deletes itself when closed, and open() makes it modal to this window only.
void frmMain::ShowExemplarLibrary() {
    auto* dialog = new dlgExemplarLibrary(ExemplarLibraryPath(), askQuestion_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace pellvane
