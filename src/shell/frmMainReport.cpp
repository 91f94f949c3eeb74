// The results screen's report actions: the HTML report of the run on screen, or a PDF of it,
// written where the save dialog says.

#include "shell/frmMain.h"

#include "controls/ucCanvas.h"
#include "shell/ReportExport.h"
#include "shell/frmMainParts.h"

#include <QPushButton>

namespace pellvane {

using namespace main_window;

void frmMain::ShowReportButtons(bool visible) {
    cmdSaveReport_->setVisible(visible);
    cmdExportPdf_->setVisible(visible);
}

void frmMain::SaveReport() {
    const QString path =
        chooseSavePath_(*this, {WithoutAccelerator(cmdSaveReport_->text()),
                                DefaultReportPath(QString::fromStdString(lastRun_.path), "html"),
                                QStringLiteral("HTML (*.html *.htm)")});
    if (path.isEmpty()) return;
    if (!WriteHtmlFile(path, WindowReportHtml(lastRun_, ucPreview_->Picture(), codec_.get())))
        showMessage_(*this, {QMessageBox::Critical, Text("Window.Message.Error", "ERROR"), path});
}

void frmMain::ExportPdf() {
    const QString path =
        chooseSavePath_(*this, {WithoutAccelerator(cmdExportPdf_->text()),
                                DefaultReportPath(QString::fromStdString(lastRun_.path), "pdf"),
                                QStringLiteral("PDF (*.pdf)")});
    if (path.isEmpty()) return;
    if (!WritePdfFile(path, WindowReportHtml(lastRun_, ucPreview_->Picture(), codec_.get())))
        showMessage_(*this, {QMessageBox::Critical, Text("Window.Message.Error", "ERROR"), path});
}

} // namespace pellvane
