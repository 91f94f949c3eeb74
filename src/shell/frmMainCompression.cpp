// The compression history's map over the preview: the likelihood that a region missed the
// picture's second compression, as heat colours at an opacity the analyst sets. An aid for the
// eye beside the further checks' rows, never a verdict; the map is shown at once when it points
// at a region.

#include "shell/Labels.h"
#include "shell/frmMain.h"
#include "shell/frmMainParts.h"

#include "controls/ucCanvas.h"
#include "report/CompressionMapImage.h"
#include "report/CompressionMapsReport.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTransform>

#include <algorithm>

namespace pellvane {
namespace {

using namespace main_window;

constexpr int kOpacityWithRegion = 45; // percent, when the map points at a region

// The map as stored, a pixel for every few of the picture's, turned upright as the preview is.
QImage OverlayImage(const CompressionMaps& maps) {
    const CompressionMap& map = maps.secondCompressionMissed;
    if (map.cellPixels <= 0 || maps.width <= 0 || maps.height <= 0) return {};
    const int32_t step = std::max(map.cellPixels / 8, 1);
    QImage image((maps.width + step - 1) / step, (maps.height + step - 1) / step, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const float value = map.At(std::min(x * step / map.cellPixels, map.columns - 1),
                                       std::min(y * step / map.cellPixels, map.rows - 1));
            image.setPixel(x, y, value < 0.0F ? 0u : 0xFF000000u | report::HeatColour(value));
        }
    const auto quarter = [](const QImage& turned) { return turned.transformed(QTransform().rotate(90)); };
    switch (maps.orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return quarter(image.mirrored(false, true));
    case 6:
        return quarter(image);
    case 7:
        return quarter(image.mirrored(true, false));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace

QWidget* frmMain::BuildCompressionOverlayTools(QWidget* parent) {
    compressionOverlay_ = new QWidget(parent);
    compressionOverlay_->setObjectName(QStringLiteral("compressionOverlay"));
    auto* row = new QHBoxLayout(compressionOverlay_);
    row->setContentsMargins(0, 0, 0, 0);
    lblOverlay_ = PlainLabel(compressionOverlay_, "lblOverlay");
    lblOverlay_->setWordWrap(false);
    row->addWidget(lblOverlay_);
    sldOverlay_ = new QSlider(Qt::Horizontal, compressionOverlay_);
    sldOverlay_->setObjectName(QStringLiteral("sldOverlay"));
    sldOverlay_->setRange(0, 100);
    sldOverlay_->setMaximumWidth(140);
    row->addWidget(sldOverlay_);
    connect(sldOverlay_, &QSlider::valueChanged, this, [this](int value) {
        ucPreview_->SetOverlayOpacity(value / 100.0);
        ucPreview_->Repaint();
    });
    compressionOverlay_->setVisible(false);
    return compressionOverlay_;
}

void frmMain::ShowCompressionOverlay(const AnalysisReport& report) {
    const bool shown = report.compressionMaps.has_value();
    ucPreview_->SetOverlay(shown ? OverlayImage(*report.compressionMaps) : QImage());
    lblOverlay_->setText(
        Text("Window.Main.Further.MapOverlay", "Map of a missed second compression (an aid):"));
    const QString region = QString::fromStdString(report::CompressionRegionText(report));
    lblOverlay_->setToolTip(region);
    sldOverlay_->setToolTip(Text("Window.Main.Further.MapOpacity", "Opacity of the map over the preview"));
    sldOverlay_->setValue(shown && report.compressionMaps->region ? kOpacityWithRegion : 0);
    ucPreview_->SetOverlayOpacity(sldOverlay_->value() / 100.0);
    ucPreview_->Repaint();
    compressionOverlay_->setVisible(shown);
}

} // namespace pellvane
