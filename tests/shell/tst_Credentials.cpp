// The results screen's Content Credentials pane: it shows the run's verified credentials and
// their summary, forgets those of the file before, reaches the saved report, and the trust
// settings reach the run.

#include "ShellFixtures.h"

#include "analysis/ContentCredentialsFindings.h"
#include "shell/Settings.h"
#include "shell/frmMain.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace pellvane;

namespace {

// Builds a report by hand whose credentials are present and Trusted, with one manifest that is
// also the active one. Its findings come from RelateContentCredentials against a header signature,
// so the pane's summary is whatever that function yields for these inputs, not a fixed string.
AnalysisReport SignedReport() {
    AnalysisReport report;
    report.rows = {{"Histogram", "Window.Main.Results.Histogram", 5, "Pass", 3, {}}};
    report.ratingClass = 5;
    report.title = "Class 5";
    report.openResult = 0;
    report.picture.InitializeDIB(40, 30);
    provenance::ContentCredentials& c = report.contentCredentials;
    c.present = true;
    c.state = provenance::ValidationState::Trusted;
    c.activeManifest = "urn:c2pa:0001";
    provenance::Manifest m;
    m.label = c.activeManifest;
    m.claimGenerator = "Camera Firmware 1.0";
    // The first entry of the chain is the signer: the pane test expects "Signed by: " followed by
    // exactly this text.
    m.chain = {{"CN=Z 9,O=Nikon Corporation", "CN=Nikon CA", "", "", "", ""}};
    m.actions = {"c2pa.created"};
    c.manifests = {m};
    report.credentialFindings =
        RelateContentCredentials(c, {"NIKON CORPORATION", "NIKON Z 9", true, true, 5});
    return report;
}

// Starts from SignedReport so the rows, rating and picture stay equal and only the credentials
// differ. They are emptied and the findings are recomputed against an empty signature, so the pane
// must show none and nothing left over from the run before.
AnalysisReport UnsignedReport() {
    AnalysisReport report = SignedReport();
    report.contentCredentials = {};
    report.credentialFindings =
        RelateContentCredentials(report.contentCredentials, {"", "", false, false, 5});
    return report;
}

// A window whose run answers the next prepared report and records the settings it was given.
struct CredentialsWindow {
    // Declared before window, so these lists are built before the analyzer lambda can reach them
    // and are destroyed after the window.
    QList<AnalysisReport> reports;
    QList<AnalysisSettings> settings;
    QStringList saveAnswers;
    // Each run records the settings it was handed and answers the oldest queued report; Run queues
    // one before it starts, so takeFirst always finds one.
    frmMain window{QString(), [this](const std::string&, std::unique_ptr<IExifCodec>&,
                                     const AnalysisSettings& given, IAnalysisObserver&) {
                       settings << given;
                       return reports.takeFirst();
                   }};

    CredentialsWindow() {
        window.SetSaveChooser([this](QWidget&, const SaveRequest&) {
            // Hands out the prepared save paths in order, then an empty string once none are left.
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        });
        // Messages are swallowed so that no box waits for a click during a run.
        window.SetMessagePresenter([](QWidget&, const UserMessage&) {});
        window.show();
    }
    bool Run(AnalysisReport report) {
        reports << std::move(report);
        QSignalSpy finished(&window, &frmMain::AnalysisFinished);
        window.AnalyzeFile(QStringLiteral("/photos/signed.jpg"));
        // Checked at once, without waiting: this holds only because the analyzer returns
        // immediately and AnalysisFinished is emitted before AnalyzeFile returns.
        return finished.count() == 1;
    }
    QString Heading() const { return window.findChild<QLabel*>("lblCredentials")->text(); }
    QString Body() const { return window.findChild<QPlainTextEdit*>("txtCredentials")->toPlainText(); }
};

} // namespace

class CredentialsTest : public QObject {
    Q_OBJECT

  private slots:
    void paneShowsTheRunsCredentialsAndForgetsTheFileBefore();
    void savedReportHoldsTheCredentialsShown();
    void trustSettingsReachTheRun();

  private:
    testing::PrivateSettings settings_;
};

void CredentialsTest::paneShowsTheRunsCredentialsAndForgetsTheFileBefore() {
    CredentialsWindow w;
    QVERIFY(w.Run(SignedReport()));
    QCOMPARE(w.Heading(), QStringLiteral("Content Credentials: Trusted"));
    QVERIFY(w.Body().contains(QStringLiteral("Signed by: CN=Z 9,O=Nikon Corporation")));
    // SignedReport is called again here; it builds the same findings each time, so its last
    // finding's text must open the pane's body.
    QVERIFY(
        w.Body().startsWith(QString::fromStdString(EvidenceText(SignedReport().credentialFindings.back()))));

    // A second run on the same window, so stale text from the signed file would still show here if
    // the pane were not rebuilt.
    QVERIFY(w.Run(UnsignedReport()));
    QCOMPARE(w.Heading(), QStringLiteral("Content Credentials: none"));
    QVERIFY(!w.Body().contains(QStringLiteral("Nikon")));
    QCOMPARE(w.Body(), QString::fromStdString(EvidenceText(UnsignedReport().credentialFindings.back())));
}

void CredentialsTest::savedReportHoldsTheCredentialsShown() {
    QTemporaryDir folder;
    CredentialsWindow w;
    w.saveAnswers = {folder.filePath("report.html")};
    QVERIFY(w.Run(SignedReport()));
    QTest::mouseClick(w.window.findChild<QPushButton*>("cmdSaveReport"), Qt::LeftButton);
    QFile html(folder.filePath("report.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    QVERIFY(text.contains(QStringLiteral("id=\"credentials\"")));
    QVERIFY(text.contains(QStringLiteral("CN=Z 9,O=Nikon Corporation")));
}

void CredentialsTest::trustSettingsReachTheRun() {
    // Spaces around the entries and a trailing semicolon: the run must get the two paths trimmed,
    // with the empty piece dropped.
    SaveSetting("Validator", "C2paTrustAnchors", " /trust/a.pem; /trust/b.pem ;");
    SaveSetting("Validator", "C2paAllowed", "/trust/allowed.pem");
    SaveSetting("Validator", "C2paTrustConfig", "/trust/store.cfg");
    CredentialsWindow w;
    QVERIFY(w.Run(UnsignedReport()));
    // Exactly one run, so settings[0] is the one this window started.
    QCOMPARE(w.settings.size(), 1);
    const provenance::TrustSettings& trust = w.settings[0].c2paTrust;
    QCOMPARE(trust.anchorFiles, (std::vector<std::string>{"/trust/a.pem", "/trust/b.pem"}));
    QCOMPARE(trust.allowedFiles, (std::vector<std::string>{"/trust/allowed.pem"}));
    QCOMPARE(trust.configFile, std::string("/trust/store.cfg"));
}

QTEST_MAIN(CredentialsTest)
#include "tst_Credentials.moc"
