// The main window's frame and its start and working screens: the header with the program's
// name and toolbar, the body that holds the open button, the progress and the results panel,
// the footer's buttons, and the texts and fonts of the interface language.

#include "shell/frmMain.h"

#include "shell/Fonts.h"
#include "shell/Labels.h"
#include "shell/Presentation.h"
#include "shell/Settings.h"
#include "shell/Version.h"
#include "shell/frmMainParts.h"

#include "controls/ucCanvas.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace pellvane {

using namespace main_window;

// Builds the header row: the program icon, then a column with the title and version on one line
// and the description under them, then the toolbar with About and the language menu. ApplyTexts
// supplies the texts later.
void frmMain::BuildHeader(QVBoxLayout& layout) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    // Without this attribute a plain QWidget does not paint the background its style sheet gives
    // it.
    header->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 12, 14);
    row->setSpacing(14);

    auto* icon = new QLabel(header);
    icon->setPixmap(ProgramIcon().pixmap(QSize(44, 44)));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    lblTitle_ = PlainLabel(header, "lblTitle");
    lblTitle_->setWordWrap(false);
    lblTitle_->setFont(Resized(font(), 16, QFont::DemiBold));
    lblVer_ = PlainLabel(header, "lblVer");
    lblVer_->setWordWrap(false);
    titleRow->addWidget(lblTitle_);
    titleRow->addWidget(lblVer_, 0, Qt::AlignBottom);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    lblDescription_ = PlainLabel(header, "lblDescription");
    texts->addWidget(lblDescription_);
    row->addLayout(texts, 1);

    tbLang_ = new QToolBar(header);
    tbLang_->setObjectName(QStringLiteral("tbLang"));
    tbLang_->setIconSize(QSize(20, 20));
    tbLang_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdAbout_ = new QToolButton(tbLang_);
    cmdAbout_->setObjectName(QStringLiteral("cmdAbout"));
    cmdAbout_->setIcon(toolImages_.Icon(0));
    cmdAbout_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdAbout_->setAutoRaise(true);
    connect(cmdAbout_, &QToolButton::clicked, this, &frmMain::ShowAbout);
    tbLang_->addWidget(cmdAbout_);
    cmdLanguage_ = new QToolButton(tbLang_);
    cmdLanguage_->setObjectName(QStringLiteral("cmdLanguage"));
    cmdLanguage_->setIcon(toolImages_.Icon(1));
    cmdLanguage_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // This tooltip is not looked up through Text, so it reads "Language" in every interface
    // language, while the button's caption is the current language's own name.
    cmdLanguage_->setToolTip(QStringLiteral("Language"));
    cmdLanguage_->setAutoRaise(true);
    // A click opens the language menu at once; BuildLanguageMenuItems fills it.
    cmdLanguage_->setPopupMode(QToolButton::InstantPopup);
    mnuLangWnd_ = new QMenu(cmdLanguage_);
    mnuLangWnd_->setObjectName(QStringLiteral("mnuLangWnd"));
    cmdLanguage_->setMenu(mnuLangWnd_);
    tbLang_->addWidget(cmdLanguage_);
    row->addWidget(tbLang_, 0, Qt::AlignTop);

    layout.addWidget(header);
}

// The start button, the working label, the progress bar and the results panel all sit in one
// column inside a scroll area. The start, working and results screens differ only in which of
// these are visible.
void frmMain::BuildBody(QVBoxLayout& layout) {
    scrBody_ = new QScrollArea(this);
    scrBody_->setObjectName(QStringLiteral("scrBody"));
    // The content follows the viewport's size, so scroll bars appear only when the window is
    // smaller than the content's minimum.
    scrBody_->setWidgetResizable(true);
    scrBody_->setFrameShape(QFrame::NoFrame);
    scrBody_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scrBody_);
    content->setObjectName(QStringLiteral("bodyContent"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 16, 20, 8);
    body->setSpacing(10);

    tbStart_ = new QToolButton(this);
    tbStart_->setObjectName(QStringLiteral("tbStart"));
    tbStart_->setIcon(startImage_.Icon(0));
    tbStart_->setIconSize(QSize(128, 96));
    tbStart_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbStart_->setMinimumSize(380, 230);
    tbStart_->setFont(Resized(font(), 11));
    tbStart_->setCursor(Qt::PointingHandCursor);
    // Reached by Tab and opened by Enter or Space, like any default button.
    tbStart_->setFocusPolicy(Qt::StrongFocus);
    tbStart_->installEventFilter(this);
    connect(tbStart_, &QToolButton::clicked, this, &frmMain::OnOpenClicked);

    lblWorking_ = PlainLabel(this, "lblWorking");
    lblWorking_->setAlignment(Qt::AlignCenter);
    lblWorking_->setFont(Resized(font(), 11));
    pbWorking_ = new QProgressBar(this);
    pbWorking_->setObjectName(QStringLiteral("pbWorking"));
    pbWorking_->setRange(0, 100);
    pbWorking_->setTextVisible(false);
    pbWorking_->setFixedSize(380, 10);

    picBox_ = BuildResultsPanel();

    // The equal stretches above and below centre the start button or the progress bar vertically.
    // When the results panel is shown, its factor of 100 takes nearly all the spare height.
    body->addStretch(1);
    body->addWidget(tbStart_, 0, Qt::AlignCenter);
    // The label takes the body's whole width and centres its text itself: a label that wraps
    // inside a centred layout item is given its preferred width, not the height that width
    // needs, and loses its top and bottom lines.
    body->addWidget(lblWorking_);
    body->addWidget(pbWorking_, 0, Qt::AlignCenter);
    body->addWidget(picBox_, 100);
    body->addStretch(1);
    scrBody_->setWidget(content);
    layout.addWidget(scrBody_, 1);
}

// Builds a status line above a row of buttons. Save Report and Export PDF are inserted at
// positions 0 and 1, before the stretch, so they sit at the left. Copy follows the stretch, and
// Back and Close are appended last, after whatever BuildExemplarButtons adds.
void frmMain::BuildFooter(QVBoxLayout& layout) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 4, 20, 16);
    row->addStretch();
    cmdCopy_ = new QPushButton(this);
    cmdCopy_->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy_->setMinimumWidth(96);
    connect(cmdCopy_, &QPushButton::clicked, this, &frmMain::CopyReport);
    row->addWidget(cmdCopy_);
    cmdBack_ = new QPushButton(this);
    cmdBack_->setObjectName(QStringLiteral("cmdBack"));
    cmdBack_->setMinimumWidth(96);
    connect(cmdBack_, &QPushButton::clicked, this, &frmMain::ShowStartScreen);
    cmdClose_ = new QPushButton(this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setMinimumWidth(96);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
    cmdSaveReport_ = new QPushButton(this);
    cmdSaveReport_->setObjectName(QStringLiteral("cmdSaveReport"));
    connect(cmdSaveReport_, &QPushButton::clicked, this, &frmMain::SaveReport);
    cmdExportPdf_ = new QPushButton(this);
    cmdExportPdf_->setObjectName(QStringLiteral("cmdExportPdf"));
    connect(cmdExportPdf_, &QPushButton::clicked, this, &frmMain::ExportPdf);
    row->insertWidget(0, cmdSaveReport_);
    row->insertWidget(1, cmdExportPdf_);
    BuildExemplarButtons(*row);
    row->addWidget(cmdBack_);
    row->addWidget(cmdClose_);

    // Where the last report went; the line never widens the window, its tooltip holds all.
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setTextFormat(Qt::PlainText);
    lblStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblStatus_->setContentsMargins(20, 0, 20, 0);
    // The status line is added before the button row, so it sits just above the buttons.
    layout.addWidget(lblStatus_);
    layout.addLayout(row);
}

// Shows the start button and hides the results panel, the progress, Copy, Back, Close and the
// report buttons. The title returns to the program's name alone, without the file name
// ShowFileSummary adds.
void frmMain::ShowStartScreen() {
    tbStart_->setVisible(true);
    // Focus goes to the open button, so Enter or Space opens a file at once.
    tbStart_->setFocus();
    picBox_->setVisible(false);
    setWindowTitle(lblTitle_->text());
    cmdCopy_->setVisible(false);
    cmdBack_->setVisible(false);
    cmdClose_->setVisible(false);
    ShowReportButtons(false);
    lblWorking_->setVisible(false);
    pbWorking_->setVisible(false);
    pbWorking_->setValue(0);
    lblStatus_->clear();
    // actEscape_ is enabled here and disabled on the working screen.
    actEscape_->setEnabled(true);
}

// Hides the start button, the results panel and the footer buttons, and shows the working label
// and the progress bar from 0. It also clears the list, evidence and status line, so nothing from
// the previous run shows during the new one.
void frmMain::ShowWorkingScreen() {
    pbWorking_->setValue(0);
    pbWorking_->setVisible(true);
    picBox_->setVisible(false);
    tbStart_->setVisible(false);
    cmdCopy_->setVisible(false);
    cmdBack_->setVisible(false);
    cmdClose_->setVisible(false);
    ShowReportButtons(false);
    lblWorking_->setVisible(true);
    lvResults_->clear();
    txtEvidence_->clear();
    lblStatus_->clear();
    actEscape_->setEnabled(false);
}

// Sets every caption, tooltip and placeholder from the interface language's texts. It writes into
// widgets the Build methods create, so it must run after them, and calling it again relabels the
// window.
void frmMain::ApplyTexts() {
    InitLanguage(0);
    const QString title = QString::fromStdString(
        TitleWithProduct(GetText("Window", "Window.Main.Caption", kProductTitle), kProductTitle));
    setWindowTitle(title);
    lblTitle_->setText(title);
    lblVer_->setText(QString::fromStdString(VersionLabel(kVersionMajor, kVersionMinor)));
    lblDescription_->setText(
        Text("Window.Main.Description",
             "Test if a digital photo is an original or has been processed since taken out "
             "from the camera."));
    const QString about = Text("Window.Tool.About", "&About");
    cmdAbout_->setText(about);
    cmdAbout_->setToolTip(WithoutAccelerator(about));
    // The language button's caption comes from the translation's "Setup" section, not from
    // "Window".
    cmdLanguage_->setText(QString::fromStdString(GetText("Setup", "LocalName", "English")));
    tbStart_->setText(Text("Window.Tool.Open", "Drag+Drop or Click to &Open"));
    // There are four labels for the kColumnCount columns; the two hidden sort-key columns get
    // empty ones.
    lvResults_->setHeaderLabels({Text("Window.Main.Results.Description", "Test Description"),
                                 Text("Window.Main.Results.Result", "Result"), QString(), QString()});
    cmdClose_->setText(Text("Window.Main.Close", "&Close"));
    cmdBack_->setText(Text("Window.Main.Restart", "&Restart"));
    cmdSaveReport_->setText(Text("Window.Main.SaveReport", "&Save Report..."));
    cmdExportPdf_->setText(Text("Window.Main.ExportPdf", "&Export PDF..."));
    ApplyExemplarTexts();
    lblWorking_->setText(Text("Window.Main.Working", "Please wait while we analyze the file..."));
    lblTrustRating_->setText(Text("Window.Main.TrustRating", "TRUST RATING:"));
    // findChild looks the heading up by the object name set in BuildEvidencePane, so the two names
    // must stay the same.
    findChild<QLabel*>(QStringLiteral("lblEvidence"))->setText(Text("Window.Main.Evidence", "Evidence"));
    txtEvidence_->setPlaceholderText(
        Text("Window.Main.Evidence.Hint", "Select a test to see what it compared and found."));
    // ShowCredentials runs again for the last run, so whatever it shows is rebuilt after the texts
    // change.
    ShowCredentials(lastRun_.analysis);
    cmdFit_->setText(Text("Window.Tool.Preview.Fit", "Fit"));
    cmdFit_->setToolTip(Text("Window.Tool.Preview.FitTip", "Fit the picture into the preview"));
    cmdZoomIn_->setToolTip(Text("Window.Tool.Preview.ZoomIn", "Zoom in (drag the picture to move it)"));
    cmdZoomOut_->setToolTip(Text("Window.Tool.Preview.ZoomOut", "Zoom out"));
    cmdCopy_->setText(Text("Window.Main.Copy", "Co&py"));
    // The three case fields share one tooltip; each label is found by the object name
    // BuildCaseFields gave it.
    const auto caseField = [this](const char* labelName, QLineEdit* edit, const QString& caption) {
        findChild<QLabel*>(QLatin1String(labelName))->setText(caption);
        edit->setToolTip(Text("Window.Main.Case.Tip", "Named in the report you save or export"));
    };
    caseField("lblCaseNumber", txtCaseNumber_, Text("Window.Main.Case.Number", "Case number:"));
    caseField("lblExhibit", txtExhibit_, Text("Window.Main.Case.Exhibit", "Exhibit:"));
    caseField("lblExaminer", txtExaminer_, Text("Window.Main.Case.Examiner", "Examiner:"));
    cmdCopy_->setToolTip(Text("Window.Main.CopyTip", "Copy the results and their evidence as text"));
    ucPreview_->SetText(Text("Window.Tool.Preview.Error", "Preview Error"));
    // The link caption is the web site's host plus "/upgrade". When QUrl finds no host, as for an
    // address without a scheme, the whole WebSite() string is used instead.
    const QString site = QUrl(WebSite()).host();
    SetLinkCaption(lnkUpgrade_, (site.isEmpty() ? WebSite() : site) + QStringLiteral("/upgrade"));
    // The font family is applied last, for the current translation's locale, so it reaches every
    // widget the Build methods created.
    ApplyInterfaceFont(GetUIFontName(CurrentTranslation().localeId));
}

// Sets the family on the window and on each descendant separately. Widgets given their own size
// and weight through Resized keep them and change only the family.
void frmMain::ApplyInterfaceFont(const QString& face) {
    const auto applyTo = [&face](QWidget* widget) {
        QFont font = widget->font();
        font.setFamilies({face});
        widget->setFont(font);
    };
    applyTo(this);
    for (QWidget* child : findChildren<QWidget*>())
        applyTo(child);
}

// Writes the program's path and its padded revision under the "AppInfo" section of the settings.
void frmMain::RecordProgramInfo() const {
    SaveSetting(QStringLiteral("AppInfo"), QStringLiteral("Validator"),
                QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    SaveSetting(QStringLiteral("AppInfo"), QStringLiteral("ValidatorVersion"),
                QString::fromStdString(PaddedRevision(kVersionRevision)));
}

void frmMain::WriteSmallIcon() const {
    // The maker's other programs show this icon. QSaveFile writes beside the target and
    // renames, so a link planted at the name in a shared folder is replaced, not followed.
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty()) folder = QDir::tempPath();
    QSaveFile file(QDir(folder).filePath(QStringLiteral("pelvncheck.ico")));
    // If the file cannot be opened, the method returns without showing a message.
    if (!file.open(QIODevice::WriteOnly)) return;
    // commit() runs only when the image was written. Otherwise QSaveFile discards its temporary
    // file, and any existing icon is left as it was.
    if (ProgramIcon().pixmap(QSize(16, 16)).toImage().save(&file, "ICO")) file.commit();
}

// Rebuilds the language menu from the language folder and checks the current translation's item.
// The menu is cleared first, so repeated calls add no duplicates. Each action carries its item's
// tag as data and, when triggered, passes its index to ChooseLanguageItem.
void frmMain::BuildLanguageMenuItems() {
    languages_ = BuildLanguageMenu(LanguageFolder(), CurrentTranslation().localeId);
    mnuLangWnd_->clear();
    for (size_t i = 0; i < languages_.items.size(); ++i) {
        const LanguageItem& item = languages_.items[i];
        QAction* action = mnuLangWnd_->addAction(QString::fromStdString(item.caption));
        action->setObjectName(QStringLiteral("mnuLang%1").arg(i));
        action->setData(QString::fromStdString(item.tag));
        action->setCheckable(true);
        action->setChecked(item.checked);
        connect(action, &QAction::triggered, this, [this, i] { ChooseLanguageItem(int(i)); });
    }
}

} // namespace pellvane
