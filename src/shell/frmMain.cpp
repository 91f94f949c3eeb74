#include "shell/frmMain.h"

#include "controls/ucCanvas.h"
#include "shell/CommandLine.h"
#include "shell/Fonts.h"
#include "shell/Presentation.h"
#include "shell/Settings.h"
#include "shell/cWait.h"
#include "shell/frmAbout.h"
#include "shell/frmMainParts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// The main window's flow: building it, taking a file from wherever it comes, running the
// analysis and ending the run. The screens, the results and the report live in the other
// frmMain*.cpp files.

namespace pellvane {

using namespace main_window;

namespace {

constexpr int kLoadCommandDelayMs = 50;
constexpr int kWatchdogMs = 3000;

const char* const kStyleSheet = R"(
#frmMain { background: #f4f6f8; }
#header { background: #ffffff; border-bottom: 1px solid #e2e6ea; }
#lblTitle { color: #1e293b; }
#lblVer { color: #64748b; }
#lblDescription { color: #475569; }
#tbStart { background: #ffffff; border: 2px dashed #c3ccd6; border-radius: 14px; padding: 18px; color: #334155; }
#tbStart:hover { background: #f8fbff; border-color: #6b8fc7; }
#tbStart:focus { border: 2px solid #2563eb; background: #f3f7ff; }
#scrBody, #bodyContent { background: transparent; border: none; }
#lblFile { color: #1e293b; font-weight: 600; }
#lblEvidence { color: #64748b; }
#txtEvidence { background: #ffffff; border: 1px solid #e2e6ea; border-radius: 6px; color: #1e293b; }
#lblCredentials { color: #64748b; }
#lblCredentials[state="Trusted"] { color: #2e7d32; }
#lblCredentials[state="Invalid"] { color: #b71c1c; }
#txtCredentials { background: #ffffff; border: 1px solid #e2e6ea; border-radius: 6px; color: #1e293b; }
#lvResults:focus { border-color: #6b8fc7; }
#lblWorking { color: #334155; }
#lvResults { background: #ffffff; border: 1px solid #e2e6ea; border-radius: 6px; }
#ratingCard, #messageCard { background: #ffffff; border: 1px solid #e2e6ea; border-radius: 8px; }
#lblTrustRating { color: #64748b; }
#lblColor { border-radius: 3px; }
#lblTips1 { color: #475569; }
#lblTips2 { color: #1e293b; }
#lblTips3, #lblTips4 { color: #334155; }
#tbRating { border: none; background: transparent; }
#lblStatus { color: #166534; }
)";

} // namespace

// Carries the run's progress onto the window and pauses with the window's pause object.
class frmMain::RunObserver final : public IAnalysisObserver {
  public:
    explicit RunObserver(frmMain& window) : window_(window) {}

    void Progress(int32_t percent) override {
        window_.pbWorking_->setValue(percent);
        QCoreApplication::processEvents();
    }
    void WorkingLabel(const std::string& text) override {
        window_.lblWorking_->setText(QString::fromStdString(text));
        QCoreApplication::processEvents();
    }
    void Pause(int32_t milliseconds) override {
        if (window_.waiter_) window_.waiter_->Wait(milliseconds);
    }
    void TestsStarting() override { window_.tmrMax_->start(); }
    // Kept for the report: the histogram the histogram test judges.
    void PictureDigested(const PictureDigest& digest) override {
        window_.lastRun_.histogram = digest.histogram;
    }

  private:
    frmMain& window_;
};

frmMain::frmMain(const QString& commandLine, Analyzer analyzer, QWidget* parent)
    : QWidget(parent), analyzer_(analyzer ? std::move(analyzer) : Analyzer(&pellvane::AnalyzeFile)),
      commandLine_(commandLine), toolImages_(QStringLiteral(":/images/TOOL.svg"), 2),
      startImage_(QStringLiteral(":/images/START.svg"), 1),
      ratingImages_(QStringLiteral(":/images/RATING.svg"), 5),
      statusImages_(QStringLiteral(":/images/STATUS.svg"), 4),
      messageIcons_(QStringLiteral(":/images/MESSAGE.svg"), 3) {
    setObjectName(QStringLiteral("frmMain"));
    setAcceptDrops(true);
    setStyleSheet(QLatin1String(kStyleSheet));
    setMinimumSize(kMinimumSize);

    scrollBarWidth_ = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildHeader(*layout);
    BuildBody(*layout);
    BuildFooter(*layout);

    ucPreview_->SetFitMode(true);
    ucPreview_->SetStaticEdge(IsVisualStylesActive());

    WriteSmallIcon();
    setWindowIcon(ProgramIcon());
    SetUpResultsList();
    ApplyTexts();
    RecordProgramInfo();
    BuildLanguageMenuItems();
    AddShortcuts();
    ShowStartScreen();
    FitIntoScreen();

    tmrMax_ = new QTimer(this);
    tmrMax_->setSingleShot(true);
    tmrMax_->setInterval(kWatchdogMs);
    connect(tmrMax_, &QTimer::timeout, this, &frmMain::OnWatchdog);

    // Single-shot: the analysis it starts processes events, and the timer must not fire
    // again inside its own handler.
    tmrLoadCommand_ = new QTimer(this);
    tmrLoadCommand_->setSingleShot(true);
    tmrLoadCommand_->setInterval(kLoadCommandDelayMs);
    connect(tmrLoadCommand_, &QTimer::timeout, this, &frmMain::OnLoadCommand);
    tmrLoadCommand_->start();
}

frmMain::~frmMain() = default;

void frmMain::AddShortcuts() {
    const auto add = [this](const char* name, const QKeySequence& keys) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    connect(add("actCopy", QKeySequence::Copy), &QAction::triggered, this, [this] {
        if (picBox_->isVisible()) CopyReport();
    });
    // Ctrl+Q quits from every screen, Esc from the start screen; a close request during a
    // run is refused by closeEvent.
    connect(add("actQuit", QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered, this, &QWidget::close);
    actEscape_ = add("actEscape", QKeySequence(Qt::Key_Escape));
    connect(actEscape_, &QAction::triggered, this, &QWidget::close);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvResults_ && event->type() == QEvent::Resize) LayOutColumns();
    if (watched == tbStart_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            tbStart_->click();
            return true;
        }
    }
    // A double click on the preview switches between the fitted picture and its actual size.
    if (watched == ucPreview_ && event->type() == QEvent::MouseButtonDblClick) {
        if (ucPreview_->FitMode()) {
            ZoomPreview(+1);
        } else {
            FitPreview();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::ChooseLanguageItem(int index) {
    const std::optional<LanguageNotice> notice = ChooseLanguage(languages_, index, LanguageFolder());
    const QList<QAction*> actions = mnuLangWnd_->actions();
    for (qsizetype i = 0; i < actions.size() && size_t(i) < languages_.items.size(); ++i)
        actions[i]->setChecked(languages_.items[size_t(i)].checked);
    if (!notice) return;
    showMessage_(*this, {QMessageBox::Information, QString::fromStdString(notice->title),
                         QString::fromStdString(notice->text)});
}

void frmMain::OnLoadCommand() {
    tmrLoadCommand_->stop();
    const std::optional<std::string> path = FileFromCommandLine(commandLine_.toStdString());
    if (path) AnalyzeFile(QString::fromStdString(*path));
}

void frmMain::OnOpenClicked() {
    // File names on this system are case-sensitive, so the JPEG filter names both cases.
    const FileRequest request{
        Text("Window.Main.Open", "Open"),
        {Text("Window.Main.OpenFilter.JPEG", "JPEG Images") +
             QStringLiteral(" (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])"),
         Text("Window.Main.OpenFilter.All", "All Formats (*.*)") + QStringLiteral(" (*)")},
        GetSetting(QStringLiteral("Validator"), QStringLiteral("LastFolder"))};
    const QString path = chooseFile_(*this, request);
    if (path.isEmpty()) return;
    RememberFolderOf(path);
    AnalyzeFile(path);
}

void frmMain::RememberFolderOf(const QString& path) const {
    SaveSetting(QStringLiteral("Validator"), QStringLiteral("LastFolder"), QFileInfo(path).absolutePath());
}

void frmMain::FitIntoScreen() {
    // At a large scale factor the preferred size can exceed the screen; the window then opens
    // as large as the screen's free area and scrolls its body.
    const QScreen* display = screen();
    QSize size = kPreferredSize;
    if (display) size = size.boundedTo(display->availableGeometry().size());
    resize(size.expandedTo(kMinimumSize.boundedTo(size)));
}

void frmMain::OnWatchdog() {
    tmrMax_->stop();
    if (waiter_) waiter_->Cease();
}

void frmMain::OpenWebPage(std::string_view pathAndQuery) const {
    // A browser that fails to start is not the program's failure to report.
    QDesktopServices::openUrl(
        QUrl(WebSite() + QString::fromUtf8(pathAndQuery.data(), qsizetype(pathAndQuery.size()))));
}

QString frmMain::TipsLinkUrl() const {
    return WebSite() + QString::fromStdString(TipsLinkPath(ratingClass_));
}

void frmMain::ShowAbout() {
    frmAbout about(this);
    about.exec();
}

void frmMain::AnalyzeFile(const QString& path) {
    if (isBusy_ || path.isEmpty()) return;
    // Busy from the first event processed on: a close request or a second file arriving
    // while the picture loads would otherwise tear the window down under the run.
    isBusy_ = true;
    ShowWorkingScreen();
    waiter_ = std::make_unique<cWait>();
    RunObserver observer(*this);
    observer.Progress(5);

    AnalysisSettings settings{EditorVersion(), true};
    settings.c2paTrust = C2paTrust();
    settings.exemplarsOf = ExemplarsOfRun();
    lastRun_ = LastRun();
    lastRun_.path = path.toStdString();
    lastRun_.editorVersion = settings.editorVersion;
    lastRun_.analysedAt = std::chrono::system_clock::now();
    AnalysisReport report;
    try {
        report = analyzer_(path.toStdString(), codec_, settings, observer);
    } catch (const std::exception& error) {
        // The run reports failures as values; anything thrown all the same (memory running
        // out, say) ends this run with its description rather than leaving the window busy.
        report = {};
        report.refused = true;
        report.refusal = error.what();
    }
    tmrMax_->stop();

    if (report.refused) {
        ShowRefusal(report);
        ShowStartScreen();
    } else {
        ShowFileSummary(path, report);
        ShowResults(std::move(report));
    }
    EndRun();
}

void frmMain::ShowRefusal(const AnalysisReport& report) {
    QString text = QString::fromStdString(report.refusal);
    // The generic refusal stays first; what is known of the cause follows in the same box.
    if (report.tooLarge) {
        text += QStringLiteral("\n\n") +
                Text("Window.Message.Error.TooLarge",
                     "The picture is too large to examine: %1 \u00D7 %2 pixels, more than the %3 "
                     "pixels this program can hold.")
                    .arg(report.tooLarge->width)
                    .arg(report.tooLarge->height)
                    .arg(kMaxPicturePixels);
    }
    // The file refused, by its full name (a drop or the command line may not show it), and why.
    if (!report.refusalReason.empty()) {
        text +=
            QStringLiteral("\n\n") +
            QDir::toNativeSeparators(QFileInfo(QString::fromStdString(lastRun_.path)).absoluteFilePath()) +
            QStringLiteral(": ") + QString::fromStdString(report.refusalReason);
    }
    showMessage_(*this, {QMessageBox::Critical, Text("Window.Message.Error", "ERROR"), text});
}

void frmMain::EndRun() {
    waiter_.reset();
    cmdBack_->setEnabled(true);
    cmdClose_->setEnabled(true);
    pbWorking_->setVisible(false);
    lblWorking_->setText(Text("Window.Main.Working", "Please wait while we analyze the file..."));
    isBusy_ = false;
    emit AnalysisFinished();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (isBusy_) {
        event->ignore();
        return;
    }
    if (languages_.checkedIndex >= 0 && size_t(languages_.checkedIndex) < languages_.items.size()) {
        SaveSetting(QStringLiteral("Validator"), QStringLiteral("LocaleID"),
                    QString::fromStdString(languages_.items[size_t(languages_.checkedIndex)].tag));
    }
    event->accept();
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
    // Only the first dropped file is analysed; a drop during a run is ignored.
    if (isBusy_) return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        event->acceptProposedAction();
        // The run starts after the drop has been answered, so the source application is
        // not kept waiting for the whole analysis.
        const QString path = url.toLocalFile();
        QTimer::singleShot(0, this, [this, path] { AnalyzeFile(path); });
        return;
    }
}

} // namespace pellvane
