#pragma once
// The window's forensic report: what it keeps of the last run, the HTML the report library
// writes from it, the save dialog, and a PDF of the same content.

#include "analysis/AnalysisReport.h"
#include "codec/IExifCodec.h"
#include "imaging/cHistogram.h"
#include "report/HtmlReport.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace pellvane {

// The last run, without its picture (the preview holds that).
struct LastRun {
    std::string path;
    AnalysisReport analysis;
    cHistogram histogram; // the picture as decoded, sampled: what the histogram test judged
    int32_t editorVersion = 0;
    std::chrono::system_clock::time_point analysedAt;
};

// Turns the report's input into its HTML: the report library's, unless a test looks at the
// input on its way.
using ReportRenderer = std::function<std::string(const report::HtmlReportInput& input)>;

// The report of the run; `codec` must still hold the file open, `picture` is the upright one.
std::string WindowReportHtml(const LastRun& run, const cDIBSection& picture, const IExifCodec* codec,
                             const report::CaseDetails& caseDetails = {}, const ReportRenderer& render = {});

// Where a report goes: `folder` (the last one a report was saved to) or, when that is empty
// or no longer a folder, the photo's folder; the photo's name with `extension` ("html" or "pdf").
QString DefaultReportPath(const QString& photoPath, const QString& extension, const QString& folder = {});

// Asks for the file a report is saved to: its path, or "" when the user cancels. Tests answer
// in code instead of a real dialog.
struct SaveRequest {
    QString title;
    QString suggestedPath;
    QString nameFilter;
};
using SaveChooser = std::function<QString(QWidget& parent, const SaveRequest& request)>;
QString ChooseSaveFileWithDialog(QWidget& parent, const SaveRequest& request);

struct WriteOutcome {
    bool written = false;
    QString error; // why not, in plain words; empty when written
};

// Writes the HTML as it is. The file appears under its name only once it is whole.
WriteOutcome WriteHtmlFile(const QString& path, const std::string& html);

// Lays the HTML out on A4 pages as a PDF: printed by `printer`, a headless browser that draws
// it as the HTML file shows it, or, when `printer` is empty (no browser is installed), by Qt's
// own rich-text layout, which leaves out the charts.
WriteOutcome WritePdfFile(const QString& path, const std::string& html, const std::filesystem::path& printer);

} // namespace pellvane
