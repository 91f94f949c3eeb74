// The window on pictures over their decoding budget, as a user opens them: the main picture is
// refused with the limit it exceeded and no preview, embedded images over the budget appear in
// the evidence and the saved report as not decoded, with the limit and its figures, and TEMP is
// left empty.

#include "ShellFixtures.h"

#include "controls/ucCanvas.h"
#include "shell/Dialogs.h"
#include "shell/frmMain.h"
#include "support/HostileFiles.h"
#include "support/JpegBuilder.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace pellvane;

class DecodeBudgetTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void mainPictureOverItsBudgetIsRefusedWithTheLimit_data();
    void mainPictureOverItsBudgetIsRefusedWithTheLimit();
    void savedReportShowsEmbeddedImagesOverTheBudgetAsNotDecoded();

  private:
    testing::PrivateSettings settings_;
    QTemporaryDir temp_;
    QTemporaryDir files_;
};

namespace {

QString Write(const QTemporaryDir& folder, const QString& name, const ByteArray& bytes) {
    return QString::fromStdString(test::WriteFile(folder.filePath(name).toStdString(), bytes));
}

// What the run left in TEMP: everything but the icon the window places there on purpose.
QStringList LeftInTemp(const QTemporaryDir& temp) {
    QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("pelvncheck.ico"));
    return left;
}

// A window that has run on the photo, with a save dialog that answers `saveAs`.
struct RunWindow {
    explicit RunWindow(const QString& photo) : window("\"" + photo + "\"") {}

    bool Run() {
        window.SetMessagePresenter(
            [this](QWidget&, const UserMessage& message) { messages << message.text; });
        window.SetSaveChooser([this](QWidget&, const SaveRequest&) { return saveAs; });
        QSignalSpy finished(&window, &frmMain::AnalysisFinished);
        window.show();
        return finished.wait(120000);
    }

    frmMain window;
    QStringList messages;
    QString saveAs;
};

} // namespace

void DecodeBudgetTest::initTestCase() {
    QVERIFY(temp_.isValid() && files_.isValid());
    qputenv("TEMP", temp_.path().toUtf8());
}

void DecodeBudgetTest::mainPictureOverItsBudgetIsRefusedWithTheLimit_data() {
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("reason");
    QTest::newRow("240 megapixels declared")
        << Write(files_, "huge.jpg", test::DeclaredHugeJpeg(16000, 15000))
        << "the picture declares 240000000 pixels";
    QTest::newRow("500 scans") << Write(files_, "scans.jpg", test::ManyScanJpeg(1024, 1024, 500, true))
                               << "its scans pass over more than";
}

void DecodeBudgetTest::mainPictureOverItsBudgetIsRefusedWithTheLimit() {
    QFETCH(QString, photo);
    QFETCH(QString, reason);
    {
        RunWindow run(photo);
        QVERIFY(run.Run());
        QCOMPARE(run.messages.size(), 1);
        QVERIFY2(run.messages[0].startsWith("Unsupported file format!"), qPrintable(run.messages[0]));
        QVERIFY2(run.messages[0].contains("not decoded: over budget: " + reason),
                 qPrintable(run.messages[0]));
        QVERIFY(run.window.findChild<ucCanvas*>("ucPreview")->Picture().IsEmpty());
    }
    QVERIFY2(LeftInTemp(temp_).isEmpty(), qPrintable(LeftInTemp(temp_).join(", ")));
}

void DecodeBudgetTest::savedReportShowsEmbeddedImagesOverTheBudgetAsNotDecoded() {
    const QString photo =
        Write(files_, "mpf.jpg", test::MpfAmplificationFile(100, test::ManyScanJpeg(2048, 2048, 500, true)));
    QTemporaryDir out;
    {
        RunWindow run(photo);
        run.saveAs = out.filePath("report.html");
        QVERIFY(run.Run());
        QVERIFY(run.messages.isEmpty());
        // The embedded-images row, selected, tells which limit stopped each image it counts as
        // not decodable.
        const QString cut = "MPF image 1 was not decoded: over budget: 4456448 coefficient block passes "
                            "against a limit of 4339824.";
        auto* list = run.window.findChild<QTreeWidget*>("lvResults");
        const QList<QTreeWidgetItem*> rows = list->findItems("Embedded Images", Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->text(1), QString("Highly Suspected"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows[0]).center());
        const QString evidence = run.window.findChild<QPlainTextEdit*>("txtEvidence")->toPlainText();
        QVERIFY2(evidence.contains("\u2022 " + cut), qPrintable(evidence));
        QTest::mouseClick(run.window.findChild<QPushButton*>("cmdSaveReport"), Qt::LeftButton);
        QFile html(run.saveAs);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        QVERIFY(text.contains("<b>MPF image 1</b><br>not decoded: over budget<br>" + cut));
        QVERIFY(!text.contains("</b><br>cannot be decoded<br>"));
    }
    QVERIFY2(LeftInTemp(temp_).isEmpty(), qPrintable(LeftInTemp(temp_).join(", ")));
}

QTEST_MAIN(DecodeBudgetTest)
#include "tst_DecodeBudget.moc"
