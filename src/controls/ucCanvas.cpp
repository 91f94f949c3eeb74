/*
 * Shows a cDIBSection, converted once to a QImage, either fitted into the content area through the
 * picture's GetBestFitInfo or at actual size times an integer zoom, with panning by left-button
 * drag; with no picture it shows its text centred. Resize lays out: it sets pictureRect_, the pan
 * range and the pan position, and clears the scaled cache. paintEvent then clips to the content
 * area, fills the background, draws the picture with its overlay or else the text, and finally
 * draws the frame outside the clip. A property change needs Resize before the next paint, because
 * painting only reads the layout.
 */
#include "controls/ucCanvas.h"

#include "shell/DibImage.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellvane {
namespace {

// Map view's grid: lines every 12 pixels, the first 9 pixels in from the area's left and top
// edges, so a 40-pixel-wide area gets lines at x = 9, 21 and 33.
constexpr int kGridStep = 12;
constexpr int kGridStart = 9;

// std::nearbyint follows the current rounding mode; under the default mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int HalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// A pan position keeps its place in proportion when the range changes, or starts centred.
int CarriedPan(int oldPosition, int oldRange, int newRange) {
    // Example: position 50 of range 100 carried into range 300 gives 50 * 300 / 100 = 150. An old
    // range of 0 (nothing to pan, or no picture yet) centres the view at 300 / 2 = 150. The 64-bit
    // product keeps large ranges from overflowing.
    if (oldRange <= 0) return newRange / 2;
    return static_cast<int>(int64_t(oldPosition) * newRange / oldRange);
}

} // namespace

// Promises Qt that paintEvent covers every pixel, so Qt does not clear the widget first;
// PaintBackground fills the whole area on every paint.
ucCanvas::ucCanvas(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
}

// Neither lays out nor repaints: pictureRect_ still describes the previous picture until Resize
// runs.
void ucCanvas::SetPicture(cDIBSection picture) {
    picture_ = std::move(picture);
    image_ = DibToImage(picture_);
    scaledCache_ = {};
}

void ucCanvas::SetStaticEdge(bool on) {
    setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
}

void ucCanvas::SetText(const QString& text) {
    text_ = text;
    update();
}

// Clearing the cache makes the next fitted paint scale afresh. Zeroing the pan range when there is
// no picture means the next picture starts centred, because CarriedPan centres when the old range
// is 0.
void ucCanvas::Resize() {
    scaledCache_ = {};
    pictureRect_ = {};
    if (image_.isNull()) {
        panRange_ = {};
        panPosition_ = {};
        return;
    }
    if (fitMode_) {
        LayOutFitted();
    } else {
        LayOutActualSize();
    }
}

// When GetBestFitInfo gives nothing, pictureRect_ stays empty (Resize has just cleared it), and
// PaintPicture then draws nothing.
void ucCanvas::LayOutFitted() {
    panRange_ = {};
    panPosition_ = {};
    const QRect area = Area();
    const std::optional<BestFit> fit = picture_.GetBestFitInfo(area.width(), area.height(), false);
    if (fit) pictureRect_ = QRect(area.left() + fit->left, area.top() + fit->top, fit->width, fit->height);
}

void ucCanvas::LayOutActualSize() {
    const QRect area = Area();
    // Example: a 300x200 picture at zoom 2 in a 400x300 area scales to 600x400, giving a pan range
    // of (200, 100) and a 400x300 rectangle at the area's corner; a 100x100 picture at zoom 1 gets
    // range (0, 0) and a 100x100 rectangle offset by (150, 100).
    const int scaledWidth = image_.width() * zoom_;
    const int scaledHeight = image_.height() * zoom_;
    const QPoint newRange(std::max(scaledWidth - area.width(), 0), std::max(scaledHeight - area.height(), 0));
    const int width = std::min(scaledWidth, area.width());
    const int height = std::min(scaledHeight, area.height());
    // Must run before panRange_ is replaced, since CarriedPan needs the old range.
    panPosition_ = {CarriedPan(panPosition_.x(), panRange_.x(), newRange.x()),
                    CarriedPan(panPosition_.y(), panRange_.y(), newRange.y())};
    panRange_ = newRange;
    pictureRect_ = QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2,
                         width, height);
}

std::optional<QPoint> ucCanvas::TextPosition() const {
    if (!image_.isNull() || text_.isEmpty()) return std::nullopt;
    const QFontMetrics metrics(font());
    const QRect area = Area();
    const QSize textSize = metrics.size(Qt::TextSingleLine, text_);
    return QPoint(area.left() + HalfEven((area.width() - textSize.width()) / 2.0),
                  area.top() + HalfEven((area.height() - textSize.height()) / 2.0));
}

void ucCanvas::paintEvent(QPaintEvent*) {
    // QWidget paints into a back buffer and shows it in one go, which is what the off-screen
    // surface of a hand-made double buffer would achieve.
    QPainter painter(this);
    // The clip keeps the fills inside the content area; clipping is switched off again before
    // drawFrame so the frame around it can be drawn.
    painter.setClipRect(Area());
    PaintBackground(painter);
    if (!image_.isNull()) {
        PaintPicture(painter);
    } else {
        PaintText(painter);
    }
    painter.setClipping(false);
    drawFrame(&painter);
}

void ucCanvas::PaintBackground(QPainter& painter) const {
    const QRect area = Area();
    // In map view, an opaque picture whose rectangle starts at the area's top-left corner skips
    // both the fill and the grid.
    const bool opaqueFromCorner = !image_.isNull() && picture_.Alpha() == alpha_class::kOpaque &&
                                  pictureRect_.topLeft() == area.topLeft();
    if (!mapView_) {
        painter.fillRect(area, palette().color(QPalette::Dark));
        return;
    }
    if (opaqueFromCorner) return;
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(area, face);
    // Each channel of the button colour moved 15 away: 240 becomes 225, and std::abs turns 10 into
    // 5 rather than a negative value.
    const QColor line(std::abs(face.red() - 15), std::abs(face.green() - 15), std::abs(face.blue() - 15));
    painter.setPen(line);
    for (int x = kGridStart; x < area.width(); x += kGridStep)
        painter.drawLine(area.left() + x, area.top(), area.left() + x, area.bottom());
    for (int y = kGridStart; y < area.height(); y += kGridStep)
        painter.drawLine(area.left(), area.top() + y, area.right(), area.top() + y);
}

void ucCanvas::PaintPicture(QPainter& painter) {
    if (pictureRect_.isEmpty()) return;
    if (fitMode_) {
        // The fitted picture is scaled once per layout, smoothly, at the screen's resolution.
        const qreal ratio = devicePixelRatioF();
        // Example: a 200x100 rectangle at ratio 1.5 is scaled to 300x150 device pixels; setting
        // the pixmap's ratio makes it draw back at 200x100.
        const QSize target = pictureRect_.size() * ratio;
        if (scaledCache_.isNull() || scaledCache_.size() != target) {
            scaledCache_ =
                QPixmap::fromImage(image_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            scaledCache_.setDevicePixelRatio(ratio);
        }
        painter.drawPixmap(pictureRect_.topLeft(), scaledCache_);
        PaintOverlay(painter, pictureRect_, image_.rect());
        return;
    }
    // Actual size: the visible part of the picture, enlarged by whole pixels.
    const QRect source(panPosition_.x() / zoom_, panPosition_.y() / zoom_, pictureRect_.width() / zoom_ + 2,
                       pictureRect_.height() / zoom_ + 2);
    const QRect target(pictureRect_.left() - panPosition_.x() % zoom_,
                       pictureRect_.top() - panPosition_.y() % zoom_, source.width() * zoom_,
                       source.height() * zoom_);
    painter.save();
    painter.setClipRect(pictureRect_);
    painter.drawImage(target, image_, source);
    PaintOverlay(painter, target, source);
    painter.restore();
}

// The overlay's part over `source` (in the picture's pixels) drawn into `target`.
void ucCanvas::PaintOverlay(QPainter& painter, const QRect& target, const QRect& source) const {
    if (overlay_.isNull() || overlayOpacity_ <= 0 || image_.isNull()) return;
    // The overlay is stretched over the whole picture: a 50-wide overlay on a 100-wide picture
    // gives across = 0.5, so source x 20, width 40 reads overlay x 10, width 20.
    const double across = double(overlay_.width()) / image_.width();
    const double down = double(overlay_.height()) / image_.height();
    const QRectF part(source.x() * across, source.y() * down, source.width() * across,
                      source.height() * down);
    painter.save();
    painter.setOpacity(overlayOpacity_);
    painter.drawImage(QRectF(target), overlay_, part);
    painter.restore();
}

void ucCanvas::PaintText(QPainter& painter) const {
    const std::optional<QPoint> position = TextPosition();
    if (!position) return;
    const QFontMetrics metrics(font());
    painter.setFont(font());
    const int grey = mapView_ ? 160 : 80;
    painter.setPen(QColor(grey, grey, grey));
    // drawText places its baseline at the point, so the ascent is added to turn the text's
    // top-left corner into a baseline.
    painter.drawText(QPoint(position->x(), position->y() + metrics.ascent()), text_);
}

void ucCanvas::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Resize();
}

void ucCanvas::mousePressEvent(QMouseEvent* event) {
    // The press point plus the pan is kept so a move needs only a subtraction: pressing at (100,
    // 50) with pan (20, 0) stores (120, 50); moving to (90, 50) asks for pan (30, 0), so dragging
    // left moves the view right.
    if (!fitMode_ && event->button() == Qt::LeftButton)
        dragStart_ = event->position().toPoint() + panPosition_;
    QFrame::mousePressEvent(event); // the container hears the click as well
}

void ucCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (dragStart_) {
        const QPoint wanted = *dragStart_ - event->position().toPoint();
        // Clamping keeps the pan within 0..range; an axis with range 0 stays fixed.
        panPosition_ = {std::clamp(wanted.x(), 0, panRange_.x()), std::clamp(wanted.y(), 0, panRange_.y())};
        update();
    }
    QFrame::mouseMoveEvent(event);
}

void ucCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // A release of any button ends the drag.
    dragStart_.reset();
    QFrame::mouseReleaseEvent(event);
}

} // namespace pellvane
