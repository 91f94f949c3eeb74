// The results screen's panel: the list of tests over the evidence of the selected one, the
// preview with its zoom tools, the rating card and the message card.

#include "shell/frmMain.h"

#include "controls/ucCanvas.h"
#include "shell/Labels.h"
#include "shell/Presentation.h"
#include "shell/Settings.h"
#include "shell/frmMainParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pellvane {

using namespace main_window;

// Lays the results screen out on a two-column grid: the list's splitter on the left, the
// fixed-width preview, its tools and the rating card on the right, with the file line above and
// the message card and case fields across both below. It assigns lvResults_ and ucPreview_, so
// SetUpResultsList can only run after it.
QFrame* frmMain::BuildResultsPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("picBox"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);

    lblFile_ = PlainLabel(panel, "lblFile");
    grid->addWidget(lblFile_, 0, 0, 1, 2);

    // The list over the evidence of its selected row; the analyst may give either more room.
    auto* split = new QSplitter(Qt::Vertical, panel);
    split->setObjectName(QStringLiteral("splResults"));
    // No pane can be dragged shut, so the evidence under the list stays in view.
    split->setChildrenCollapsible(false);
    lvResults_ = new QTreeWidget(split);
    lvResults_->setObjectName(QStringLiteral("lvResults"));
    split->addWidget(lvResults_);
    split->addWidget(BuildFurtherPane());
    split->addWidget(BuildEvidencePane());
    split->addWidget(BuildCredentialsPane());
    // Spare height goes two parts to the list and one part each to the evidence and credentials
    // panes; the further-checks pane keeps its own size.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 0);
    split->setStretchFactor(2, 1);
    split->setStretchFactor(3, 1);
    grid->addWidget(split, 1, 0, 3, 1);

    ucPreview_ = new ucCanvas(panel);
    ucPreview_->setObjectName(QStringLiteral("ucPreview"));
    // Its width, kPreviewWidth, is also the width of the tools row and the rating card, so the
    // right column keeps one width.
    ucPreview_->setFixedSize(kPreviewWidth, 198);
    ucPreview_->installEventFilter(this);
    grid->addWidget(ucPreview_, 1, 1);
    grid->addWidget(BuildPreviewTools(), 2, 1);
    grid->addWidget(BuildRatingCard(), 3, 1);
    grid->addWidget(BuildMessageCard(), 4, 0, 1, 2);
    grid->addWidget(BuildCaseFields(), 5, 0, 1, 2);
    // Column 0 takes all spare width. Row 3's stretch gives spare height to the rating card's row,
    // which the splitter also spans, so the list grows while the preview and its tools stay fixed.
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
    return panel;
}

// ApplyTexts gives the heading its text, finding it by the object name "lblEvidence".
QWidget* frmMain::BuildEvidencePane() {
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    auto* heading = PlainLabel(pane, "lblEvidence");
    heading->setWordWrap(false);
    heading->setFont(Resized(font(), 8.5, QFont::DemiBold));
    column->addWidget(heading);
    txtEvidence_ = new QPlainTextEdit(pane);
    txtEvidence_->setObjectName(QStringLiteral("txtEvidence"));
    txtEvidence_->setReadOnly(true);
    // The text is read-only but selectable by mouse and keyboard, so the analyst can copy a
    // finding.
    txtEvidence_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtEvidence_->setMinimumHeight(72);
    column->addWidget(txtEvidence_, 1);
    return pane;
}

// Fit sits at the left and the zoom buttons with the percentage at the right. Fit calls FitPreview
// and each zoom button steps one level through ZoomPreview; both end in ApplyPreviewZoom, which
// updates the percentage and which buttons are enabled.
QWidget* frmMain::BuildPreviewTools() {
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("previewTools"));
    tools->setFixedWidth(kPreviewWidth);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto toolButton = [tools](const char* name, const QString& caption) {
        auto* button = new QToolButton(tools);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    cmdFit_ = toolButton("cmdFit", {});
    // It is checkable so that ApplyPreviewZoom can show it checked while the preview is in fit
    // mode.
    cmdFit_->setCheckable(true);
    cmdZoomOut_ = toolButton("cmdZoomOut", QStringLiteral("−"));
    cmdZoomIn_ = toolButton("cmdZoomIn", QStringLiteral("+"));
    lblZoom_ = PlainLabel(tools, "lblZoom");
    lblZoom_->setWordWrap(false);
    lblZoom_->setAlignment(Qt::AlignCenter);
    // The minimum width keeps the zoom buttons from shifting as the label grows, for example from
    // "100%" to "1600%".
    lblZoom_->setMinimumWidth(48);
    connect(cmdFit_, &QToolButton::clicked, this, &frmMain::FitPreview);
    connect(cmdZoomOut_, &QToolButton::clicked, this, [this] { ZoomPreview(-1); });
    connect(cmdZoomIn_, &QToolButton::clicked, this, [this] { ZoomPreview(+1); });
    row->addWidget(cmdFit_);
    row->addStretch();
    row->addWidget(cmdZoomOut_);
    row->addWidget(lblZoom_);
    row->addWidget(cmdZoomIn_);
    return tools;
}

// The card shows the rating image, the trust-rating caption, the class name, a colour bar and the
// sentence that explains the class; ShowRating fills all but the caption.
QWidget* frmMain::BuildRatingCard() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("ratingCard"));
    card->setFixedWidth(264);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    tbRating_ = new QToolButton(card);
    tbRating_->setObjectName(QStringLiteral("tbRating"));
    tbRating_->setIconSize(QSize(kRatingImageSize, kRatingImageSize));
    tbRating_->setFixedSize(kRatingImageSize + 4, kRatingImageSize + 4);
    // The button only shows the rating image: it takes no focus, and no click is connected to it
    // here.
    tbRating_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(tbRating_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    lblTrustRating_ = PlainLabel(card, "lblTrustRating");
    lblTrustRating_->setFont(Resized(font(), 8.5, QFont::DemiBold));
    lblRating_ = PlainLabel(card, "lblRating");
    lblRating_->setFont(Resized(font(), 15, QFont::Bold));
    texts->addWidget(lblTrustRating_);
    texts->addWidget(lblRating_);
    row->addLayout(texts, 1);
    column->addLayout(row);

    lblColor_ = new QLabel(card);
    lblColor_->setObjectName(QStringLiteral("lblColor"));
    // A six-pixel bar whose colour ShowRating sets through a style sheet.
    lblColor_->setFixedHeight(6);
    column->addWidget(lblColor_);

    // Message line 1, the sentence that explains the class, sits with the class it explains.
    lblTips_[1] = PlainLabel(card, "lblTips1");
    column->addWidget(lblTips_[1]);
    column->addStretch();
    return card;
}

// The case the report belongs to, as the analyst names it; the examiner is remembered.
QWidget* frmMain::BuildCaseFields() {
    auto* fields = new QWidget(this);
    fields->setObjectName(QStringLiteral("caseFields"));
    auto* row = new QHBoxLayout(fields);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Each field is a label and an edit of at most 200 characters. The label is the edit's buddy,
    // and the spacing after each pair separates it from the next.
    const auto field = [fields, row](const char* labelName, const char* editName) {
        auto* label = new QLabel(fields);
        label->setObjectName(QLatin1String(labelName));
        auto* edit = new QLineEdit(fields);
        edit->setObjectName(QLatin1String(editName));
        edit->setMaxLength(200);
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit, 1);
        row->addSpacing(8);
        return edit;
    };
    txtCaseNumber_ = field("lblCaseNumber", "txtCaseNumber");
    txtExhibit_ = field("lblExhibit", "txtExhibit");
    txtExaminer_ = field("lblExaminer", "txtExaminer");
    // This is the same section and key that WriteReport saves the examiner under, so the name last
    // used for a report is filled in.
    txtExaminer_->setText(GetSetting(QStringLiteral("Validator"), QStringLiteral("Examiner")));
    return fields;
}

// The card stacks the three picAlert_ panels. ShowMessages sets each panel's visibility from the
// report's messages, and likewise each of the three icons in the first panel.
QWidget* frmMain::BuildMessageCard() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("messageCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    for (size_t line = 2; line < lblTips_.size(); ++line) {
        const std::string name = "lblTips" + std::to_string(line);
        lblTips_[line] = PlainLabel(card, name.c_str());
    }

    for (size_t i = 0; i < picAlert_.size(); ++i) {
        picAlert_[i] = new QFrame(card);
        picAlert_[i]->setObjectName(QStringLiteral("picAlert%1").arg(i));
    }

    // Panel 0: the message icon and the class message.
    auto* messageRow = new QHBoxLayout(picAlert_[0]);
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->setSpacing(10);
    for (size_t i = 0; i < imgAlert_.size(); ++i) {
        imgAlert_[i] = new QLabel(picAlert_[0]);
        // For i = 0, 1 and 2 the names are imgAlert0, imgAlert2 and imgAlert4.
        imgAlert_[i]->setObjectName(QStringLiteral("imgAlert%1").arg(i * 2));
        // Each pixmap is drawn at the window's device pixel ratio, so the icons stay sharp on
        // high-density screens.
        imgAlert_[i]->setPixmap(
            messageIcons_.Pixmap(int(i), QSize(kMessageIconSize, kMessageIconSize), devicePixelRatioF()));
        imgAlert_[i]->setFixedSize(kMessageIconSize, kMessageIconSize);
        messageRow->addWidget(imgAlert_[i], 0, Qt::AlignTop);
    }
    messageRow->addWidget(lblTips_[2], 1);

    // Panel 1: the link to the maker's site.
    auto* linkRow = new QHBoxLayout(picAlert_[1]);
    // A left margin of 24 + 10 = 34 pixels, the icon width plus panel 0's spacing, lines the link
    // up with the message text above it.
    linkRow->setContentsMargins(kMessageIconSize + 10, 0, 0, 0);
    lnkTips_ = LinkLabel(picAlert_[1], "lnkTips");
    // ratingClass_ is read when the link is clicked, so the page follows the rating that
    // ShowRating last set.
    connect(lnkTips_, &QLabel::linkActivated, this, [this] { OpenWebPage(TipsLinkPath(ratingClass_)); });
    linkRow->addWidget(lnkTips_);
    linkRow->addStretch();

    // Panel 2: the legacy-editor alert, its notice and the upgrade link.
    auto* legacy = new QVBoxLayout(picAlert_[2]);
    legacy->setContentsMargins(kMessageIconSize + 10, 0, 0, 0);
    legacy->setSpacing(2);
    legacy->addWidget(lblTips_[3]);
    auto* noticeRow = new QHBoxLayout;
    // Without wrapping, the notice and the upgrade link stay on one line.
    lblTips_[4]->setWordWrap(false);
    noticeRow->addWidget(lblTips_[4]);
    lnkUpgrade_ = LinkLabel(picAlert_[2], "lnkUpgrade");
    connect(lnkUpgrade_, &QLabel::linkActivated, this, [this] { OpenWebPage(kUpgradeLinkPath); });
    noticeRow->addWidget(lnkUpgrade_);
    noticeRow->addStretch();
    legacy->addLayout(noticeRow);

    for (QFrame* panel : picAlert_)
        column->addWidget(panel);
    return card;
}

void frmMain::SetUpResultsList() {
    lvResults_->setColumnCount(kColumnCount);
    lvResults_->setRootIsDecorated(false);
    lvResults_->setUniformRowHeights(true);
    lvResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResults_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvResults_->setIconSize(QSize(kStatusIconSize, kStatusIconSize));
    lvResults_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The analyst walks the rows with the arrow keys; each shows its evidence.
    lvResults_->setFocusPolicy(Qt::StrongFocus);
    // The slot reads the current item itself; when there is no current item, it empties the
    // evidence pane.
    connect(lvResults_, &QTreeWidget::currentItemChanged, this, &frmMain::ShowSelectedEvidence);
    // The user cannot resize the columns; the sort-key columns take no room at all.
    QHeaderView* header = lvResults_->header();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // A minimum section size of zero lets the two sort-key columns be set to zero width.
    header->setMinimumSectionSize(0);
    for (const int column : {kLevelColumn, kCaptionColumn}) {
        lvResults_->setColumnWidth(column, 0);
        lvResults_->setColumnHidden(column, true);
    }
    lvResults_->installEventFilter(this);
    LayOutColumns();
}

// The widths come from ResultColumnWidths for the list's width and the scroll bar's width. Each is
// held to at least one pixel, even when the computed width is zero or negative.
void frmMain::LayOutColumns() {
    const ColumnWidths widths = ResultColumnWidths(lvResults_->width(), scrollBarWidth_);
    lvResults_->setColumnWidth(0, std::max<int>(widths.description, 1));
    lvResults_->setColumnWidth(1, std::max<int>(widths.result, 1));
}

} // namespace pellvane
