// The results screen's report actions: Save Report writes the same HTML the command line
// writes, Export PDF lays it out on pages, and both go where the (injected) save dialog says.

#include "ShellFixtures.h"

#include "shell/ReportExport.h"
#include "shell/frmMain.h"

#include "report/PdfPrint.h"
#include "shell/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace pellvane;

// Qt Test makes one instance of this class and runs its private slots in declaration order,
// calling init before each test function; each test function that needs a window builds its own
// AnalysedWindow, so no window state carries over between them.
class ReportExportTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test function: saveStartsInTheLastSaveFolderAndSaysWhereItWent stores a
    // folder in LastSaveFolder, and without this reset that folder would become the suggested path
    // in later tests, which expect the photo's own folder.
    void init();
    void defaultPathFollowsThePhoto();
    void savedReportAndPdfHoldTheRunOnScreen();
    void cancelledDialogWritesNothing();
    void pdfIsPrintedByTheBrowserElseByQt();
    void saveStartsInTheLastSaveFolderAndSaysWhereItWent();
    void failedSaveNamesTheFileAndTheReason();
    void caseFieldsReachTheReport();

  private:
    // Held for the lifetime of the test object, so it spans every test function and the settings
    // they save and read.
    testing::PrivateSettings settings_;
};

namespace {

// The photo's name holds spaces, so it also checks that the window argument and the suggested
// report path keep them.
QString Photo() {
    return QStringLiteral(PELLVANE_CORPUS_DIR "/camera/Canon PowerShot A610.jpg");
}

// Lower-case hex digest, the form searched for in the saved HTML and in the PDF's text; a file
// that cannot be opened gives an empty array.
QByteArray Sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// A window that has analysed the photo, with a save dialog that answers `answers` in turn and
// records what it was asked.
struct AnalysedWindow {
    // The path is wrapped in double quotes, so a name with spaces reaches the window as one
    // argument.
    frmMain window{"\"" + Photo() + "\""};
    // Consumed front first, one per save dialog; once empty, the chooser answers an empty string,
    // which the window takes as a cancelled dialog.
    QStringList answers;
    // Every request, cancelled ones included, in the order the window made them; tests index it by
    // that order.
    QList<SaveRequest> requests;
    // Text of each message the window presented; any entry left after analysis makes Analyse
    // report failure.
    QStringList messages;

    // The chooser and presenter are installed before show(), so no real dialog ever opens, and the
    // spy is created before show() so an AnalysisFinished emitted early is not missed.
    bool Analyse() {
        window.SetSaveChooser([this](QWidget&, const SaveRequest& request) {
            requests << request;
            // takeFirst pops the answer, so the second dialog of a test gets the second path.
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        window.SetMessagePresenter(
            [this](QWidget&, const UserMessage& message) { messages << message.text; });
        QSignalSpy finished(&window, &frmMain::AnalysisFinished);
        window.show();
        // Waits up to 120000 ms (two minutes) for the signal; success needs both the signal and no
        // message shown along the way.
        return finished.wait(120000) && messages.isEmpty();
    }
};

} // namespace

void ReportExportTest::init() {
    // No report saved yet: the save dialogs start in the photo's folder.
    SaveSetting("Validator", "LastSaveFolder", "");
}

// Only the last suffix is replaced: "a.b.jpg" becomes "a.b.pdf", and "IMG 0001.JPG" keeps its
// space. A folder as third argument puts that file name in it, but only while that folder exists;
// otherwise the photo's folder is used.
void ReportExportTest::defaultPathFollowsThePhoto() {
    QCOMPARE(DefaultReportPath("/photos/trip/IMG 0001.JPG", "html"),
             QStringLiteral("/photos/trip/IMG 0001.html"));
    QCOMPARE(DefaultReportPath("/photos/a.b.jpg", "pdf"), QStringLiteral("/photos/a.b.pdf"));
    QTemporaryDir cases;
    QCOMPARE(DefaultReportPath("/photos/a.b.jpg", "pdf", cases.path()), cases.filePath("a.b.pdf"));
    // A last folder that has gone since is passed over.
    QCOMPARE(DefaultReportPath("/photos/a.b.jpg", "pdf", cases.filePath("gone")),
             QStringLiteral("/photos/a.b.pdf"));
}

void ReportExportTest::savedReportAndPdfHoldTheRunOnScreen() {
    QTemporaryDir folder;
    AnalysedWindow run;
    // The first dialog (Save Report) gets report.html and the second (Export PDF) report.pdf.
    run.answers = {folder.filePath("report.html"), folder.filePath("report.pdf")};
    QVERIFY(run.Analyse());
    auto* save = run.window.findChild<QPushButton*>("cmdSaveReport");
    auto* pdf = run.window.findChild<QPushButton*>("cmdExportPdf");
    QVERIFY(save->isVisible() && pdf->isVisible());

    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(run.requests.size(), 1);
    // With LastSaveFolder cleared by init, the suggestion is the photo's own folder and name with
    // the html suffix.
    QCOMPARE(run.requests[0].suggestedPath,
             QStringLiteral(PELLVANE_CORPUS_DIR "/camera/Canon PowerShot A610.html"));
    QFile html(folder.filePath("report.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    QVERIFY(text.contains(QString::fromLatin1(Sha256Of(Photo()))));
    // The saved report carries the same rating class the window shows.
    QVERIFY(text.contains(QStringLiteral("data-class=\"%1\"").arg(run.window.RatingClass())));
    // Every row the window lists, the tests' and then the further checks', stands in the saved
    // report with its status, in the same order.
    QVERIFY(run.window.findChild<QTreeWidget*>("lvResults")->topLevelItemCount() > 0);
    // Each row becomes "caption|status" from columns 0 and 1, the test rows first and then the
    // further checks, the order the report must keep.
    QStringList shownRows, savedRows;
    for (const char* name : {"lvResults", "lvFurther"}) {
        auto* list = run.window.findChild<QTreeWidget*>(name);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shownRows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
    }
    // Captures the caption and the status text of each report row; the status cell may carry
    // further classes after "status".
    const QRegularExpression row(
        R"(<tr class="row"[^>]*><td class="caption">([^<]*)</td><td class="status[^"]*">([^<]*)</td>)");
    for (auto match = row.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        savedRows << found.captured(1) + "|" + found.captured(2);
    }
    // List equality checks the count, the text and the order at once.
    QCOMPARE(savedRows, shownRows);
    QVERIFY(!text.contains("No test applied to this file."));
    QVERIFY(text.contains("pellvane-validator"));
    QVERIFY2(text.contains("data:image/jpeg;base64,"), "the picture on screen is in the report");
    QVERIFY2(text.contains("class=\"channel\""), "the histogram the run judged is charted");
    QVERIFY2(text.contains("id=\"codec\""), "the codec still held the file");

    QTest::mouseClick(pdf, Qt::LeftButton);
    QFile document(folder.filePath("report.pdf"));
    QVERIFY(document.open(QIODevice::ReadOnly));
    // A PDF file starts with the five bytes %PDF-.
    QVERIFY(document.read(5) == "%PDF-");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // QSKIP ends the function here, so the HTML checks above have already run even without the
    // tool.
    if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed");
    QProcess reader;
    reader.start(pdftotext, {folder.filePath("report.pdf"), "-"});
    QVERIFY(reader.waitForFinished(60000));
    // pdftotext may wrap or space out the 64-character digest, so all whitespace is folded and the
    // spaces removed before searching.
    const QString pdfText = QString::fromUtf8(reader.readAllStandardOutput()).simplified().remove(' ');
    QVERIFY2(pdfText.contains(QString::fromLatin1(Sha256Of(Photo()))), "the PDF names the file's SHA-256");
    QVERIFY(run.messages.isEmpty());
}

// No answers are set, so both dialogs come back empty and count as cancelled.
void ReportExportTest::cancelledDialogWritesNothing() {
    QTemporaryDir folder;
    AnalysedWindow run;
    QVERIFY(run.Analyse());
    run.window.SaveReport();
    run.window.ExportPdf();
    // Both actions still ask for a path, one request each, and neither presents an error.
    QCOMPARE(run.requests.size(), 2);
    QVERIFY(QDir(folder.path()).isEmpty());
    QVERIFY(run.messages.isEmpty());
}

namespace {

// What pdfinfo says of a PDF's "Producer", "Pages", ...: "" when it is not installed.
QString PdfInfo(const QString& path, const QString& field) {
    // Returns an empty string when pdfinfo is missing or takes longer than 60000 ms.
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdfinfo.isEmpty()) return {};
    QProcess reader;
    reader.start(pdfinfo, {path});
    if (!reader.waitForFinished(60000)) return {};
    // The field name is placed into the pattern as given and matched per line thanks to
    // MultilineOption; a field that is absent gives an empty capture.
    const QRegularExpression line("^" + field + ":\\s*(.*)$", QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(reader.readAllStandardOutput())).captured(1).trimmed();
}

} // namespace

// The Qt fallback is checked first because it needs no browser; the browser part is skipped when
// none is found.
void ReportExportTest::pdfIsPrintedByTheBrowserElseByQt() {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) QSKIP("pdfinfo is not installed");
    QTemporaryDir folder;
    AnalysedWindow run;
    QVERIFY(run.Analyse());
    auto* pdf = run.window.findChild<QPushButton*>("cmdExportPdf");

    // Without a browser, Qt lays the HTML out itself.
    run.window.SetPdfPrinterFinder([] { return std::filesystem::path(); });
    run.answers = {folder.filePath("by-qt.pdf")};
    QTest::mouseClick(pdf, Qt::LeftButton);
    QVERIFY(PdfInfo(folder.filePath("by-qt.pdf"), "Producer").startsWith("Qt"));

    // Asks the real lookup; without a browser the rest of the function is skipped.
    if (report::FindPdfPrinter().empty()) QSKIP("no browser to print with is installed");
    // With the empty finder set, the window is expected to print through the installed browser,
    // whose PDF engine the Producer then names.
    run.window.SetPdfPrinterFinder({});
    run.answers = {folder.filePath("by-browser.pdf")};
    QTest::mouseClick(pdf, Qt::LeftButton);
    QVERIFY2(PdfInfo(folder.filePath("by-browser.pdf"), "Producer").contains("Skia"),
             "the installed browser printed the report's HTML");
    // toInt gives 0 for a missing or non-numeric field, which fails the check.
    QVERIFY(PdfInfo(folder.filePath("by-browser.pdf"), "Pages").toInt() >= 1);
    QVERIFY(run.messages.isEmpty());
}

void ReportExportTest::saveStartsInTheLastSaveFolderAndSaysWhereItWent() {
    QTemporaryDir folder;
    // The report goes into a subfolder, so the stored folder can be told apart from the temporary
    // folder itself.
    QDir(folder.path()).mkdir("cases");
    const QString saved = folder.filePath("cases/first.html");
    AnalysedWindow run;
    run.answers = {saved};
    QVERIFY(run.Analyse());
    auto* status = run.window.findChild<QLabel*>("lblStatus");
    // Nothing saved yet, so the status line starts empty.
    QVERIFY(status->text().isEmpty());

    run.window.SaveReport();
    QVERIFY(QFile::exists(saved));
    // The status line ends with the saved path in native separators; on failure its text is
    // printed.
    QVERIFY2(status->isVisible() && status->text().endsWith(QDir::toNativeSeparators(saved)),
             qPrintable(status->text()));
    // The folder of the saved file, not the file itself, is stored.
    QCOMPARE(GetSetting("Validator", "LastSaveFolder"), folder.filePath("cases"));

    // The next dialog, for either kind of report, opens where the last report went.
    run.window.ExportPdf();
    // requests[0] was the HTML save; the PDF suggestion joins the photo's base name to the stored
    // folder.
    QCOMPARE(run.requests[1].suggestedPath, folder.filePath("cases/Canon PowerShot A610.pdf"));
    // A new file on screen clears the line.
    run.window.AnalyzeFile(Photo());
    QVERIFY(status->text().isEmpty());
}

void ReportExportTest::failedSaveNamesTheFileAndTheReason() {
    QTemporaryDir folder;
    // The folder named in the path is never created, so both writes fail.
    const QString nowhere = folder.filePath("missing folder/report.html");
    AnalysedWindow run;
    run.answers = {nowhere, folder.filePath("missing folder/report.pdf")};
    QVERIFY(run.Analyse());
    const QString before = GetSetting("Validator", "LastSaveFolder");
    for (auto* button : {"cmdSaveReport", "cmdExportPdf"}) {
        // Cleared per button, so each click must present exactly one message of its own.
        run.messages.clear();
        QTest::mouseClick(run.window.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(run.messages.size(), 1);
        // The shared prefix "missing folder/report." matches both the html and the pdf path.
        QVERIFY2(
            run.messages[0].contains(QDir::toNativeSeparators(folder.filePath("missing folder/report."))),
            qPrintable(run.messages[0]));
        // The reason follows the sentence that names the file.
        const QStringList parts = run.messages[0].split("\n\n");
        // The message is two paragraphs split by a blank line: the sentence naming the file, then
        // a non-empty reason.
        QCOMPARE(parts.size(), 2);
        QVERIFY(!parts[1].trimmed().isEmpty());
        // A failed save leaves the status line empty.
        QVERIFY(run.window.findChild<QLabel*>("lblStatus")->text().isEmpty());
    }
    // A failed save leaves the stored last folder as it was.
    QCOMPARE(GetSetting("Validator", "LastSaveFolder"), before);
}

void ReportExportTest::caseFieldsReachTheReport() {
    QTemporaryDir folder;
    // Cleared so the next-session check sees only the examiner typed here.
    SaveSetting("Validator", "Examiner", "");
    report::CaseDetails rendered;
    {
        AnalysedWindow run;
        run.answers = {folder.filePath("case.html")};
        QVERIFY(run.Analyse());
        // The renderer is injected after analysis; it records the case details and hands the input
        // on to HtmlReport, so the file is still written.
        run.window.SetReportRenderer([&rendered](const report::HtmlReportInput& input) {
            rendered = input.caseDetails;
            return report::HtmlReport(input);
        });
        QTest::keyClicks(run.window.findChild<QLineEdit*>("txtCaseNumber"), "2026-0415");
        // The padded exhibit is expected back as "B-7": spaces around it are trimmed.
        QTest::keyClicks(run.window.findChild<QLineEdit*>("txtExhibit"), " B-7 ");
        QTest::keyClicks(run.window.findChild<QLineEdit*>("txtExaminer"), "A. Meier");
        QTest::mouseClick(run.window.findChild<QPushButton*>("cmdSaveReport"), Qt::LeftButton);
        QVERIFY(QFile::exists(folder.filePath("case.html")));
        // All three fields are compared at once through CaseDetails equality.
        QCOMPARE(rendered, (report::CaseDetails{"2026-0415", "B-7", "A. Meier"}));
    }
    // The examiner's name is there again in the next session; the case's own fields are not.
    AnalysedWindow next;
    // A fresh window reads the stored examiner back but starts with an empty case number.
    QVERIFY(next.Analyse());
    QCOMPARE(next.window.findChild<QLineEdit*>("txtExaminer")->text(), QStringLiteral("A. Meier"));
    QVERIFY(next.window.findChild<QLineEdit*>("txtCaseNumber")->text().isEmpty());
}

QTEST_MAIN(ReportExportTest)
#include "tst_ReportExport.moc"
