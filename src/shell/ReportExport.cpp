/*
 * Builds the window's report as HTML from the last run and writes it to disk as HTML or PDF.
 * WindowReportHtml copies the run's analysis, puts the given upright picture into the copy, and
 * fills the report library's input. That input goes to a test's renderer when one is given, and to
 * the library's HtmlReport otherwise. DefaultReportPath and the save chooser decide where the
 * report goes. The writers return a WriteOutcome whose error holds the reason when writing fails.
 */
#include "shell/ReportExport.h"

#include "codec/cExifCodec.h"
#include "report/PdfPrint.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace pellvane {
namespace {

WriteOutcome Failed(const QString& reason) {
    return {false, reason};
}

// Lays the HTML out with QTextDocument on A4 portrait pages with 15 mm margins. The PDF's title is
// the file name without its last suffix, so "case.report.pdf" gives "case.report".
WriteOutcome PdfByQt(const QString& path, const std::string& html) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Failed(file.errorString());
    {
        // The writer lives in its own scope so that it is gone before the size check and the
        // commit; a commit made while it still existed would publish a PDF that is not yet
        // finished.
        QPdfWriter writer(&file);
        if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter)))
            return Failed(QStringLiteral("the page layout was refused"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        QTextDocument document;
        document.setHtml(QString::fromStdString(html));
        document.print(&writer);
    } // the writer finishes the document when it goes
    // Returning without a commit leaves the QSaveFile uncommitted, so no empty PDF replaces an
    // existing file.
    if (file.size() == 0) return Failed(QStringLiteral("nothing was laid out"));
    if (!file.commit()) return Failed(file.errorString());
    return {true, {}};
}

} // namespace

std::string WindowReportHtml(const LastRun& run, const cDIBSection& picture, const IExifCodec* codec,
                             const report::CaseDetails& caseDetails, const ReportRenderer& render) {
    // The run is copied, so the caller's LastRun keeps its own analysis while the report uses the
    // upright picture.
    AnalysisReport analysis = run.analysis;
    analysis.picture = picture;
    // The listings and embedded images come from the built-in codec; the editor's component
    // answers only the members the analysis reads.
    const auto* exifCodec = dynamic_cast<const cExifCodec*>(codec);
    report::HtmlReportInput input;
    input.examination = {run.path, analysis.openResult, &analysis, exifCodec, std::nullopt};
    input.histogram = &run.histogram;
    input.tool = report::ThisTool("pellvane-validator", run.editorVersion, run.analysis.flags.externalCodec);
    input.analysedAt = run.analysedAt;
    input.caseDetails = caseDetails;
    return render ? render(input) : report::HtmlReport(input);
}

QString DefaultReportPath(const QString& photoPath, const QString& extension, const QString& folder) {
    const QFileInfo photo(photoPath);
    // A folder that has gone since (a removed stick, a deleted case folder) is not offered.
    const QDir where = folder.isEmpty() || !QFileInfo(folder).isDir() ? photo.dir() : QDir(folder);
    // A photo named "IMG_0042.JPG" with extension "pdf" gives "IMG_0042.pdf" in the chosen folder.
    return where.filePath(photo.completeBaseName() + QStringLiteral(".") + extension);
}

QString ChooseSaveFileWithDialog(QWidget& parent, const SaveRequest& request) {
    return QFileDialog::getSaveFileName(&parent, request.title, request.suggestedPath, request.nameFilter);
}

WriteOutcome WriteHtmlFile(const QString& path, const std::string& html) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Failed(file.errorString());
    const auto size = static_cast<qint64>(html.size());
    // A short write or a failed commit reports the file's error text, and the target name keeps
    // its old content until a commit succeeds.
    if (file.write(html.data(), size) != size || !file.commit()) return Failed(file.errorString());
    return {true, {}};
}

WriteOutcome WritePdfFile(const QString& path, const std::string& html,
                          const std::filesystem::path& printer) {
    // An empty printer path chooses Qt's own layout; otherwise the external printer writes
    // straight to `path`.
    if (printer.empty()) return PdfByQt(path, html);
    const report::PdfOutcome printed = report::PrintHtmlToPdf(html, path.toStdString(), printer);
    if (!printed.written) return Failed(QString::fromStdString(printed.error));
    return {true, {}};
}

} // namespace pellvane
