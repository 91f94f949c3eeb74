// The results screen's content: a run's report mapped onto the list, the evidence pane, the
// preview, the rating card and the messages, and the same report as text on the clipboard.

#include "shell/frmMain.h"

#include "controls/ucCanvas.h"
#include "report/EvidenceText.h"
#include "shell/InterfaceLocale.h"
#include "shell/Presentation.h"
#include "shell/frmMainParts.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace pellvane {

using namespace main_window;

namespace {

// The zoom levels of the preview, smallest first; 0 is "fit into the area".
constexpr std::array<int32_t, 6> kZoomLevels = {0, 1, 2, 4, 8, 16};

// Tags of IFD0 that name the camera.
constexpr uint32_t kMakeTag = 0x010F;
constexpr uint32_t kModelTag = 0x0110;

// A tag's text without the spaces and zero bytes that pad it.
std::string TrimText(std::string text) {
    const size_t last = text.find_last_not_of(std::string_view(" \0", 2));
    text.erase(last == std::string::npos ? 0 : last + 1);
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

QColor ColourOf(uint32_t rgb) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The file line with the size in the interface language's number format ("554,5 KB").
QString LocalizedFileLine(const FileSummary& file) {
    const QString line = QString::fromStdString(FileSummaryLine(file));
    const QString size = QString::fromStdString(ReadableSize(file.bytes));
    // The size follows the name, which may hold anything, so it is looked for after it.
    const qsizetype at = line.indexOf(size, QString::fromStdString(file.name).size());
    if (at < 0) return line;
    return QString(line).replace(at, size.size(), LocalizedSize(file.bytes, InterfaceLocale()));
}

// The sentence of the finding that set the row's status; the first finding when none did.
std::string DecidingEvidence(const ResultRow& row) {
    const std::vector<EvidenceLine> lines = EvidenceLines(row);
    const auto deciding =
        std::find_if(lines.begin(), lines.end(), [](const EvidenceLine& line) { return line.deciding; });
    if (deciding != lines.end()) return deciding->text;
    return lines.empty() ? std::string() : lines.front().text;
}

} // namespace

void frmMain::ShowResults(AnalysisReport report) {
    lvResults_->clear();
    ucPreview_->SetPicture(std::move(report.picture));
    // The one copy of the run's report: what the window shows is what saving and copying use.
    lastRun_.analysis = std::move(report);
    const AnalysisReport& shown = lastRun_.analysis;
    for (const ResultRow& row : shown.rows)
        AddResultRow(row);
    ShowFurtherChecks(shown);
    ucPreview_->SetFitMode(true);
    ucPreview_->SetZoom(1);
    ShowRating(shown);
    ShowMessages(shown.messages);
    ShowCredentials(shown);

    lblWorking_->setVisible(false);
    tbStart_->setVisible(false);
    picBox_->setVisible(true);
    cmdCopy_->setVisible(true);
    cmdBack_->setVisible(true);
    cmdClose_->setVisible(true);
    ApplyPreviewZoom();
    // The worst row, first in the list, shows its evidence at once; the arrow keys go on from it.
    if (lvResults_->topLevelItemCount() > 0) lvResults_->setCurrentItem(lvResults_->topLevelItem(0));
    SelectContradictingFurtherRow();
    lvResults_->setFocus();
    ShowReportButtons(true);
    // A file that changed while it was examined is named as such: the results shown, and the
    // hashes of a saved report, are those of the bytes as they were read.
    if (const std::string changed = report::ChangedDuringAnalysisText(shown.evidence); !changed.empty())
        showMessage_(*this, {QMessageBox::Warning, windowTitle(), QString::fromStdString(changed)});
}

void frmMain::ShowFileSummary(const QString& path, const AnalysisReport& report) {
    const QFileInfo file(path);
    shownFile_ = {file.fileName().toStdString(),
                  uint64_t(std::max<qint64>(file.size(), 0)),
                  report.picture.Width(),
                  report.picture.Height(),
                  {}};
    if (codec_) {
        shownFile_.camera = CameraName(TrimText(codec_->TagValueString(kMakeTag, kIfd0)),
                                       TrimText(codec_->TagValueString(kModelTag, kIfd0)));
    }
    lblFile_->setText(LocalizedFileLine(shownFile_));
    lblFile_->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    setWindowTitle(file.fileName() + QStringLiteral(" \u2014 ") + lblTitle_->text());
}

void frmMain::ShowSelectedEvidence() {
    const QTreeWidgetItem* item = lvResults_->currentItem();
    const int index = item ? item->data(0, kRowIndexRole).toInt() : -1;
    if (index < 0 || size_t(index) >= lastRun_.analysis.rows.size()) {
        txtEvidence_->clear();
        return;
    }
    const ResultRow& row = lastRun_.analysis.rows[size_t(index)];
    QString text = QString::fromStdString(row.caption + ": " + row.word) + QLatin1Char('\n');
    for (const EvidenceLine& line : EvidenceLines(row))
        text += QString::fromStdString(MarkedEvidence(line)) + QLatin1Char('\n');
    txtEvidence_->setPlainText(text.trimmed());
}

void frmMain::CopyReport() {
    const RatingTexts texts{Text("Window.Main.TrustRating", "TRUST RATING:").toStdString()};
    QApplication::clipboard()->setText(
        QString::fromStdString(ReportAsText(shownFile_, lastRun_.analysis, texts)));
}

void frmMain::FitPreview() {
    ucPreview_->SetFitMode(true);
    ucPreview_->SetZoom(1);
    ApplyPreviewZoom();
}

void frmMain::ZoomPreview(int direction) {
    const int32_t current = ucPreview_->FitMode() ? 0 : ucPreview_->Zoom();
    const auto* at = std::lower_bound(kZoomLevels.begin(), kZoomLevels.end(), current);
    const auto index = std::clamp<std::ptrdiff_t>(at - kZoomLevels.begin() + direction, 0,
                                                  std::ptrdiff_t(kZoomLevels.size()) - 1);
    const int32_t level = kZoomLevels[size_t(index)];
    ucPreview_->SetFitMode(level == 0);
    ucPreview_->SetZoom(std::max(level, 1));
    ApplyPreviewZoom();
}

void frmMain::ApplyPreviewZoom() {
    ucPreview_->Resize();
    ucPreview_->Repaint();
    const bool fit = ucPreview_->FitMode();
    const int pictureWidth = ucPreview_->Picture().Width();
    // In fit mode the label tells how far the picture was shrunk.
    const int percent = !fit ? 100 * ucPreview_->Zoom()
                        : pictureWidth > 0
                            ? int(std::lround(100.0 * ucPreview_->PictureRect().width() / pictureWidth))
                            : 100;
    lblZoom_->setText(QStringLiteral("%1%").arg(percent));
    cmdFit_->setChecked(fit);
    cmdZoomOut_->setEnabled(!fit);
    cmdZoomIn_->setEnabled(ucPreview_->Zoom() < kZoomLevels.back() || fit);
    ucPreview_->setCursor(fit ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void frmMain::AddResultRow(const ResultRow& row) {
    auto* item = new QTreeWidgetItem(lvResults_);
    item->setText(0, QString::fromStdString(row.caption));
    item->setIcon(0, statusImages_.Icon(row.icon));
    item->setText(1, QString::fromStdString(row.word));
    item->setText(kLevelColumn, QString::number(row.level));
    // The parser-error row sorts by its English caption whatever its translation says.
    const bool parserError = row.key == "Window.Main.Results.ParserError";
    item->setText(kCaptionColumn, parserError ? QStringLiteral("Unknown Data Structure")
                                              : QString::fromStdString(row.caption));
    item->setData(0, kRowIndexRole, lvResults_->topLevelItemCount() - 1);
    // The finding that decided the row, for a glance without selecting it.
    const QString tip = QString::fromStdString(DecidingEvidence(row));
    item->setToolTip(0, tip);
    item->setToolTip(1, tip);
}

void frmMain::ShowRating(const AnalysisReport& report) {
    ratingClass_ = report.ratingClass;
    lblRating_->setText(QString::fromStdString(report.title));
    // The window's style sheet decides backgrounds, so the bar's colour is set through it.
    lblColor_->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(ColourOf(ClassColour(ratingClass_)).name()));
    tbRating_->setIcon(ratingImages_.Icon(RatingImageIndex(ratingClass_)));
    lblTips_[1]->setText(QString::fromStdString(report.description));
}

void frmMain::ShowMessages(const RatingMessages& messages) {
    for (size_t i = 0; i < picAlert_.size(); ++i)
        picAlert_[i]->setVisible(messages.panels[i]);
    imgAlert_[0]->setVisible(messages.alertIcon);
    imgAlert_[1]->setVisible(messages.warningIcon);
    imgAlert_[2]->setVisible(messages.noticeIcon);
    lblTips_[2]->setText(QString::fromStdString(messages.message));
    lblTips_[3]->setText(QString::fromStdString(messages.legacyAlert));
    lblTips_[4]->setText(QString::fromStdString(messages.legacyNotice));
    SetLinkCaption(lnkTips_, QString::fromStdString(messages.linkCaption));
}

} // namespace pellvane
