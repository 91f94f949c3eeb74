// The compression map as a user meets it: a photo saved again with a region pasted in shows the
// map over the preview at once, the slider sets its opacity, and the saved report holds the map
// with its legend and the region it points at. A photo compressed once shows no overlay.

#include "ShellFixtures.h"

#include "controls/ucCanvas.h"
#include "shell/Dialogs.h"
#include "shell/frmMain.h"
#include "support/HistoryPictures.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace pellvane;

class CompressionOverlayTest : public QObject {
    Q_OBJECT

  private slots:
    void pastedRegionShowsTheMapOverThePreviewAndInTheSavedReport();
    void pictureCompressedOnceShowsNoOverlay();

  private:
    testing::PrivateSettings settings_;
    QTemporaryDir files_;
};

namespace {

QString Write(const QTemporaryDir& folder, const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = folder.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A window that has run on the photo, with a save dialog that answers `saveAs`.
struct RunWindow {
    explicit RunWindow(const QString& photo) : window("\"" + photo + "\"") {}
    bool Run() {
        window.SetMessagePresenter([](QWidget&, const UserMessage&) {});
        window.SetSaveChooser([this](QWidget&, const SaveRequest&) { return saveAs; });
        QSignalSpy finished(&window, &frmMain::AnalysisFinished);
        window.show();
        return finished.wait(120000);
    }
    ucCanvas* Preview() const { return window.findChild<ucCanvas*>("ucPreview"); }
    QSlider* Slider() const { return window.findChild<QSlider*>("sldOverlay"); }
    frmMain window;
    QString saveAs;
};

} // namespace

void CompressionOverlayTest::pastedRegionShowsTheMapOverThePreviewAndInTheSavedReport() {
    const QString photo = Write(files_, "pasted.jpg", test::PastedRegionPicture().bytes);
    RunWindow w(photo);
    w.saveAs = files_.filePath("report.html");
    QVERIFY(w.Run());
    ucCanvas* preview = w.Preview();
    QVERIFY(!preview->Overlay().isNull());
    QVERIFY(preview->OverlayOpacity() > 0);
    QVERIFY(w.Slider()->isVisible());
    // The overlay is hot over the pasted region and cool far from it.
    const QImage& overlay = preview->Overlay();
    const auto at = [&](int x, int y) {
        return overlay.pixelColor(x * overlay.width() / test::kSide, y * overlay.height() / test::kSide);
    };
    constexpr int kMiddle = test::PastedPicture::kLeft + test::PastedPicture::kRegion / 2;
    constexpr int kCentre = test::PastedPicture::kTop + test::PastedPicture::kRegion / 2;
    QVERIFY2(at(kMiddle, kCentre).red() > 200, "the pasted region is hot");
    QVERIFY2(at(16, 16).blue() > at(16, 16).red(), "a far corner is cool");
    w.Slider()->setValue(0);
    QCOMPARE(preview->OverlayOpacity(), 0.0);
    w.Slider()->setValue(80);
    QCOMPARE(preview->OverlayOpacity(), 0.8);

    QTest::mouseClick(w.window.findChild<QPushButton*>("cmdSaveReport"), Qt::LeftButton);
    QFile html(w.saveAs);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    QVERIFY(text.contains(QStringLiteral("data-map=\"missed\"")));
    QVERIFY(text.contains(QStringLiteral("data:image/svg+xml;base64,")));
    QVERIFY(text.contains(QStringLiteral("points at the region from (")));
}

void CompressionOverlayTest::pictureCompressedOnceShowsNoOverlay() {
    const QString photo = Write(files_, "once.jpg", test::Compress(test::Texture(7), 97));
    RunWindow w(photo);
    QVERIFY(w.Run());
    QCOMPARE(w.Preview()->OverlayOpacity(), 0.0);
    QCOMPARE(w.Slider()->value(), 0);
}

QTEST_MAIN(CompressionOverlayTest)
#include "tst_CompressionOverlay.moc"
