// The results screen's further checks: their own list under the tests' list, their summary, and
// the embedded image beside the picture scaled to it and their difference. Selecting a further
// row shows its evidence in the same pane as the tests' rows.

#include "shell/Labels.h"
#include "shell/frmMain.h"
#include "shell/frmMainParts.h"

#include "analysis/further/FurtherChecks.h"
#include "base/StatusLevel.h"
#include "report/FurtherSummary.h"
#include "report/ReportText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pellvane {
namespace {

using namespace main_window;

// The three pictures side by side, each at its size, with a gap between them.
QImage SideBySideImage(const comparison::SideBySide& sides) {
    constexpr int kScale = 1;
    constexpr int kGap = 6;
    const int w = sides.width * kScale, h = sides.height * kScale;
    QImage strip(3 * w + 2 * kGap, h, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    int left = 0;
    for (const std::vector<uint8_t>* pixels : {&sides.embedded, &sides.picture, &sides.difference}) {
        // The pixels are blue, green, red, alpha in memory: Qt's ARGB32 on a little-endian machine.
        const QImage part(pixels->data(), sides.width, sides.height, sides.width * 4, QImage::Format_ARGB32);
        painter.drawImage(QRect(left, 0, w, h), part);
        left += w + kGap;
    }
    return strip;
}

} // namespace

QWidget* frmMain::BuildFurtherPane() {
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("furtherPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    lblFurther_ = PlainLabel(pane, "lblFurther");
    lblFurther_->setWordWrap(false);
    // The heading shares its line with the compression map's opacity, which the preview shows.
    auto* heading = new QHBoxLayout;
    heading->addWidget(lblFurther_);
    heading->addStretch(1);
    heading->addWidget(BuildCompressionOverlayTools(pane));
    column->addLayout(heading);
    lvFurther_ = new QTreeWidget(pane);
    lvFurther_->setObjectName(QStringLiteral("lvFurther"));
    lvFurther_->setColumnCount(2);
    lvFurther_->setHeaderHidden(true);
    lvFurther_->setRootIsDecorated(false);
    lvFurther_->setUniformRowHeights(true);
    lvFurther_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFurther_->setIconSize(QSize(kStatusIconSize, kStatusIconSize));
    lvFurther_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvFurther_->header()->setStretchLastSection(false);
    lvFurther_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Room for every further check at once, and the tests' list keeps the rest.
    const auto checks = static_cast<int>(FurtherCheckNames().size());
    lvFurther_->setFixedHeight(checks * (kStatusIconSize + 4) + 6);
    connect(lvFurther_, &QTreeWidget::currentItemChanged, this, &frmMain::ShowSelectedFurtherEvidence);
    connect(lvResults_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current != nullptr) lvFurther_->setCurrentItem(nullptr);
    });
    column->addWidget(lvFurther_, 1);
    lblFurtherSummary_ = PlainLabel(pane, "lblFurtherSummary");
    column->addWidget(lblFurtherSummary_);
    picFurther_ = new QLabel(pane);
    picFurther_->setObjectName(QStringLiteral("picFurther"));
    picFurther_->setVisible(false);
    column->addWidget(picFurther_);
    return pane;
}

void frmMain::ShowFurtherChecks(const AnalysisReport& report) {
    lvFurther_->clear();
    lblFurther_->setText(Text("Window.Main.Further.Header", "Further checks"));
    for (size_t i = 0; i < report.furtherChecks.size(); ++i) {
        const ResultRow& row = report.furtherChecks[i];
        auto* item = new QTreeWidgetItem(lvFurther_);
        item->setText(0, QString::fromStdString(row.caption));
        item->setIcon(0, statusImages_.Icon(row.icon));
        item->setText(1, QString::fromStdString(row.word));
        item->setData(0, kRowIndexRole, int(i));
    }
    lblFurtherSummary_->setText(QString::fromStdString(report::FurtherChecksSummary(report)));
    const bool pictures = report.furtherComparison && report.furtherComparison->sides.width > 0;
    if (pictures) {
        picFurther_->setPixmap(QPixmap::fromImage(SideBySideImage(report.furtherComparison->sides)));
        picFurther_->setToolTip(QString::fromStdString(report.furtherComparison->image));
    }
    picFurther_->setVisible(pictures);
    ShowCompressionOverlay(report);
}

void frmMain::SelectContradictingFurtherRow() {
    // A further row worse than every test's shows its evidence at once, as the worst row does.
    const std::vector<ResultRow>& further = lastRun_.analysis.furtherChecks;
    const std::vector<ResultRow>& rows = lastRun_.analysis.rows;
    if (further.empty() || lvFurther_->topLevelItemCount() == 0) return;
    const int16_t worstTest = rows.empty() ? kStatusPass : rows.front().level;
    if (further.front().level < worstTest) lvFurther_->setCurrentItem(lvFurther_->topLevelItem(0));
}

void frmMain::ShowSelectedFurtherEvidence() {
    const QTreeWidgetItem* item = lvFurther_->currentItem();
    const int index = item ? item->data(0, kRowIndexRole).toInt() : -1;
    const std::vector<ResultRow>& rows = lastRun_.analysis.furtherChecks;
    if (index < 0 || size_t(index) >= rows.size()) return;
    // One row is selected at a time, in either list, and the evidence pane shows it.
    lvResults_->setCurrentItem(nullptr);
    const ResultRow& row = rows[size_t(index)];
    QString text = QString::fromStdString(row.caption + ": " + row.word) + QLatin1Char('\n');
    for (const EvidenceLine& line : EvidenceLines(row))
        text += QString::fromStdString(MarkedEvidence(line)) + QLatin1Char('\n');
    txtEvidence_->setPlainText(text.trimmed());
}

} // namespace pellvane
