// The exemplar library in the window: adding the photo on screen (a processed one only once the
// user confirms), the library's window with its removal, a library that cannot be read, and the
// library every run is handed.

#include "ShellFixtures.h"

#include "analysis/AnalyzeFile.h"
#include "analysis/exemplars/ExemplarLibrary.h"
#include "shell/Settings.h"
#include "shell/dlgExemplarLibrary.h"
#include "shell/frmMain.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace pellvane;

namespace {

// A real corpus photo, so runs without a prepared report go through the full analysis and give the
// library a real camera to file it under.
const QString kPhoto = QStringLiteral(PELLVANE_CORPUS_DIR "/camera/Canon PowerShot A610.jpg");

// A hand-made report rated class 1 with its evidence marked taken and hashed. The low rating is
// what makes Learn ask the user before adding, and the question names the class.
AnalysisReport ProcessedReport() {
    AnalysisReport report;
    report.rows = {{"Histogram", "Window.Main.Results.Histogram", 1, "Fail", 0, {}}};
    report.ratingClass = 1;
    report.title = "Class 1";
    report.openResult = 0;
    report.picture.InitializeDIB(40, 30);
    report.evidence.taken = report.evidence.hashed = true;
    report.evidence.sha256 = std::string(64, 'c');
    return report;
}

// A window whose runs are real unless a report is prepared, recording what each run was handed
// and answering its questions and messages in code.
struct LibraryWindow {
    // Declared first, so the private settings are in place before the constructor saves the
    // library path and before the window reads it.
    testing::PrivateSettings settings;
    QTemporaryDir folder;
    // The initializer uses folder, so folder must stay declared above library.
    QString library = folder.filePath(QStringLiteral("exemplars.sqlite"));
    std::optional<AnalysisReport> prepared;
    std::vector<ExemplarSet> handed; // what each run's exemplarsOf gave for the file's camera
    QList<UserMessage> questions;
    QList<UserMessage> messages;
    bool answer = false;
    // Uses the prepared report when one is set and the real analysis otherwise. It records what
    // exemplarsOf answered only when the run was handed that callback, so handed stays empty while
    // no library is in use.
    frmMain window{QString(), [this](const std::string& path, std::unique_ptr<IExifCodec>& codec,
                                     const AnalysisSettings& given, IAnalysisObserver& observer) {
                       AnalysisReport report =
                           prepared ? *prepared : pellvane::AnalyzeFile(path, codec, given, observer);
                       if (given.exemplarsOf)
                           handed.push_back(
                               given.exemplarsOf(report.headerSignature.make, report.headerSignature.model));
                       return report;
                   }};

    LibraryWindow() {
        SaveSetting(QStringLiteral("Validator"), QStringLiteral("ExemplarLibrary"), library);
        window.SetMessagePresenter([this](QWidget&, const UserMessage& m) { messages << m; });
        window.SetQuestionAsker([this](QWidget&, const UserMessage& q) {
            questions << q;
            return answer;
        });
        window.show();
    }
    bool Run(const QString& path) {
        QSignalSpy finished(&window, &frmMain::AnalysisFinished);
        window.AnalyzeFile(path);
        // A run that finished inside AnalyzeFile has already emitted; otherwise this waits up to
        // 120 seconds for the real analysis.
        return finished.count() == 1 || finished.wait(120000);
    }
    void ClickLearn() { window.findChild<QPushButton*>("cmdLearn")->click(); }
    QString Status() const { return window.findChild<QLabel*>("lblStatus")->text(); }
    dlgExemplarLibrary* OpenLibraryWindow() {
        window.findChild<QToolButton*>("cmdLibrary")->click();
        return window.findChild<dlgExemplarLibrary*>();
    }
    // Opens the library afresh and read-only on each call. An error text from Open yields an empty
    // list, so a missing or unreadable library reads as holding nothing.
    std::vector<Exemplar> Stored() const {
        cExemplarLibrary opened;
        if (!opened.Open(library.toStdString(), LibraryAccess::Read).empty()) return {};
        return opened.List().value;
    }
};

} // namespace

class ExemplarLibraryTest : public QObject {
    Q_OBJECT

  private slots:
    void addsThePhotoOnScreenListsItAndRemovesIt();
    void aProcessedPhotoIsAddedOnlyOnceTheUserConfirms();
    void aLibraryThatCannotBeReadIsNamedAndLeftAsItIs();
};

void ExemplarLibraryTest::addsThePhotoOnScreenListsItAndRemovesIt() {
    LibraryWindow w;
    QVERIFY(w.Run(kPhoto));
    // A library not made yet is not used (no row on every photo), and analysing does not create it.
    QVERIFY(w.handed.empty());
    QVERIFY(!QFile::exists(w.library));
    QVERIFY(w.window.findChild<QPushButton*>("cmdLearn")->isVisible());

    w.ClickLearn();
    // The first Learn creates the library and stores the photo as exemplar 1.
    QCOMPARE(w.Status(), QStringLiteral("Added to the exemplar library as exemplar 1."));
    // Learning the same photo again adds no second exemplar.
    w.ClickLearn();
    QCOMPARE(w.Status(), QStringLiteral("Already in the exemplar library as exemplar 1."));
    // For this photo Learn neither asks for confirmation nor reports a problem.
    QVERIFY(w.questions.isEmpty() && w.messages.isEmpty());

    // The next run finds it among the exemplars of its camera.
    QVERIFY(w.Run(kPhoto));
    QCOMPARE(w.handed.size(), size_t(1));
    QCOMPARE(QString::fromStdString(w.handed.back().library), w.library);
    QCOMPARE(w.handed.back().ofModel.size(), size_t(1));
    QCOMPARE(w.handed.back().ofModel[0].fileName, std::string("Canon PowerShot A610.jpg"));

    dlgExemplarLibrary* dialog = w.OpenLibraryWindow();
    QVERIFY(dialog && dialog->isVisible());
    QTreeWidget* list = dialog->Exemplars();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("Canon PowerShot A610.jpg"));
    list->setCurrentItem(list->topLevelItem(0));
    // A refused confirmation leaves the exemplar stored.
    w.answer = false;
    dialog->findChild<QPushButton*>("cmdRemoveExemplar")->click();
    QCOMPARE(w.Stored().size(), size_t(1));
    w.answer = true;
    dialog->findChild<QPushButton*>("cmdRemoveExemplar")->click();
    QVERIFY(w.Stored().empty());
    QCOMPARE(list->topLevelItemCount(), 0);
    // The dialog's list and its state line follow the removal without being reopened.
    QCOMPARE(dialog->State(), QStringLiteral("The library holds no exemplars yet."));
}

void ExemplarLibraryTest::aProcessedPhotoIsAddedOnlyOnceTheUserConfirms() {
    LibraryWindow w;
    // With a prepared report the path need not exist; the stored file name is its last part.
    w.prepared = ProcessedReport();
    QVERIFY(w.Run(QStringLiteral("/photos/edited.jpg")));
    // The first Learn is answered with no, so the question is asked but nothing is stored.
    w.answer = false;
    w.ClickLearn();
    QCOMPARE(w.questions.size(), 1);
    QVERIFY(w.questions[0].text.contains(QStringLiteral("rated Class 1")));
    QVERIFY(w.Stored().empty());

    w.answer = true;
    w.ClickLearn();
    QCOMPARE(w.Stored().size(), size_t(1));
    QCOMPARE(w.Stored()[0].fileName, std::string("edited.jpg"));
    QCOMPARE(w.Status(), QStringLiteral("Added to the exemplar library as exemplar 1."));
    QVERIFY(w.messages.isEmpty());
}

void ExemplarLibraryTest::aLibraryThatCannotBeReadIsNamedAndLeftAsItIs() {
    LibraryWindow w;
    {
        // Text that is not a library is placed at the library's path before any run, so the run
        // finds a file there but cannot use it.
        QFile notes(w.library);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("notes, not a library\n");
    }
    QVERIFY(w.Run(kPhoto));
    // With a file present the run is handed a set even though it cannot be read, and its problem
    // names the reason.
    QVERIFY(!w.handed.empty());
    QVERIFY(QString::fromStdString(w.handed[0].problem).contains(QStringLiteral("not an exemplar library")));

    w.ClickLearn();
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(
        w.messages[0].text.startsWith(QStringLiteral("The photo was not added to the exemplar library:")));
    QVERIFY(w.messages[0].text.contains(QStringLiteral("not an exemplar library")));

    dlgExemplarLibrary* dialog = w.OpenLibraryWindow();
    QVERIFY(dialog->State().startsWith(QStringLiteral("The library cannot be read:")));
    QFile notes(w.library);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    // The file's bytes are unchanged, so neither the run, Learn nor the dialog rewrote it.
    QCOMPARE(notes.readAll(), QByteArray("notes, not a library\n"));
}

QTEST_MAIN(ExemplarLibraryTest)
#include "tst_ExemplarLibrary.moc"
