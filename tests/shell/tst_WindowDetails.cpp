// The window's smaller promises, in every language shipped: buttons of one screen never share
// a mnemonic, Esc and Ctrl+Q quit where they should, sizes use the language's number format,
// the About window speaks the language and says when the update page cannot be opened, the
// version shown is the build's, a refusal says why, and Qt's own dialogs are translated.

#include "ShellFixtures.h"

#include "report/BuildInfo.h"
#include "shell/InterfaceLocale.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>

using namespace pellvane;

namespace {

// Two result rows, rating class 1 and a 40 by 30 picture; the picture size is what the file label
// later shows as "40 × 30".
AnalysisReport ShownReport() {
    AnalysisReport report;
    report.rows = {{"MakerNote Data", "Window.Main.Results.MakerNote", 1, "Fail", 0, {}},
                   {"Histogram", "Window.Main.Results.Histogram", 5, "Pass", 3, {}}};
    report.ratingClass = 1;
    report.title = "Class 1";
    report.messages.panels = {true, true, false};
    report.picture.InitializeDIB(40, 30);
    return report;
}

// A window over a stand-in analysis that answers `report` (and runs `during` while busy), with
// its messages recorded instead of shown.
struct Window {
    // Every run answers this report, so a test may replace it before calling RunAndWait, as the
    // refusal test does.
    AnalysisReport report = ShownReport();
    // Runs inside the analysis callback after Progress(20), so the test can act while the window
    // is still busy with a run.
    std::function<void(frmMain&)> during;
    QList<UserMessage> messages;
    std::unique_ptr<frmMain> window;

    Window() {
        // The analysis callback ignores the path and codec it is given and only reports progress,
        // runs `during` and returns the stored report.
        window = std::make_unique<frmMain>(QString(),
                                           [this](const std::string&, std::unique_ptr<IExifCodec>&,
                                                  const AnalysisSettings&, IAnalysisObserver& observer) {
                                               observer.Progress(20);
                                               if (during) during(*window);
                                               // The stored report is left as it was, so a second
                                               // run answers the same.
                                               AnalysisReport copy = report;
                                               copy.picture = report.picture;
                                               return copy;
                                           });
        // Messages go into the list rather than onto the screen, so tests can count and read them.
        window->SetMessagePresenter([this](QWidget&, const UserMessage& message) { messages << message; });
        window->show();
        // Qt matches shortcuts against the active window, so without this the key tests below
        // would reach no shortcut.
        QApplication::setActiveWindow(window.get());
    }
    // No event loop is spun: this is true only when AnalyzeFile has emitted AnalysisFinished
    // exactly once by the time it returns.
    bool RunAndWait(const QString& path) {
        QSignalSpy finished(window.get(), &frmMain::AnalysisFinished);
        window->AnalyzeFile(path);
        return finished.count() == 1;
    }
    // Looks the child up by object name and gives null when none has it.
    template <typename T> T* Child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
};

// The mnemonics two or more visible buttons share, with their texts.
QStringList SharedMnemonics(const QWidget& screen) {
    // An ordered map, so the clash report comes out in a stable key order.
    std::map<QString, QStringList> byKey;
    for (const QAbstractButton* button : screen.findChildren<QAbstractButton*>()) {
        // Hidden buttons belong to other screens and must not count as clashes.
        if (!button->isVisible()) continue;
        // "&Copy" and "&Close" both give Alt+C, which would be reported as "Alt+C: &Copy /
        // &Close"; a text with no ampersand gives an empty sequence and is skipped.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        if (!mnemonic.isEmpty()) byKey[mnemonic.toString()] << button->text();
    }
    QStringList shared;
    for (const auto& [key, texts] : byKey)
        if (texts.size() > 1) shared << key + ": " + texts.join(" / ");
    return shared;
}

int CountMnemonics(const QWidget& screen) {
    int count = 0;
    for (const QAbstractButton* button : screen.findChildren<QAbstractButton*>())
        if (button->isVisible() && !QKeySequence::mnemonic(button->text()).isEmpty()) ++count;
    return count;
}

// The locale is stored as its numeric ID (1033 English, 1031 German, 2052 Simplified Chinese),
// then InitLanguage reloads the translation from that setting.
void UseLanguage(int localeId) {
    SaveSetting("Validator", "LocaleID", QString::number(localeId));
    InitLanguage(0);
}

} // namespace

class WindowDetailsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();

    void buttonsOfAScreenHaveDistinctMnemonics_data();
    void buttonsOfAScreenHaveDistinctMnemonics();
    void escapeAndCtrlQQuitButNeverDuringARun();
    void fileSizeUsesTheLanguageNumberFormat_data();
    void fileSizeUsesTheLanguageNumberFormat();
    void aboutTitleSpeaksTheInterfaceLanguage();
    void updatePageThatCannotBeOpenedIsReported();
    void versionShownIsTheBuildVersion();
    void refusalAddsItsReasonUnderTheText();
    void qtDialogsSpeakTheInterfaceLanguage();

  private:
    testing::PrivateSettings settings_;
};

void WindowDetailsTest::initTestCase() {
    // The shipped translation files, where the build puts them beside the program.
    SetProgramLocation(PELLVANE_PROGRAM_FOLDER, "pellvane-validator");
    InstallTranslationLookup();
}

// Each test starts in English, so a test that switches language does not leak it into the next.
void WindowDetailsTest::init() {
    UseLanguage(1033);
}

void WindowDetailsTest::buttonsOfAScreenHaveDistinctMnemonics_data() {
    QTest::addColumn<int>("locale");
    QTest::newRow("English") << 1033;
    QTest::newRow("German") << 1031;
    QTest::newRow("Simplified Chinese") << 2052;
}

void WindowDetailsTest::buttonsOfAScreenHaveDistinctMnemonics() {
    QFETCH(int, locale);
    UseLanguage(locale);
    // English runs on no translation file, while every other row must really have loaded one;
    // otherwise the mnemonic check would only test the English texts again.
    QCOMPARE(CurrentTranslation().activeFile.empty(), locale == 1033);

    Window w;
    // The start screen is checked first; on failure the message lists each shared key with its
    // buttons.
    QVERIFY2(SharedMnemonics(*w.window).isEmpty(), qPrintable(SharedMnemonics(*w.window).join("; ")));
    // The finished run brings up the results screen and its own set of buttons.
    QVERIFY(w.RunAndWait("/photos/a.jpg"));
    // Save Report, Export PDF, Add to Exemplar Library, Exemplar Library, Copy, Restart, Close
    // and About all have one.
    QCOMPARE(CountMnemonics(*w.window), 8);
    QVERIFY2(SharedMnemonics(*w.window).isEmpty(), qPrintable(SharedMnemonics(*w.window).join("; ")));

    // Parented to the main window so both screens share the same language and setup.
    frmAbout about(w.window.get());
    about.show();
    QCOMPARE(CountMnemonics(about), 2);
    QVERIFY2(SharedMnemonics(about).isEmpty(), qPrintable(SharedMnemonics(about).join("; ")));
}

void WindowDetailsTest::escapeAndCtrlQQuitButNeverDuringARun() {
    // Each key is tried on fresh windows, so one that has closed never hides the result of the
    // next.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
        Window start;
        QTest::keySequence(start.window.get(), keys);
        QVERIFY2(!start.window->isVisible(), qPrintable(keys.toString()));

        Window busy;
        bool visibleAfterKeys = false;
        // The keys are sent from inside the analysis, while the window is busy, and visibility is
        // recorded right then.
        busy.during = [&](frmMain& window) {
            QTest::keySequence(&window, keys);
            visibleAfterKeys = window.isVisible();
        };
        QVERIFY(busy.RunAndWait("/photos/a.jpg"));
        // The window must survive the keys both during the run and after the run has ended.
        QVERIFY2(visibleAfterKeys && busy.window->isVisible(), qPrintable(keys.toString()));
    }
    // On the results screen Esc is left alone (it leaves a field); Ctrl+Q still quits.
    Window results;
    // After a run the window shows results, where Esc has another job.
    QVERIFY(results.RunAndWait("/photos/a.jpg"));
    QTest::keyClick(results.window.get(), Qt::Key_Escape);
    QVERIFY(results.window->isVisible());
    QTest::keyClick(results.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!results.window->isVisible());
}

void WindowDetailsTest::fileSizeUsesTheLanguageNumberFormat_data() {
    QTest::addColumn<int>("locale");
    QTest::addColumn<QString>("size");
    QTest::newRow("English") << 1033 << "1.5 KB";
    // 1536 bytes is 1536 / 1024 = 1.5 KB; German writes the decimal with a comma.
    QTest::newRow("German") << 1031 << "1,5 KB";
    QTest::newRow("Simplified Chinese") << 2052 << "1.5 KB";
}

void WindowDetailsTest::fileSizeUsesTheLanguageNumberFormat() {
    QFETCH(int, locale);
    QFETCH(QString, size);
    UseLanguage(locale);
    // A name that holds a size of its own, which must stay as it is.
    QTemporaryDir folder;
    // The name holds "1.5 KB" itself; in German only the measured size may become "1,5", never the
    // name.
    const QString path = folder.filePath("scan 1.5 KB.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1536, 'x'));
    file.close();

    Window w;
    QVERIFY(w.RunAndWait(path));
    // Name, size and the picture's width × height from the report, joined by em dashes.
    QCOMPARE(w.Child<QLabel>("lblFile")->text(),
             QStringLiteral("scan 1.5 KB.jpg \u2014 %1 \u2014 40 \u00D7 30").arg(size));
}

void WindowDetailsTest::aboutTitleSpeaksTheInterfaceLanguage() {
    // Each frmAbout takes the language in force when it is built, so a second one is built after
    // switching back to English.
    UseLanguage(2052);
    frmAbout about;
    QCOMPARE(about.findChild<QLabel*>("lblTitle")->text(),
             QStringLiteral("Pellvane \u7167\u7247\u9A8C\u8BC1\u5668"));
    QCOMPARE(about.windowTitle(), QStringLiteral("\u5173\u4E8E Pellvane \u7167\u7247\u9A8C\u8BC1\u5668"));
    UseLanguage(1033);
    frmAbout english;
    QCOMPARE(english.findChild<QLabel*>("lblTitle")->text(), QStringLiteral("Pellvane Photo Validator"));
}

void WindowDetailsTest::updatePageThatCannotBeOpenedIsReported() {
    // The same click is checked with an opener that succeeds and one that fails.
    for (const bool opens : {true, false}) {
        frmAbout about;
        QList<QUrl> asked;
        QList<UserMessage> messages;
        // Records every address asked for and answers with the current `opens`.
        about.SetUrlOpener([&](const QUrl& url) {
            asked << url;
            return opens;
        });
        about.SetMessagePresenter([&](QWidget&, const UserMessage& message) { messages << message; });
        QTest::mouseClick(about.findChild<QAbstractButton*>("cmdUpdate"), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].toString().endsWith("/validator/?from=vldt"));
        QCOMPARE(messages.size(), opens ? 0 : 1);
        if (!opens) {
            // When opening fails, the message both says so and gives the full address.
            QVERIFY(messages[0].text.contains("could not be opened"));
            QVERIFY(messages[0].text.contains(asked[0].toString()));
        }
    }
}

void WindowDetailsTest::versionShownIsTheBuildVersion() {
    // A stale value is seeded to show the window overwrites it on start.
    SaveSetting("AppInfo", "ValidatorVersion", "stale");
    Window w;
    // Minor is padded to two digits and patch to four: minor 3 and patch 17 give "03" and "0017",
    // so major 1 shows as "v1.03".
    const QString minor = QStringLiteral("%1").arg(report::kProgramVersionMinor, 2, 10, QLatin1Char('0'));
    const QString build = QStringLiteral("%1").arg(report::kProgramVersionPatch, 4, 10, QLatin1Char('0'));
    QCOMPARE(w.Child<QLabel>("lblVer")->text(),
             QStringLiteral("v%1.%2").arg(report::kProgramVersionMajor).arg(minor));
    // The setting keeps only the padded build number, not the whole version.
    QCOMPARE(GetSetting("AppInfo", "ValidatorVersion"), build);
    frmAbout about;
    QCOMPARE(about.findChild<QLabel*>("lblVersion")->text(),
             QStringLiteral("Version %1.%2 Build %3").arg(report::kProgramVersionMajor).arg(minor, build));
    // The numbers are those of the version the command line and the reports give.
    QCOMPARE(QStringLiteral("%1.%2.%3")
                 .arg(report::kProgramVersionMajor)
                 .arg(report::kProgramVersionMinor)
                 .arg(report::kProgramVersionPatch),
             QString::fromUtf8(report::kProgramVersion.data(), qsizetype(report::kProgramVersion.size())));
}

void WindowDetailsTest::refusalAddsItsReasonUnderTheText() {
    Window w;
    // Starts from an empty report, so only the refusal fields are set.
    w.report = AnalysisReport();
    w.report.refused = true;
    w.report.refusal = "Unsupported file format!";
    w.report.refusalReason = "truncated at byte 4096";
    QVERIFY(w.RunAndWait("/photos/cut.jpg"));
    QCOMPARE(w.messages.size(), 1);
    // The text stays; the file and the reason follow.
    QCOMPARE(w.messages[0].text,
             QStringLiteral("Unsupported file format!\n\n/photos/cut.jpg: truncated at byte 4096"));
    // After a refusal the window stays on its start screen.
    QVERIFY(w.Child<QWidget>("tbStart")->isVisible());
}

void WindowDetailsTest::qtDialogsSpeakTheInterfaceLanguage() {
    // Run while still in English, where no Qt translation is loaded and the call reports false.
    QVERIFY(!InstallQtTranslations(*QCoreApplication::instance())); // English needs none
    // The German check needs Qt's own translation file; without it the test is skipped rather than
    // failed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        QSKIP("Qt's translations are not installed");
    UseLanguage(1031);
    // The interface locale follows the saved LocaleID.
    QCOMPARE(InterfaceLocale().language(), QLocale::German);
    QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
    // A string from Qt's file dialog context proves Qt's own catalogue, not the program's, is
    // installed.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Speichern unter"));
}

// QTEST_MAIN builds the QApplication the widgets need; the moc include supplies the Q_OBJECT code
// for a class declared in a .cpp file.
QTEST_MAIN(WindowDetailsTest)
#include "tst_WindowDetails.moc"
