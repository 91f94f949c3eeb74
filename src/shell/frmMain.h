#pragma once
// The main window: the start screen with its large open button, the working screen with the
// progress of a run, and the results screen that maps the run's report onto the list, the
// preview, the rating strip and the message panels.
//
// Its members are defined by part: frmMain.cpp (building and the run's flow),
// frmMainScreens.cpp (frame, start and working screens, texts), frmMainResultsPanel.cpp (the
// results panel's controls), frmMainPresentation.cpp (a report on the results screen) and
// frmMainReport.cpp (saving and exporting the report).

#include "analysis/AnalysisReport.h"
#include "analysis/AnalyzeFile.h"
#include "codec/IExifCodec.h"
#include "report/ReportText.h"
#include "shell/Dialogs.h"
#include "shell/ImageStrip.h"
#include "shell/Language.h"
#include "shell/ReportExport.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace pellvane {

class cWait;
class ucCanvas;

class frmMain : public QWidget {
    Q_OBJECT

  public:
    // The analysis run; the real one unless a test puts another in its place.
    using Analyzer =
        std::function<AnalysisReport(const std::string& path, std::unique_ptr<IExifCodec>& codec,
                                     const AnalysisSettings& settings, IAnalysisObserver& observer)>;

    // `commandLine` is the program's argument text; 50 ms after the window is built the file
    // it names, if any, is analysed.
    explicit frmMain(const QString& commandLine = {}, Analyzer analyzer = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // The dialogs the window opens: the real ones unless a test puts others in their place.
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void SetMessagePresenter(MessagePresenter presenter) { showMessage_ = std::move(presenter); }
    void SetSaveChooser(SaveChooser chooser) { chooseSavePath_ = std::move(chooser); }
    // How a report's HTML is made and which browser prints its PDF: the report library and
    // the installed browser ("" for none), unless a test looks or pretends otherwise.
    void SetReportRenderer(ReportRenderer render) { renderReport_ = std::move(render); }
    using PdfPrinterFinder = std::function<std::filesystem::path()>;
    void SetPdfPrinterFinder(PdfPrinterFinder finder) { findPdfPrinter_ = std::move(finder); }

    // The results screen's report actions: the HTML report, or a PDF of it, of the run on
    // screen, written where the save dialog says (in the folder of the last report saved),
    // with the case the analyst has entered; the status line says where it went.
    void SaveReport();
    void ExportPdf();
    report::CaseDetails CaseDetailsOnScreen() const;

    // Every way of choosing a file ends here. A file that arrives while a run is busy is
    // ignored: a run inside a run would share the codec and the window's controls.
    void AnalyzeFile(const QString& path);

    bool IsBusy() const { return isBusy_; }
    int16_t RatingClass() const { return ratingClass_; }
    // Where the tips link leads for the current class.
    QString TipsLinkUrl() const;
    const LanguageMenu& Languages() const { return languages_; }
    // What choosing item `index` of the language menu does.
    void ChooseLanguageItem(int index);
    // Puts the report on the screen on the clipboard as text: the file, the rows with their
    // evidence, the class and the messages (Ctrl+C or the Copy button).
    void CopyReport();

  signals:
    // A run has ended and its outcome is on screen (the results or the start screen).
    void AnalysisFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class RunObserver;

    void BuildHeader(QVBoxLayout& layout);
    void BuildBody(QVBoxLayout& layout);
    QFrame* BuildResultsPanel();
    QWidget* BuildEvidencePane();
    QWidget* BuildPreviewTools();
    QWidget* BuildRatingCard();
    QWidget* BuildMessageCard();
    QWidget* BuildCaseFields();
    void BuildFooter(QVBoxLayout& layout);
    void SetUpResultsList();
    void AddShortcuts();
    void ApplyTexts();
    void ApplyInterfaceFont(const QString& face);
    void BuildLanguageMenuItems();
    void RecordProgramInfo() const;
    void WriteSmallIcon() const;
    QWidget* BuildCredentialsPane();
    void ShowCredentials(const AnalysisReport& report);

    void OnLoadCommand();
    void OnOpenClicked();
    void OnWatchdog();
    void OpenWebPage(std::string_view pathAndQuery) const;
    void ShowAbout();
    void FitIntoScreen();
    void RememberFolderOf(const QString& path) const;

    void ShowStartScreen();
    void ShowWorkingScreen();
    void ShowResults(AnalysisReport report);
    void ShowRating(const AnalysisReport& report);
    void ShowMessages(const RatingMessages& messages);
    void AddResultRow(const ResultRow& row);
    void ShowSelectedEvidence();
    void ShowFileSummary(const QString& path, const AnalysisReport& report);
    void ZoomPreview(int direction);
    void FitPreview();
    void ApplyPreviewZoom();
    void LayOutColumns();
    void EndRun();
    void ShowReportButtons(bool visible);
    void WriteReport(bool asPdf);
    void ShowRefusal(const AnalysisReport& report);

    Analyzer analyzer_;
    FileChooser chooseFile_ = ChooseFileWithDialog;
    MessagePresenter showMessage_ = ShowMessageBox;
    SaveChooser chooseSavePath_ = ChooseSaveFileWithDialog;
    ReportRenderer renderReport_;
    PdfPrinterFinder findPdfPrinter_;
    LastRun lastRun_;
    QString commandLine_;
    std::unique_ptr<IExifCodec> codec_;
    std::unique_ptr<cWait> waiter_;
    bool isBusy_ = false;
    int16_t ratingClass_ = 0;
    int scrollBarWidth_ = 0;
    LanguageMenu languages_;
    // What the results screen shows, kept for its details and for the clipboard.
    FileSummary shownFile_;

    ImageStrip toolImages_;
    ImageStrip startImage_;
    ImageStrip ratingImages_;
    ImageStrip statusImages_;
    ImageStrip messageIcons_;

    // Widgets, owned by their Qt parents.
    QToolBar* tbLang_ = nullptr;
    QToolButton* cmdAbout_ = nullptr;
    QToolButton* cmdLanguage_ = nullptr;
    QMenu* mnuLangWnd_ = nullptr;
    QToolButton* tbStart_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblVer_ = nullptr;
    QLabel* lblDescription_ = nullptr;
    QLabel* lblWorking_ = nullptr;
    QScrollArea* scrBody_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QPlainTextEdit* txtEvidence_ = nullptr;
    QLabel* lblCredentials_ = nullptr;
    QPlainTextEdit* txtCredentials_ = nullptr;
    QToolButton* cmdFit_ = nullptr;
    QToolButton* cmdZoomOut_ = nullptr;
    QToolButton* cmdZoomIn_ = nullptr;
    QLabel* lblZoom_ = nullptr;
    QPushButton* cmdCopy_ = nullptr;
    QProgressBar* pbWorking_ = nullptr;
    QFrame* picBox_ = nullptr;
    QTreeWidget* lvResults_ = nullptr;
    ucCanvas* ucPreview_ = nullptr;
    QToolButton* tbRating_ = nullptr;
    QLabel* lblTrustRating_ = nullptr;
    QLabel* lblRating_ = nullptr;
    QLabel* lblColor_ = nullptr;
    std::array<QLabel*, 5> lblTips_{}; // lines 1 to 4; index 0 is unused
    std::array<QFrame*, 3> picAlert_{};
    std::array<QLabel*, 3> imgAlert_{}; // the alert, warning and notice icons
    QLabel* lnkTips_ = nullptr;
    QLabel* lnkUpgrade_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QPushButton* cmdSaveReport_ = nullptr;
    QPushButton* cmdExportPdf_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QLineEdit* txtCaseNumber_ = nullptr;
    QLineEdit* txtExhibit_ = nullptr;
    QLineEdit* txtExaminer_ = nullptr;
    QAction* actEscape_ = nullptr;
    QTimer* tmrLoadCommand_ = nullptr;
    QTimer* tmrMax_ = nullptr;

    // The further checks' part of the results screen (frmMainFurther.cpp).
    QWidget* BuildFurtherPane();
    void ShowFurtherChecks(const AnalysisReport& report);
    void ShowSelectedFurtherEvidence();
    void SelectContradictingFurtherRow();
    QLabel* lblFurther_ = nullptr;
    QTreeWidget* lvFurther_ = nullptr;
    QLabel* lblFurtherSummary_ = nullptr;
    QLabel* picFurther_ = nullptr;

    // The exemplar library (frmMainExemplars.cpp).
  public:
    // Adds the photo on screen to the exemplar library; a photo rated class 1 or 2 only once
    // the user confirms. The status line says what became of it.
    void AddToExemplarLibrary();
    // Opens the library's window (not modal to the program: it is open() on the window).
    void ShowExemplarLibrary();
    void SetQuestionAsker(QuestionAsker asker) { askQuestion_ = std::move(asker); }

  private:
    void BuildExemplarButtons(QHBoxLayout& footer);
    void ApplyExemplarTexts();
    std::function<ExemplarSet(const std::string&, const std::string&)> ExemplarsOfRun() const;
    QuestionAsker askQuestion_ = AskWithMessageBox;
    QPushButton* cmdLearn_ = nullptr;
    QToolButton* cmdLibrary_ = nullptr;
    // The compression map over the preview and its opacity (frmMainCompression.cpp).
    QWidget* BuildCompressionOverlayTools(QWidget* parent);
    void ShowCompressionOverlay(const AnalysisReport& report);
    QWidget* compressionOverlay_ = nullptr;
    QLabel* lblOverlay_ = nullptr;
    QSlider* sldOverlay_ = nullptr;
};

} // namespace pellvane
