// The main window as a user meets it: the three screens, files from the command line and
// from drops, the close request during a run, the results list, the rating and messages,
// the language menu, the About window, and a real run on a corpus photo checked against
// the command line's report of the same file.

#include "ShellFixtures.h"

#include "analysis/Evidence.h"
#include "controls/ucCanvas.h"
#include "shell/CommandLine.h"
#include "shell/Dialogs.h"
#include "shell/ImageStrip.h"
#include "shell/Presentation.h"
#include "shell/Settings.h"
#include "shell/Version.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>

using namespace pellvane;
using namespace pellvane::testing;

namespace {

// Reports a 17-pixel scroll bar whatever the platform style draws, as the list layout's
// reference case assumes.
class SeventeenPixelScrollBars : public QProxyStyle {
  public:
    // Only the scroll bar extent is replaced; every other metric comes from the platform style.
    // The column widths expected for a 500-pixel list depend on this value.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return 17;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// With a status the finding is a StatusFinding carrying that status, without one it is a
// NoteFinding; both carry the tag, value and frame the evidence text is built from.
Finding SizeFinding(const char* tag, int64_t value, int64_t frame, std::optional<int16_t> status) {
    Finding finding =
        status ? StatusFinding("exif-external.size", *status) : NoteFinding("exif-external.size");
    finding.With("tag", tag).With("value", value).With("frame", frame);
    return finding;
}

// A report whose rows carry findings: a note, then the finding that decided the row.
AnalysisReport ReportWithEvidence() {
    // The first row fails with a note followed by a finding of status 1, which decides it. The
    // second row passes with a single deciding finding, so the evidence pane can be checked for
    // both the note and the deciding marks.
    AnalysisReport report;
    report.rows = {{"EXIF External Consistency",
                    "Window.Main.Results.ExifExtConsistency",
                    1,
                    "Fail",
                    0,
                    {SizeFinding("PixelXDimension", 800, 800, std::nullopt),
                     SizeFinding("PixelYDimension", 1200, 600, int16_t(1))}},
                   {"Histogram",
                    "Window.Main.Results.Histogram",
                    5,
                    "Pass",
                    3,
                    {SizeFinding("ImageWidth", 40, 40, int16_t(5))}}};
    report.ratingClass = 1;
    report.title = "Class 1";
    report.description = "Compelling evidence";
    report.messages.message = "Processed by: Editor";
    // The third message panel stays hidden for this report.
    report.messages.panels = {true, true, false};
    report.openResult = 0;
    report.picture.InitializeDIB(40, 30);
    return report;
}

// Three rows of levels 1, 3 and 5, with the messages derived from the class. Classes below 3 get
// the report link, the others the submit link; 1 and 2 show the alert icon, 3 the warning, 4 and 5
// the notice; the second panel is hidden only for class 5. For class 3 this gives the submit link
// and the warning icon.
AnalysisReport ReportOfClass(int16_t ratingClass) {
    AnalysisReport report;
    report.rows = {{"MakerNote Data", "Window.Main.Results.MakerNote", 1, "Fail", 0, {}},
                   {"EXIF Format", "Window.Main.Results.EXIF", 3, "Suspected", 2, {}},
                   {"Histogram", "Window.Main.Results.Histogram", 5, "Pass", 3, {}}};
    report.ratingClass = ratingClass;
    report.title = "Class " + std::to_string(ratingClass);
    report.description = "Description of class " + std::to_string(ratingClass);
    report.messages.message = "<b>Main message</b>";
    report.messages.linkCaption =
        ratingClass < 3 ? "Report Mistakes or Ask an Expert" : "Submit for Further Analysis";
    report.messages.link = ratingClass < 3 ? LinkType::Report : LinkType::Submit;
    report.messages.alertIcon = ratingClass <= 2;
    report.messages.warningIcon = ratingClass == 3;
    report.messages.noticeIcon = ratingClass >= 4;
    report.messages.panels = {true, ratingClass != 5, false};
    report.openResult = 0;
    report.picture.InitializeDIB(40, 30);
    return report;
}

// Stands in for the analysis run: records the paths it is given, lets a test act while the
// run is busy, and answers a prepared report.
struct FakeRun {
    // Every path the window passed to a run, in order, so tests can prove that a second run did or
    // did not start.
    QStringList paths;
    // Runs while the analysis is still busy, after the progress report, so it sees the window in
    // its busy state.
    std::function<void(frmMain&, IAnalysisObserver&)> during;
    AnalysisReport report = ReportOfClass(5);
    frmMain* window = nullptr;

    // The lambda captures this, so the FakeRun must outlive the window; Window declares it first
    // for that reason.
    frmMain::Analyzer Analyzer() {
        return [this](const std::string& path, std::unique_ptr<IExifCodec>&, const AnalysisSettings&,
                      IAnalysisObserver& observer) {
            paths << QString::fromStdString(path);
            // Reports some progress before anything else, so the working screen has a value to
            // show.
            observer.Progress(20);
            // window is set by Window before the window is shown, so a run started from the
            // command line finds it set.
            if (during) during(*window, observer);
            AnalysisReport copy = report;
            copy.picture = report.picture;
            return copy;
        };
    }
};

// Stands in for the user at the window's dialogs: answers the open dialog from a list of
// prepared answers (cancel when none is left) and closes every message at once, recording
// what each was asked to show.
struct FakeUser {
    // Answers for the open dialog, taken oldest first; an empty list makes the chooser answer an
    // empty string, which the window treats as cancel.
    QStringList answers;
    QList<FileRequest> requests;
    QList<UserMessage> messages;

    void Install(frmMain& window) {
        window.SetFileChooser([this](QWidget&, const FileRequest& request) {
            requests << request;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        // Messages are recorded and return at once, so no test waits for a box to be closed.
        window.SetMessagePresenter([this](QWidget&, const UserMessage& message) { messages << message; });
    }
    QStringList MessageTexts() const {
        QStringList texts;
        for (const UserMessage& message : messages)
            texts << message.text;
        return texts;
    }
};

// run and user are declared before window, so the window, whose analyzer and dialogs point into
// them, is destroyed first.
struct Window {
    FakeRun run;
    FakeUser user;
    std::unique_ptr<frmMain> window;

    // The analyzer and dialog hooks are in place, and run.window is set, before show.
    explicit Window(const QString& commandLine = {}) {
        window = std::make_unique<frmMain>(commandLine, run.Analyzer());
        user.Install(*window);
        run.window = window.get();
        window->show();
    }
    template <typename T> T* Child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    bool RunAndWait(const QString& path) {
        QSignalSpy finished(window.get(), &frmMain::AnalysisFinished);
        window->AnalyzeFile(path);
        // Checked without waiting: the fake run returns inside AnalyzeFile, so the signal has
        // already been emitted once when the call returns.
        return finished.count() == 1;
    }
};

// Each path becomes a local-file URL, the form a drop from a file manager carries.
std::unique_ptr<QMimeData> FileDrop(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Drags files onto a point of the window through its native window, so that the drop finds
// its target as a real one would: the widget under the point or the nearest parent that
// accepts drops.
void DropFiles(frmMain& window, QWidget& onto, const QStringList& paths) {
    // The centre of the target widget, mapped into the window's coordinates, since the events go
    // to the window as a whole.
    const QPointF point = onto.mapTo(&window, onto.rect().center());
    const std::unique_ptr<QMimeData> data = FileDrop(paths);
    // The enter event goes first, so the window settles on its drop target before the drop
    // arrives.
    QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &enter);
    QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &drop);
}

// True once no timer of the window itself is waiting to fire.
bool NoTimerPending(const frmMain& window) {
    // Looks only at the window's own timers; timers owned by child widgets do not count.
    for (const QTimer* timer : window.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isActive()) return false;
    return true;
}

// Renders the icon at a square size so that it can be compared pixel for pixel with an image from
// the strip.
QImage ImageOf(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();

    void loadShowsTheStartScreenAndRecordsTheProgram();
    void commandLineStartsOneRun_data();
    void commandLineStartsOneRun();
    void closeIsRefusedWhileBusy();
    void droppedFilesOpenTheFirstOnly();
    void dropWhileBusyIsIgnored();
    void restartShowsTheOpenButtonAgain();
    void openButtonAnalysesTheChosenFileAndCancelDoesNothing();
    void realDialogsAskForOneFileAndShowPlainText();
    void listColumnsShareTheWidthAndHideTheSortKeys();
    void rowsCarryStatusIconsAndSortKeys();
    void classesShowTheirColourPictureAndLink_data();
    void classesShowTheirColourPictureAndLink();
    void messagePanelsFollowTheReport();
    void refusedFileReturnsToTheStartScreen();
    void runThatThrowsEndsWithAMessageAndLeavesTheWindowUsable();
    void watchdogEndsAPauseThatRunsOn();
    void languageMenuShowsTranslationsAndSavesTheChoice();
    void aboutWindowShowsVersionAndTranslatorCredit();
    void fullRunMatchesTheCommandLineReport();

    void selectingARowShowsItsEvidence();
    void keyboardReachesTheOpenButtonAndTheList();
    void copyPutsTheReportOnTheClipboard();
    void twoCommandLineArgumentsOpenTheFirst();
    void headerNamesTheFileBeingJudged();
    void openDialogStartsInTheLastFolder();
    void answeredOpenDialogTakesItsCompletionPopupAlong();
    void previewZoomsAndFits();
    void workingLabelIsShownWhole_data();
    void workingLabelIsShownWhole();
    void windowFitsAScreenOfHalfTheSize();
    void pictureTooLargeIsNamedInTheRefusal();
    void aboutWindowMakesRoomForATranslatedCredit();
    void fileSummaryNamesSizeAndCamera();
    void fileChangedWhileExaminedIsNamed();
    void furtherChecksShowTheirRowsEvidenceAndPictures();

  private:
    std::unique_ptr<PrivateSettings> settings_;
    std::unique_ptr<ProgramFolder> program_;
};

void MainWindowTest::initTestCase() {
    // Set once for the whole suite, before any window is built, so that every list is laid out
    // with the same scroll bar width.
    QApplication::setStyle(new SeventeenPixelScrollBars); // the application takes ownership
    settings_ = std::make_unique<PrivateSettings>();
    InstallTranslationLookup();
}

void MainWindowTest::init() {
    // Every test starts English, with an empty language folder and no chosen language.
    program_ = std::make_unique<ProgramFolder>();
    SaveSetting("Validator", "LocaleID", "1033");
    // Emptied so that the open dialog starts with no folder unless the test chooses one.
    SaveSetting("Validator", "LastFolder", "");
}

void MainWindowTest::loadShowsTheStartScreenAndRecordsTheProgram() {
    // A stale value, so the test sees the window replace it with the current revision.
    SaveSetting("AppInfo", "ValidatorVersion", "stale");
    QTemporaryDir temp;
    // TEMP is redirected only while the window is built, which is when it writes the icon. isNull
    // tells an unset variable from an empty one, so the environment is restored exactly as it was.
    const QByteArray savedTemp = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toLocal8Bit());
    Window w;
    if (savedTemp.isNull()) {
        qunsetenv("TEMP");
    } else {
        qputenv("TEMP", savedTemp);
    }
    // The small icon the maker's other programs show lies in the temporary folder.
    const QImage smallIcon(temp.filePath("pelvncheck.ico"), "ICO");
    QCOMPARE(smallIcon.size(), QSize(16, 16));

    QVERIFY(w.Child<QToolButton>("tbStart")->isVisible());
    for (const char* hidden : {"picBox", "cmdBack", "cmdClose", "lblWorking", "pbWorking"})
        QVERIFY2(!w.Child<QWidget>(hidden)->isVisible(), hidden);
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Pellvane Photo Validator"));
    QCOMPARE(w.Child<QLabel>("lblVer")->text(),
             QString::fromStdString(VersionLabel(kVersionMajor, kVersionMinor)));
    // The stored version is the revision in its padded form, not the major and minor of the label.
    QCOMPARE(GetSetting("AppInfo", "ValidatorVersion"),
             QString::fromStdString(PaddedRevision(kVersionRevision)));
    QCOMPARE(GetSetting("AppInfo", "Validator"), QCoreApplication::applicationFilePath());
}

void MainWindowTest::commandLineStartsOneRun_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("analysed");
    // No command line: no run starts, and the start screen stays.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("single quotes") << "'/photos/a b.jpg'" << QStringList{"/photos/a b.jpg"};
    // Two quoted paths: only the first is analysed.
    QTest::newRow("two quoted paths")
        << "\"/photos/a.jpg\" \"/photos/b.jpg\"" << QStringList{"/photos/a.jpg"};
    // A quote that is never closed gives no path at all.
    QTest::newRow("unclosed quote") << "\"/photos/a.jpg" << QStringList{};
}

void MainWindowTest::commandLineStartsOneRun() {
    QFETCH(QString, commandLine);
    QFETCH(QStringList, analysed);
    Window w(commandLine);
    // The run pauses and processes events for longer than the timer's interval; the timer
    // must still fire only once.
    w.run.during = [](frmMain&, IAnalysisObserver& observer) { observer.Pause(200); };
    // Waits only when a run is expected; for the other rows the checks below prove that none
    // started.
    if (!analysed.isEmpty()) QTRY_COMPARE_WITH_TIMEOUT(w.run.paths, analysed, 10000);
    // Once the run is over and no timer of the window is left running, nothing can start a
    // second run.
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->IsBusy() && NoTimerPending(*w.window), 10000);
    // One more round of events, so anything already posted has its chance to start a run before
    // the final comparison.
    QCoreApplication::processEvents();
    QCOMPARE(w.run.paths, analysed);
    // The results screen shows exactly when a file was analysed.
    QCOMPARE(w.Child<QWidget>("picBox")->isVisible(), !analysed.isEmpty());
}

void MainWindowTest::closeIsRefusedWhileBusy() {
    Window w;
    // Starts true, so the check below fails unless close() was really called during the run and
    // refused.
    bool closedDuringRun = true;
    w.run.during = [&](frmMain& window, IAnalysisObserver&) {
        QVERIFY(window.IsBusy());
        closedDuringRun = window.close();
    };
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    QVERIFY(!closedDuringRun);
    QVERIFY(w.window->isVisible());
    QVERIFY(!w.window->IsBusy());
    // Once the run is over, the same close request is accepted.
    QVERIFY(w.window->close());
    QVERIFY(!w.window->isVisible());
    // Closing without a new choice leaves the language setting as init saved it.
    QCOMPARE(GetSetting("Validator", "LocaleID"), QStringLiteral("1033"));
}

void MainWindowTest::droppedFilesOpenTheFirstOnly() {
    Window w;
    QSignalSpy finished(w.window.get(), &frmMain::AnalysisFinished);
    // Three files dropped on the open button; only the first is analysed.
    DropFiles(*w.window, *w.Child<QWidget>("tbStart"), {"/photos/1.jpg", "/photos/2.jpg", "/photos/3.jpg"});
    QVERIFY(finished.wait(5000));
    QCOMPARE(w.run.paths, QStringList{"/photos/1.jpg"});

    // On the results screen a drop on the list starts the next run directly.
    DropFiles(*w.window, *w.Child<QWidget>("lvResults"), {"/photos/4.jpg"});
    QVERIFY(finished.wait(5000));
    QCOMPARE(w.run.paths, (QStringList{"/photos/1.jpg", "/photos/4.jpg"}));

    // A drag that carries no files starts nothing.
    QMimeData text;
    text.setText("not a file");
    // A drop that carries only text and no URLs, sent straight to the window without an enter
    // event.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.window.get(), &drop);
    // A run the drop started would wait only for the events already posted.
    QCoreApplication::processEvents();
    QCOMPARE(w.run.paths.size(), 2);
}

void MainWindowTest::dropWhileBusyIsIgnored() {
    Window w;
    w.run.during = [](frmMain& window, IAnalysisObserver& observer) {
        // A drop sent straight to the busy window while the run is still going.
        const std::unique_ptr<QMimeData> data = FileDrop({"/photos/second.jpg"});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        // Events are processed during the run (a pause handles them) and after it.
        observer.Pause(0);
    };
    QVERIFY(w.RunAndWait("/photos/first.jpg"));
    // Cleared before the events are processed, so a run started late by the drop would not drop
    // again, and would still show in paths.
    w.run.during = nullptr;
    QCoreApplication::processEvents();
    QCOMPARE(w.run.paths, QStringList{"/photos/first.jpg"});
}

void MainWindowTest::restartShowsTheOpenButtonAgain() {
    Window w;
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    QVERIFY(w.Child<QWidget>("picBox")->isVisible());
    QVERIFY(w.Child<QWidget>("cmdBack")->isVisible());
    QVERIFY(!w.Child<QWidget>("tbStart")->isVisible());
    QVERIFY(!w.Child<QWidget>("pbWorking")->isVisible());

    // Restart returns to the same widget set the window shows after loading.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdBack"), Qt::LeftButton);
    QVERIFY(w.Child<QWidget>("tbStart")->isVisible());
    for (const char* hidden : {"picBox", "cmdBack", "cmdClose", "lblWorking", "pbWorking"})
        QVERIFY2(!w.Child<QWidget>(hidden)->isVisible(), hidden);
}

void MainWindowTest::openButtonAnalysesTheChosenFileAndCancelDoesNothing() {
    Window w;
    // No answer is prepared, so the chooser cancels and nothing runs.
    QTest::mouseClick(w.Child<QAbstractButton>("tbStart"), Qt::LeftButton); // cancelled
    QVERIFY(w.run.paths.isEmpty());
    QVERIFY(w.Child<QWidget>("tbStart")->isVisible());

    w.user.answers = {"/photos/chosen.jpg"};
    QTest::mouseClick(w.Child<QAbstractButton>("tbStart"), Qt::LeftButton);
    QCOMPARE(w.run.paths, QStringList{"/photos/chosen.jpg"});
    QVERIFY(w.Child<QWidget>("picBox")->isVisible());

    // Both dialogs, the cancelled and the answered one, asked with the same title and filters.
    QCOMPARE(w.user.requests.size(), 2);
    for (const FileRequest& request : w.user.requests) {
        QCOMPARE(request.title, QStringLiteral("Open"));
        QCOMPARE(request.nameFilters,
                 (QStringList{"JPEG Images (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])", "All Formats (*.*) (*)"}));
    }
}

void MainWindowTest::realDialogsAskForOneFileAndShowPlainText() {
    QWidget parent;
    // Only the title and filters are given, so the dialog gets no starting folder.
    const FileRequest request{"Open", {"JPEG Images (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])", "All (*)"}};
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, request);
    QCOMPARE(dialog->parentWidget(), &parent);
    QCOMPARE(dialog->windowTitle(), request.title);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
    QCOMPARE(dialog->nameFilters(), request.nameFilters);
    QVERIFY(!dialog->isVisible());

    // Text that looks like markup must reach the box as plain text.
    const UserMessage message{QMessageBox::Critical, "ERROR", "<b>not markup</b>"};
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, message);
    QCOMPARE(box->parentWidget(), &parent);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->windowTitle(), QStringLiteral("ERROR"));
    QCOMPARE(box->text(), message.text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

void MainWindowTest::listColumnsShareTheWidthAndHideTheSortKeys() {
    Window w;
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    auto* list = w.Child<QTreeWidget>("lvResults");
    // A fixed width, so the column widths below follow from 500 pixels and the 17-pixel scroll bar
    // of the test style.
    list->setFixedWidth(500);
    QTRY_COMPARE(list->width(), 500);
    QCOMPARE(list->columnWidth(0), 326);
    QCOMPARE(list->columnWidth(1), 153);
    // Columns 2 and 3 hold the sort keys and stay hidden.
    QVERIFY(list->isColumnHidden(2));
    QVERIFY(list->isColumnHidden(3));
    QCOMPARE(list->header()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Test Description"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Result"));
}

void MainWindowTest::rowsCarryStatusIconsAndSortKeys() {
    Window w;
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    auto* list = w.Child<QTreeWidget>("lvResults");
    QCOMPARE(list->topLevelItemCount(), 3);
    // The status strip holds four images; rows of levels 1, 3 and 5 show images 0, 2 and 3, so
    // level 5 does not use the image at its level minus one.
    const ImageStrip status(":/images/STATUS.svg", 4);
    const int iconIndex[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        const ResultRow& row = w.run.report.rows[size_t(i)];
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QCOMPARE(item->text(0), QString::fromStdString(row.caption));
        QCOMPARE(item->text(1), QString::fromStdString(row.word));
        // Column 2 holds the level as a number, column 3 the caption the list sorts by.
        QCOMPARE(item->text(2), QString::number(row.level));
        QCOMPARE(item->text(3), QString::fromStdString(row.caption));
        QCOMPARE(ImageOf(item->icon(0), 22), status.Pixmap(iconIndex[i], QSize(22, 22)).toImage());
    }
    // A second run empties the list before it fills it again. The parser-error row keeps
    // its English caption as its sort key.
    w.run.report.rows = {
        {"Unbekannte Datenstruktur", "Window.Main.Results.ParserError", 2, "Stark verd\u00E4chtig", 1, {}}};
    QVERIFY(w.RunAndWait("/photos/b.jpg"));
    // Only the new run's row remains.
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Unbekannte Datenstruktur"));
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("Unknown Data Structure"));
}

void MainWindowTest::classesShowTheirColourPictureAndLink_data() {
    QTest::addColumn<int>("ratingClass");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("linkType");
    // Classes 1 and 2 share one colour and the report link; 4 and 5 share another colour and the
    // submit link; class 3 has a colour of its own with the submit link.
    QTest::newRow("class 1") << 1 << QColor(180, 16, 16) << "report";
    QTest::newRow("class 2") << 2 << QColor(180, 16, 16) << "report";
    QTest::newRow("class 3") << 3 << QColor(225, 157, 15) << "submit";
    QTest::newRow("class 4") << 4 << QColor(47, 146, 29) << "submit";
    QTest::newRow("class 5") << 5 << QColor(47, 146, 29) << "submit";
}

void MainWindowTest::classesShowTheirColourPictureAndLink() {
    QFETCH(int, ratingClass);
    QFETCH(QColor, colour);
    QFETCH(QString, linkType);
    Window w;
    w.run.report = ReportOfClass(int16_t(ratingClass));
    QVERIFY(w.RunAndWait("/photos/a.jpg"));

    QCOMPARE(w.window->RatingClass(), ratingClass);
    QCOMPARE(w.Child<QLabel>("lblRating")->text(), QStringLiteral("Class %1").arg(ratingClass));
    QCOMPARE(w.Child<QLabel>("lblTips1")->text(), QStringLiteral("Description of class %1").arg(ratingClass));
    auto* bar = w.Child<QLabel>("lblColor");
    const QImage barImage = bar->grab().toImage();
    // Samples the centre pixel of the rendered bar, away from any border.
    QCOMPARE(barImage.pixelColor(barImage.width() / 2, barImage.height() / 2), colour);

    // Five rating images; class n uses image n minus one.
    const ImageStrip rating(":/images/RATING.svg", 5);
    QCOMPARE(ImageOf(w.Child<QToolButton>("tbRating")->icon(), 42),
             rating.Pixmap(ratingClass - 1, QSize(42, 42)).toImage());
    QVERIFY(w.window->TipsLinkUrl().endsWith("/report/?from=vldt&type=" + linkType));
    QVERIFY(w.Child<QLabel>("lnkTips")->text().contains(
        QString::fromStdString(w.run.report.messages.linkCaption)));
}

void MainWindowTest::messagePanelsFollowTheReport() {
    Window w;
    w.run.report = ReportOfClass(1);
    // All three panels shown, with both legacy texts set.
    w.run.report.messages.panels = {true, true, true};
    w.run.report.messages.legacyAlert = "Legacy data found, please upgrade your ";
    w.run.report.messages.legacyNotice = "editor to solve the problem: ";
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    // Class 1 sets only the alert icon, so of the icons only imgAlert0 shows.
    for (const char* shown : {"picAlert0", "picAlert1", "picAlert2", "imgAlert0"})
        QVERIFY2(w.Child<QWidget>(shown)->isVisible(), shown);
    for (const char* hidden : {"imgAlert2", "imgAlert4"})
        QVERIFY2(!w.Child<QWidget>(hidden)->isVisible(), hidden);
    // Text from the file reaches the message line as text, never as markup.
    QCOMPARE(w.Child<QLabel>("lblTips2")->text(), QStringLiteral("<b>Main message</b>"));
    QCOMPARE(w.Child<QLabel>("lblTips2")->textFormat(), Qt::PlainText);
    QCOMPARE(w.Child<QLabel>("lblTips3")->text(), QStringLiteral("Legacy data found, please upgrade your "));
    // The upgrade link shows along with the legacy text.
    QVERIFY(w.Child<QLabel>("lnkUpgrade")->isVisible());

    // Class 5 hides the second panel and sets the notice icon, so imgAlert4 replaces imgAlert0.
    w.run.report = ReportOfClass(5);
    QVERIFY(w.RunAndWait("/photos/b.jpg"));
    QVERIFY(w.Child<QWidget>("picAlert0")->isVisible());
    QVERIFY(!w.Child<QWidget>("picAlert1")->isVisible());
    QVERIFY(!w.Child<QWidget>("picAlert2")->isVisible());
    QVERIFY(w.Child<QWidget>("imgAlert4")->isVisible());
    QVERIFY(!w.Child<QWidget>("imgAlert0")->isVisible());
}

void MainWindowTest::refusedFileReturnsToTheStartScreen() {
    Window w;
    QVERIFY(w.RunAndWait("/photos/a.jpg")); // a result on screen first
    // A fresh, empty report marked refused, so no rows or picture are carried over from the first
    // run.
    w.run.report = AnalysisReport();
    w.run.report.refused = true;
    w.run.report.refusal = "Unsupported file format!";
    QVERIFY(w.RunAndWait("/photos/notes.txt"));
    QCOMPARE(w.user.MessageTexts(), QStringList{"Unsupported file format!"});
    QCOMPARE(w.user.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(w.user.messages[0].title, QStringLiteral("ERROR"));
    QVERIFY(w.Child<QWidget>("tbStart")->isVisible());
    QVERIFY(!w.Child<QWidget>("picBox")->isVisible());
    QVERIFY(!w.Child<QWidget>("pbWorking")->isVisible());
    // The earlier result's rows are gone too.
    QCOMPARE(w.Child<QTreeWidget>("lvResults")->topLevelItemCount(), 0);
    QVERIFY(!w.window->IsBusy());
}

void MainWindowTest::runThatThrowsEndsWithAMessageAndLeavesTheWindowUsable() {
    Window w;
    // The exception's text becomes the message shown to the user.
    w.run.during = [](frmMain&, IAnalysisObserver&) { throw std::runtime_error("out of memory"); };
    QVERIFY(w.RunAndWait("/photos/huge.jpg"));
    QCOMPARE(w.user.MessageTexts(), QStringList{"out of memory"});
    QVERIFY(!w.window->IsBusy());
    QVERIFY(w.Child<QWidget>("tbStart")->isVisible());
    // The window is no longer busy, so it accepts being closed.
    QVERIFY(w.window->close());
}

void MainWindowTest::watchdogEndsAPauseThatRunsOn() {
    // The pause asks for ten minutes; the watchdog ends it about three seconds after the
    // tests started. Were it broken, the suite's time limit would fail this test.
    Window w;
    w.run.during = [](frmMain&, IAnalysisObserver& observer) {
        // TestsStarting arms the watchdog that ends the pause which follows.
        observer.TestsStarting();
        observer.Pause(600000);
    };
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    QVERIFY(w.Child<QWidget>("picBox")->isVisible());
}

void MainWindowTest::languageMenuShowsTranslationsAndSavesTheChoice() {
    // A German translation written as an ANSI file, with four keys, selected through LocaleID 1031
    // before the window is built.
    program_->WriteTranslation(
        "1031",
        TranslationText("pellvane-validator.exe", 1031, "ANSI", "Deutsch",
                        "Window.Main.Caption=Fotopr\u00FCfer\r\nWindow.Main.Restart=&Neu beginnen\r\n"
                        "Window.Message.Notice.LanguageChanged=Neu starten\r\nWindow.Message.Notice=Hinweis"),
        FileEncoding::Ansi);
    SaveSetting("Validator", "LocaleID", "1031");
    Window w;
    // The title drops the product word, so the English one stands; other texts translate.
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Pellvane Photo Validator"));
    QCOMPARE(w.Child<QAbstractButton>("cmdBack")->text(), QStringLiteral("&Neu beginnen"));
    QCOMPARE(w.Child<QToolButton>("cmdLanguage")->text(), QStringLiteral("Deutsch"));
    // The checked item is the language the window started in.
    QCOMPARE(w.window->Languages().checkedIndex, int16_t(0));

    // Choosing the language already in use shows no message.
    w.window->ChooseLanguageItem(0);
    QVERIFY(w.user.messages.isEmpty());
    // Choosing the other item asks for a restart; after close the saved setting holds 1033, the
    // English setting init saves.
    w.window->ChooseLanguageItem(1);
    QCOMPARE(w.user.MessageTexts(), QStringList{"Please restart the program to apply language settings"});
    QCOMPARE(w.user.messages[0].icon, QMessageBox::Information);
    // The choice takes effect at the next start: the texts stay German until then.
    QCOMPARE(w.Child<QAbstractButton>("cmdBack")->text(), QStringLiteral("&Neu beginnen"));
    QVERIFY(w.window->close());
    QCOMPARE(GetSetting("Validator", "LocaleID"), QStringLiteral("1033"));
}

void MainWindowTest::aboutWindowShowsVersionAndTranslatorCredit() {
    program_->WriteTranslation(
        "1031",
        TranslationText("pellvane-validator.exe", 1031, "ANSI", "Deutsch",
                        "Window.About.Caption=\u00DCber Pellvane\r\n"
                        "Window.About.Version=Fassung\r\nWindow.About.Translation=\u00DCbersetzung",
                        "Team X"),
        FileEncoding::Ansi);
    SaveSetting("Validator", "LocaleID", "1031");
    // The About window reads the saved language when it is built.
    frmAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("\u00DCber Pellvane"));
    // The expected label comes from the same function with the translated word, so only the wiring
    // is tested here.
    const QString version =
        QString::fromStdString(AboutVersionLabel("Fassung", kVersionMajor, kVersionMinor, kVersionRevision));
    QCOMPARE(about.findChild<QLabel*>("lblVersion")->text(), version);
    QVERIFY(about.findChild<QLabel*>("lblCopyright")->text().endsWith(" (\u00DCbersetzung: Team X)"));
}

void MainWindowTest::fullRunMatchesTheCommandLineReport() {
    const QString photo = QStringLiteral(PELLVANE_CORPUS_DIR "/camera/Canon PowerShot A610.jpg");
    QVERIFY(QFile::exists(photo));

    // Only a command line is given, so the window uses its real analysis, started from the quoted
    // path.
    frmMain window("\"" + photo + "\"");
    FakeUser user; // a refusal would otherwise wait for someone to close its message
    user.Install(window);
    QSignalSpy finished(&window, &frmMain::AnalysisFinished);
    window.show();
    QVERIFY(finished.wait(120000));
    QVERIFY(user.messages.isEmpty());
    QVERIFY(window.findChild<QWidget*>("picBox")->isVisible());

    QVERIFY2(QFile::exists(PELLVANE_VALIDATE_EXE), "the command line is built with the tests");
    QProcess cli;
    // The command-line build is run on the same photo with JSON output; its trimmed standard
    // output is parsed as a single object.
    cli.start(QStringLiteral(PELLVANE_VALIDATE_EXE), {"--json", photo});
    QVERIFY(cli.waitForFinished(120000));
    const QJsonObject expected = QJsonDocument::fromJson(cli.readAllStandardOutput().trimmed()).object();
    QVERIFY(!expected.isEmpty());

    // The rating class, and then each row's caption, word and status in the same order, must match
    // the command line's report.
    QCOMPARE(int(window.RatingClass()), expected["class"].toInt());
    auto* list = window.findChild<QTreeWidget*>("lvResults");
    const QJsonArray rows = expected["rows"].toArray();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(list->topLevelItemCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        QCOMPARE(list->topLevelItem(i)->text(0), row["test"].toString());
        QCOMPARE(list->topLevelItem(i)->text(1), row["word"].toString());
        QCOMPARE(list->topLevelItem(i)->text(2), QString::number(row["status"].toInt()));
    }
    QVERIFY(!window.findChild<ucCanvas*>("ucPreview")->Picture().IsEmpty());
}

void MainWindowTest::selectingARowShowsItsEvidence() {
    Window w;
    w.run.report = ReportWithEvidence();
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    auto* list = w.Child<QTreeWidget>("lvResults");
    auto* details = w.Child<QPlainTextEdit>("txtEvidence");
    // The first row is the worst, so it is selected when the results show.
    const ResultRow& failed = w.run.report.rows[0];

    // The worst row shows its evidence at once: every finding, the deciding one marked.
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    const QStringList lines = details->toPlainText().split('\n');
    QCOMPARE(lines, (QStringList{"EXIF External Consistency: Fail",
                                 "\u2022 " + QString::fromStdString(EvidenceText(failed.findings[0])),
                                 "\u25B6 " + QString::fromStdString(EvidenceText(failed.findings[1]))}));
    // The deciding finding compares value 1200 against frame 600, so both numbers appear in its
    // line.
    QVERIFY(lines[2].contains("1200") && lines[2].contains("600"));
    // The tooltip gives the deciding finding (the last that sets a status), not the first.
    QCOMPARE(list->topLevelItem(0)->toolTip(0), QString::fromStdString(EvidenceText(failed.findings[1])));
    // Both columns carry the same tooltip.
    QCOMPARE(list->topLevelItem(0)->toolTip(1), list->topLevelItem(0)->toolTip(0));

    // Selecting the other row, with the mouse or the keyboard, shows its evidence instead.
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    // Clicks the centre of the second row's rectangle inside the list's viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(details->toPlainText().startsWith("Histogram: Pass\n\u25B6 "));
    QTest::keyClick(list, Qt::Key_Up);
    QVERIFY(details->toPlainText().startsWith("EXIF External Consistency: Fail\n"));

    // A run that ends in a refusal leaves no evidence of the file before on screen.
    w.run.report = AnalysisReport();
    w.run.report.refused = true;
    w.run.report.refusal = "Unsupported file format!";
    // A refused run empties the evidence pane.
    QVERIFY(w.RunAndWait("/photos/b.txt"));
    QVERIFY(details->toPlainText().isEmpty());
}

void MainWindowTest::keyboardReachesTheOpenButtonAndTheList() {
    Window w;
    // The window must be active before focus can be checked.
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto* open = w.Child<QToolButton>("tbStart");
    // The start screen gives the open button the focus, and its frame shows it.
    QVERIFY(open->hasFocus());
    // Captured while the button has the focus; after the focus moves the image must differ, which
    // shows the focus frame is drawn.
    const QImage focused = open->grab().toImage();
    w.Child<QWidget>("cmdLanguage")->setFocus();
    QVERIFY(!open->hasFocus());
    QVERIFY(open->grab().toImage() != focused);
    // Tab comes back to it, and Enter opens the dialog.
    open->setFocus(Qt::TabFocusReason);
    QCOMPARE(open->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    w.user.answers = {"/photos/chosen.jpg"};
    // Return on the focused button asks for a file, and the prepared answer starts a run.
    QTest::keyClick(open, Qt::Key_Return);
    QCOMPARE(w.user.requests.size(), 1);
    QCOMPARE(w.run.paths, QStringList{"/photos/chosen.jpg"});

    // On the results the list has the focus, and the arrow keys walk its rows.
    auto* list = w.Child<QTreeWidget>("lvResults");
    QVERIFY(list->hasFocus());
    QCOMPARE(list->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    // The worst row, row 0, starts selected, so Down moves to row 1.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem(), list->topLevelItem(1));

    // Restart gives the focus back to the open button; Enter there opens the dialog again.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdBack"), Qt::LeftButton);
    QVERIFY(open->hasFocus());
    QCOMPARE(QApplication::focusWidget(), open);
    // The keypad Enter opens the dialog as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(w.user.requests.size(), 2);
}

void MainWindowTest::copyPutsTheReportOnTheClipboard() {
    QTemporaryDir folder;
    const QString photo = folder.filePath("judged.jpg");
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 2048 bytes so the size reads 2.0 KB; the fake run never reads the content.
    file.write(QByteArray(2048, 'x'));
    file.close();

    Window w;
    w.run.report = ReportWithEvidence();
    w.run.report.messages.legacyAlert = "Legacy data found. ";
    w.run.report.messages.legacyNotice = "Please upgrade.";
    // Emptied first, so text left by an earlier test cannot pass the comparison.
    QApplication::clipboard()->clear();
    QVERIFY(w.RunAndWait(photo));
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QTest::keyClick(w.Child<QTreeWidget>("lvResults"), Qt::Key_C, Qt::ControlModifier);

    const ResultRow& failed = w.run.report.rows[0];
    // The summary line gives name, size and the 40 × 30 picture, with no camera since the report
    // has none. The rows follow with their findings indented four spaces, then the rating, the
    // description, the message and the two legacy texts joined on one line.
    const QString expected = "judged.jpg \u2014 2.0 KB \u2014 40 \u00D7 30\n"
                             "\n"
                             "EXIF External Consistency: Fail\n"
                             "    \u2022 " +
                             QString::fromStdString(EvidenceText(failed.findings[0])) +
                             "\n"
                             "    \u25B6 " +
                             QString::fromStdString(EvidenceText(failed.findings[1])) +
                             "\n"
                             "Histogram: Pass\n"
                             "    \u25B6 " +
                             QString::fromStdString(EvidenceText(w.run.report.rows[1].findings[0])) +
                             "\n"
                             "\n"
                             "TRUST RATING: Class 1\n"
                             "Compelling evidence\n"
                             "Processed by: Editor\n"
                             "Legacy data found. Please upgrade.\n";
    QCOMPARE(QApplication::clipboard()->text(), expected);

    // The Copy button does the same.
    QApplication::clipboard()->clear();
    QTest::mouseClick(w.Child<QAbstractButton>("cmdCopy"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    // On the start screen there is no report to copy.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdBack"), Qt::LeftButton);
    QVERIFY(!w.Child<QWidget>("cmdCopy")->isVisible());
    QApplication::clipboard()->clear();
    // Ctrl+C on the start screen puts nothing on the clipboard.
    QTest::keyClick(w.window.get(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().isEmpty());
}

void MainWindowTest::twoCommandLineArgumentsOpenTheFirst() {
    QTemporaryDir folder;
    QStringList paths;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        paths << file.fileName();
    }
    // The paths are encoded in the local 8-bit form, as a program's arguments arrive;
    // CommandLineOf turns them, with the program name, into the line the window parses.
    const QByteArray first = paths[0].toLocal8Bit();
    const QByteArray second = paths[1].toLocal8Bit();
    const char* const argv[] = {"pellvane-validator", first.constData(), second.constData()};
    Window w(QString::fromStdString(CommandLineOf(3, argv)));
    QTRY_COMPARE_WITH_TIMEOUT(w.run.paths, QStringList{paths[0]}, 10000);
    // Waits until no run is busy and no timer is left, so a second path could not start a run
    // later.
    QTRY_VERIFY_WITH_TIMEOUT(!w.window->IsBusy() && NoTimerPending(*w.window), 10000);
    QCOMPARE(w.run.paths, QStringList{paths[0]});
}

void MainWindowTest::headerNamesTheFileBeingJudged() {
    // A real run, so that the camera comes from the file itself.
    const QString photo = QStringLiteral(PELLVANE_SOURCE_DIR "/examples/sample.jpg");
    QVERIFY(QFile::exists(photo));
    frmMain window("\"" + photo + "\"");
    FakeUser user;
    user.Install(window);
    QSignalSpy finished(&window, &frmMain::AnalysisFinished);
    window.show();
    QVERIFY(finished.wait(120000));
    QVERIFY(user.messages.isEmpty());
    // The expected size text comes from ReadableSize on the file's actual size; the dimensions and
    // camera come from the file itself.
    const QString size = QString::fromStdString(ReadableSize(uint64_t(QFileInfo(photo).size())));
    QCOMPARE(window.findChild<QLabel*>("lblFile")->text(),
             "sample.jpg \u2014 " + size + " \u2014 800 \u00D7 600 \u2014 NIKON E950");
    QCOMPARE(window.windowTitle(), QStringLiteral("sample.jpg \u2014 Pellvane Photo Validator"));
    window.findChild<QAbstractButton*>("cmdBack")->click();
    // Restart drops the file name from the title.
    QCOMPARE(window.windowTitle(), QStringLiteral("Pellvane Photo Validator"));
}

void MainWindowTest::openDialogStartsInTheLastFolder() {
    {
        Window w;
        w.user.answers = {"/photos/trip/one.jpg"};
        QTest::mouseClick(w.Child<QAbstractButton>("tbStart"), Qt::LeftButton);
        QCOMPARE(w.user.requests[0].folder, QString()); // nothing chosen before
        QTest::mouseClick(w.Child<QAbstractButton>("cmdBack"), Qt::LeftButton);
        // The folder of the last chosen file is offered next; a cancelled dialog does not change
        // it.
        QTest::mouseClick(w.Child<QAbstractButton>("tbStart"), Qt::LeftButton); // cancelled
        QCOMPARE(w.user.requests[1].folder, QStringLiteral("/photos/trip"));
    }
    // The next start remembers it; a cancelled dialog changed nothing.
    Window w;
    QTest::mouseClick(w.Child<QAbstractButton>("tbStart"), Qt::LeftButton);
    QCOMPARE(w.user.requests[0].folder, QStringLiteral("/photos/trip"));

    // The real dialog opens in that folder.
    QTemporaryDir folder;
    QWidget parent;
    // The third field of the request is the starting folder.
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, {"Open", {"All (*)"}, folder.path()});
    QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
}

void MainWindowTest::answeredOpenDialogTakesItsCompletionPopupAlong() {
    QWidget parent;
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, {"Open", {"All (*)"}, {}});
    // The non-native dialog is used, which holds the completer the test looks for.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    QList<QCompleter*> completers = dialog->findChildren<QCompleter*>();
    QVERIFY(!completers.isEmpty());
    // The popup the name field shows while the user types.
    QWidget* popup = completers.front()->popup();
    popup->show();
    QVERIFY(popup->isVisible());
    // Closing through CloseOpenDialog hides the completion popup as well as the dialog.
    CloseOpenDialog(*dialog);
    QVERIFY(!popup->isVisible());
    QVERIFY(!dialog->isVisible());
}

void MainWindowTest::previewZoomsAndFits() {
    Window w;
    // A 1000 × 800 picture, larger than the preview, so fit mode shrinks it and zooming in
    // enlarges it.
    w.run.report.picture.InitializeDIB(1000, 800);
    // A pattern, so that a moved picture looks different.
    std::span<uint8_t> pixels = w.run.report.picture.BitsPointer();
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7) / 13);
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    auto* preview = w.Child<ucCanvas>("ucPreview");
    auto* zoom = w.Child<QLabel>("lblZoom");
    auto* fit = w.Child<QToolButton>("cmdFit");
    QVERIFY(preview->FitMode());
    QVERIFY(fit->isChecked());
    // Fit mode shows 100 × displayed width ÷ 1000, rounded: a picture drawn 450 pixels wide reads
    // 45%.
    QCOMPARE(zoom->text(), QStringLiteral("%1%").arg(qRound(100.0 * preview->PictureRect().width() / 1000)));

    // From fit, the first zoom in goes to actual size, zoom 1; the next doubles it.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdZoomIn"), Qt::LeftButton);
    QVERIFY(!preview->FitMode());
    QCOMPARE(preview->Zoom(), 1);
    QCOMPARE(zoom->text(), QStringLiteral("100%"));
    QTest::mouseClick(w.Child<QAbstractButton>("cmdZoomIn"), Qt::LeftButton);
    QCOMPARE(preview->Zoom(), 2);
    QVERIFY(!fit->isChecked());

    // Dragging pans the enlarged picture: the area under the cursor follows the mouse.
    const QImage before = preview->grab().toImage();
    const QPoint centre = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, {}, centre);
    QTest::mouseMove(preview, centre + QPoint(-40, -30));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, centre + QPoint(-40, -30));
    QVERIFY(preview->grab().toImage() != before);

    // Zooming out from 2 goes to 1, and from 1 back to fit, where zooming out is disabled.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdZoomOut"), Qt::LeftButton);
    QCOMPARE(preview->Zoom(), 1);
    QTest::mouseClick(w.Child<QAbstractButton>("cmdZoomOut"), Qt::LeftButton);
    QVERIFY(preview->FitMode());
    QVERIFY(!w.Child<QWidget>("cmdZoomOut")->isEnabled());

    // A double click switches to the actual size and back.
    QTest::mouseDClick(preview, Qt::LeftButton);
    QVERIFY(!preview->FitMode());
    QTest::mouseDClick(preview, Qt::LeftButton);
    QVERIFY(preview->FitMode());
    QTest::mouseClick(w.Child<QAbstractButton>("cmdZoomIn"), Qt::LeftButton);
    // The fit button also leaves a zoomed view for fit.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdFit"), Qt::LeftButton);
    QVERIFY(preview->FitMode());
    // The next file starts fitted.
    QTest::mouseClick(w.Child<QAbstractButton>("cmdZoomIn"), Qt::LeftButton);
    // A new file starts fitted even though the last view was zoomed.
    QVERIFY(w.RunAndWait("/photos/b.jpg"));
    QVERIFY(preview->FitMode());
}

void MainWindowTest::workingLabelIsShownWhole_data() {
    QTest::addColumn<QString>("text");
    // Texts of differing lengths and scripts, each of which the working label must show on one
    // line without clipping.
    QTest::newRow("English") << "Please wait while we analyze the file...";
    QTest::newRow("English test") << "Analyzing Software Data...";
    QTest::newRow("German") << "Bitte warten Sie, w\u00E4hrend die Datei analysiert wird...";
    QTest::newRow("German test") << "Analysiere Externe EXIF-Konsistenz...";
    QTest::newRow("Chinese") << "\u6B63\u5728\u5206\u6790\u6587\u4EF6\uFF0C\u8BF7\u7A0D\u5019...";
}

void MainWindowTest::workingLabelIsShownWhole() {
    QFETCH(QString, text);
    Window w;
    bool checked = false;
    w.run.during = [&](frmMain& window, IAnalysisObserver& observer) {
        observer.WorkingLabel(text.toStdString());
        // The layout is applied and the events processed so that the label has its final geometry
        // when measured inside the run.
        window.layout()->activate();
        QCoreApplication::processEvents();
        auto* label = window.findChild<QLabel*>("lblWorking");
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), text);
        // On one line, and as high as its text: nothing is cut at the top or the bottom.
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text),
                 qPrintable(QString::number(label->width())));
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(label->height() >= label->fontMetrics().height());
        checked = true;
    };
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    // Proves the checks inside the run were reached at all.
    QVERIFY(checked);
}

void MainWindowTest::windowFitsAScreenOfHalfTheSize() {
    // A 1400 x 1000 screen at scale factor 2 offers 700 x 500 to the window.
    Window w;
    // Even before any run, the window fits the screen's available area.
    const QSize available = w.window->screen()->availableGeometry().size();
    QVERIFY(w.window->width() <= available.width() && w.window->height() <= available.height());
    // Resized to 700 × 460; the minimum sizes must allow it, or the window system would enlarge
    // it.
    w.window->resize(700, 460);
    QVERIFY(w.window->minimumSizeHint().width() <= 700);
    QVERIFY(w.window->minimumSizeHint().height() <= 460);
    QVERIFY(w.window->minimumWidth() <= 700 && w.window->minimumHeight() <= 460);
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    w.window->layout()->activate();
    // The results screen must not grow the window beyond that size.
    QCOMPARE(w.window->size(), QSize(700, 460));
    // Restart and Close stay in reach; the results scroll above them.
    for (const char* name : {"cmdBack", "cmdClose", "cmdCopy"}) {
        auto* button = w.Child<QWidget>(name);
        QVERIFY2(button->isVisible(), name);
        // Each button's rectangle, mapped into the window, must lie fully inside it.
        const QRect place(button->mapTo(w.window.get(), QPoint(0, 0)), button->size());
        QVERIFY2(w.window->rect().contains(place), name);
    }
}

void MainWindowTest::pictureTooLargeIsNamedInTheRefusal() {
    Window w;
    w.run.report = AnalysisReport();
    w.run.report.refused = true;
    w.run.report.refusal = "Unsupported file format!";
    // A declared size whose pixel count exceeds kMaxPicturePixels, so the refusal names both the
    // dimensions and the limit.
    w.run.report.tooLarge = DeclaredSize{65535, 40000};
    QVERIFY(w.RunAndWait("/photos/huge.jpg"));
    QCOMPARE(w.user.messages.size(), 1);
    const QString text = w.user.messages[0].text;
    // The document's text stays first; the reason follows in the same box.
    QVERIFY(text.startsWith("Unsupported file format!\n\n"));
    QVERIFY(text.contains("too large"));
    QVERIFY(text.contains("65535 \u00D7 40000"));
    QVERIFY(text.contains(QString::number(kMaxPicturePixels)));

    // Other refusals keep their text alone.
    w.run.report.tooLarge.reset();
    QVERIFY(w.RunAndWait("/photos/broken.jpg"));
    QCOMPARE(w.user.messages[1].text, QStringLiteral("Unsupported file format!"));
}

void MainWindowTest::aboutWindowMakesRoomForATranslatedCredit() {
    // A long credit, so the About window needs more height than a short one would.
    program_->WriteTranslation("1031",
                               TranslationText("pellvane-validator.exe", 1031, "ANSI", "Deutsch",
                                               "Window.About.Translation=\u00DCbersetzung",
                                               "Pellvane-\u00DCbersetzungsteam und viele Helfer"),
                               FileEncoding::Ansi);
    SaveSetting("Validator", "LocaleID", "1031");
    frmAbout about;
    // The window system may not shrink it below the height its texts need at its width.
    QVERIFY(about.minimumHeight() >= about.layout()->totalHeightForWidth(about.width()));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* version = about.findChild<QLabel*>("lblVersion");
    auto* credit = about.findChild<QLabel*>("lblCopyright");
    auto* disclaimer = about.findChild<QLabel*>("lblDisclaimer");
    QVERIFY(credit->text().contains("viele Helfer"));
    // Each label gets the height its wrapped text needs, and none overlaps the next.
    for (const QLabel* label : {version, credit, disclaimer})
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->objectName()));
    // Each label starts at or below the bottom of the one before it.
    QVERIFY(credit->geometry().top() >= version->geometry().bottom());
    QVERIFY(disclaimer->mapTo(&about, QPoint(0, 0)).y() >=
            credit->mapTo(&about, QPoint(0, credit->height())).y());
}

void MainWindowTest::fileSummaryNamesSizeAndCamera() {
    // The cases expect the model alone where it already starts with the make's first word, make
    // and model joined by a space otherwise, and whichever is present when one is empty.
    const struct {
        std::string make, model, camera;
    } cameras[] = {
        {"NIKON", "E950", "NIKON E950"},
        {"Canon", "Canon PowerShot A610", "Canon PowerShot A610"},
        {"NIKON CORPORATION", "NIKON D70", "NIKON D70"},
        {"OLYMPUS IMAGING CORP.", "E-M5", "OLYMPUS IMAGING CORP. E-M5"},
        {"", "iPhone 12", "iPhone 12"},
        {"Apple", "", "Apple"},
        {"", "", ""},
    };
    for (const auto& c : cameras)
        QCOMPARE(QString::fromStdString(CameraName(c.make, c.model)), QString::fromStdString(c.camera));

    // Sizes are given in 1024-based units with one decimal: 1023 stays in bytes, 164147 ÷ 1024 ≈
    // 160.3 KB, and 5 × 1048576 + 104858 bytes gives 5.1 MB.
    const std::pair<uint64_t, const char*> sizes[] = {{0, "0 B"},
                                                      {1023, "1023 B"},
                                                      {1024, "1.0 KB"},
                                                      {164147, "160.3 KB"},
                                                      {5 * 1024 * 1024 + 104858, "5.1 MB"}};
    for (const auto& [bytes, text] : sizes)
        QCOMPARE(QString::fromStdString(ReadableSize(bytes)), QString::fromLatin1(text));

    // Only what is known is named.
    QCOMPARE(QString::fromStdString(FileSummaryLine({"a.jpg", 2048, 0, 0, ""})),
             QStringLiteral("a.jpg \u2014 2.0 KB"));
    QCOMPARE(QString::fromStdString(FileSummaryLine({"a.jpg", 10, 3, 2, "Foo Bar"})),
             QStringLiteral("a.jpg \u2014 10 B \u2014 3 \u00D7 2 \u2014 Foo Bar"));
}

// A file that changed while it was examined is named in a message once its results show; a file
// left alone gives none.
void MainWindowTest::fileChangedWhileExaminedIsNamed() {
    Window w;
    w.run.report = ReportOfClass(4);
    Finding changed = NoteFinding("evidence.changed-during-analysis");
    // The names of the changed properties appear in parentheses in the warning.
    changed.With("changed", "size, modified")
        .With("sizeBefore", 100)
        .With("sizeAfter", 9)
        .With("bytesExamined", 100);
    w.run.report.evidence.findings = {changed};
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    QCOMPARE(w.user.messages.size(), 1);
    // A warning, shown only once the results are on screen.
    QCOMPARE(w.user.messages.front().icon, QMessageBox::Warning);
    QVERIFY2(w.user.messages.front().text.contains("changed while it was examined (size, modified)"),
             qPrintable(w.user.messages.front().text));
    QVERIFY(w.Child<QWidget>("picBox")->isVisible());

    w.user.messages.clear();
    // Without the finding a run shows no message.
    w.run.report.evidence.findings.clear();
    QVERIFY(w.RunAndWait("/photos/b.jpg"));
    QVERIFY(w.user.messages.isEmpty());
}

void MainWindowTest::furtherChecksShowTheirRowsEvidenceAndPictures() {
    // A camera original mirrored losslessly with every tag kept: the tests still rate it as the
    // original, the further checks see it against the thumbnail.
    QTemporaryDir folder;
    const QString photo = folder.filePath("mirrored.jpg");
    // The external jpegtran tool mirrors the camera original, keeping every marker, so the
    // embedded thumbnail still shows the unmirrored picture.
    QProcess jpegtran;
    jpegtran.start("jpegtran", {"-copy", "all", "-flip", "horizontal", "-outfile", photo,
                                PELLVANE_CORPUS_DIR "/camera/Canon PowerShot A610.jpg"});
    QVERIFY(jpegtran.waitForFinished(60000) && QFile::exists(photo));

    frmMain window("\"" + photo + "\"");
    FakeUser user;
    user.Install(window);
    QSignalSpy finished(&window, &frmMain::AnalysisFinished);
    window.show();
    QVERIFY(finished.wait(120000));
    // The tests still rate the copy class 5; only the further checks see the contradiction.
    QCOMPARE(int(window.RatingClass()), 5);

    auto* further = window.findChild<QTreeWidget*>("lvFurther");
    QVERIFY(further->isVisible());
    QVERIFY(further->topLevelItemCount() >= 1);
    QCOMPARE(further->topLevelItem(0)->text(0), QStringLiteral("Embedded Images against the Picture"));
    QCOMPARE(further->topLevelItem(0)->text(1), QStringLiteral("Highly Suspected"));
    QVERIFY(
        window.findChild<QLabel*>("lblFurtherSummary")
            ->text()
            .startsWith("The further checks contradict class 5: The thumbnail (160 x 120) shows the picture "
                        "mirrored left to right"));
    auto* pictures = window.findChild<QLabel*>("picFurther");
    QVERIFY(pictures->isVisible());
    // The pictures label shows an image more than three times as wide as it is high.
    QVERIFY(pictures->pixmap().width() > 3 * pictures->pixmap().height());

    // Worse than every test's row, the further row is selected at once; its evidence shows where
    // the tests' rows show theirs.
    auto* details = window.findChild<QPlainTextEdit*>("txtEvidence");
    // Its row is worse than every test row, so it is selected when the results show.
    QCOMPARE(further->currentItem(), further->topLevelItem(0));
    QTest::mouseClick(further->viewport(), Qt::LeftButton, {},
                      further->visualItemRect(further->topLevelItem(0)).center());
    QVERIFY(details->toPlainText().startsWith(
        "Embedded Images against the Picture: Highly Suspected\n\u25B6 The thumbnail (160 x 120) shows"));
    auto* list = window.findChild<QTreeWidget*>("lvResults");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    // Selecting a test row shows that row's evidence and clears the further list's selection, so
    // only one list's row is current at a time.
    QVERIFY(!details->toPlainText().startsWith("Embedded Images against the Picture"));
    QCOMPARE(further->currentItem(), nullptr);

    // The clipboard takes them along, under the rating.
    window.findChild<QPushButton*>("cmdCopy")->click();
    const QString copied = QApplication::clipboard()->text();
    // On the clipboard the further checks come after the rating line.
    QVERIFY(copied.indexOf("TRUST RATING: Class 5") < copied.indexOf("Further checks\n"));
    QVERIFY(copied.contains("Embedded Images against the Picture: Highly Suspected\n"));
    QVERIFY(copied.contains("The further checks contradict class 5:"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
