// The results screen's report actions: the HTML report of the run on screen, or a PDF of it,
// written where the save dialog says, with the case the analyst has entered.

#include "shell/frmMain.h"

#include "controls/ucCanvas.h"
#include "report/PdfPrint.h"
#include "shell/ReportExport.h"
#include "shell/Settings.h"
#include "shell/frmMainParts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pellvane {

using namespace main_window;

namespace {

const QString kSettingsSection = QStringLiteral("Validator");
const QString kLastSaveFolder = QStringLiteral("LastSaveFolder");
const QString kExaminer = QStringLiteral("Examiner");

std::string Trimmed(const QLineEdit* field) {
    return field->text().trimmed().toStdString();
}

} // namespace

// Shows or hides the two report buttons and the learn button together; ShowResults shows them,
// while ShowStartScreen and ShowWorkingScreen hide them.
void frmMain::ShowReportButtons(bool visible) {
    cmdSaveReport_->setVisible(visible);
    cmdExportPdf_->setVisible(visible);
    cmdLearn_->setVisible(visible);
}

void frmMain::SaveReport() {
    WriteReport(false);
}

void frmMain::ExportPdf() {
    WriteReport(true);
}

report::CaseDetails frmMain::CaseDetailsOnScreen() const {
    return {Trimmed(txtCaseNumber_), Trimmed(txtExhibit_), Trimmed(txtExaminer_)};
}

// Both report actions come through here. The save dialog's title is the pressed button's caption
// without its ampersand, and it opens at a default path built from the analysed file's path, the
// format's extension and the last save folder.
void frmMain::WriteReport(bool asPdf) {
    const QPushButton* button = asPdf ? cmdExportPdf_ : cmdSaveReport_;
    const QString path = chooseSavePath_(
        *this, {WithoutAccelerator(button->text()),
                DefaultReportPath(QString::fromStdString(lastRun_.path),
                                  asPdf ? QStringLiteral("pdf") : QStringLiteral("html"),
                                  GetSetting(kSettingsSection, kLastSaveFolder)),
                asPdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("HTML (*.html *.htm)")});
    // An empty path means the dialog was cancelled, so nothing is written and no setting changes.
    if (path.isEmpty()) return;
    lblStatus_->clear();
    const report::CaseDetails caseDetails = CaseDetailsOnScreen();
    // The examiner is remembered as soon as a path is chosen, whether or not the write then
    // succeeds.
    SaveSetting(kSettingsSection, kExaminer, QString::fromStdString(caseDetails.examiner));
    const std::string html =
        WindowReportHtml(lastRun_, ucPreview_->Picture(), codec_.get(), caseDetails, renderReport_);

    WriteOutcome outcome;
    if (asPdf) {
        // The browser takes a few seconds to lay the pages out.
        lblStatus_->setText(Text("Window.Main.WritingPdf", "Writing the PDF..."));
        // repaint() paints the notice at once, because the synchronous write below keeps the event
        // loop from doing it.
        lblStatus_->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // An injected printer finder is used when one is set; otherwise the default search runs.
        outcome = WritePdfFile(path, html, findPdfPrinter_ ? findPdfPrinter_() : report::FindPdfPrinter());
        QApplication::restoreOverrideCursor();
    } else {
        outcome = WriteHtmlFile(path, html);
    }

    const QString shownPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!outcome.written) {
        // This clears the "Writing the PDF..." notice. The error names the full native path, then
        // a blank line, then the writer's own error text.
        lblStatus_->clear();
        showMessage_(*this,
                     {QMessageBox::Critical, Text("Window.Message.Error", "ERROR"),
                      Text("Window.Message.Error.ReportNotWritten", "The report could not be written to %1.")
                              .arg(shownPath) +
                          QStringLiteral("\n\n") + outcome.error});
        return;
    }
    // Only a successful write moves the remembered folder, which the next default path starts
    // from.
    SaveSetting(kSettingsSection, kLastSaveFolder, QFileInfo(path).absolutePath());
    lblStatus_->setText(Text("Window.Main.ReportWritten", "Report written to %1").arg(shownPath));
    lblStatus_->setToolTip(lblStatus_->text());
}

} // namespace pellvane
