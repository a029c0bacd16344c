#include "ui/selection_overlay/band_layer.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "ui/widgets/device_pixels.h"

namespace pixalune {

namespace {

QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// The smallest area of the sheet that covers those device pixels.
QRect BandLayer::toWidget(const Rect& r) const
{
    const qreal ratio = devicePixelRatioF();
    const int left = unitHolding(r.left, ratio), top = unitHolding(r.top, ratio);
    return QRect(left, top, unitsCovering(r.right, ratio) - left, unitsCovering(r.bottom, ratio) - top);
}

// The device pixels an area of the sheet covers.
Rect BandLayer::toDevice(const QRect& r) const
{
    const qreal ratio = devicePixelRatioF();
    auto device = [ratio](int v) { return static_cast<std::int32_t>(std::lround(v * ratio)); };
    return Rect{device(r.left()), device(r.top()), device(r.left() + r.width()), device(r.top() + r.height())};
}

BandLayer::BandLayer(QWidget* parent) : QWidget(parent)
{
    // The sheet only shows; the picture beneath receives the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void BandLayer::resetSize(int width, int height)
{
    buffer_.reset(width, height);
    bandDirty_ = QRegion();
    const qreal ratio = devicePixelRatioF();
    setGeometry(0, 0, unitsCovering(width, ratio), unitsCovering(height, ratio));
}

void BandLayer::toggleOutline(Point a, Point b)
{
    if (!isVisible()) return;
    QRegion touched;
    for (const Rect& r : buffer_.toggleOutline(a, b)) touched += toWidget(r);
    if (touched.isEmpty()) return;
    bandDirty_ += touched;
    repaint(touched);
}

void BandLayer::paintEvent(QPaintEvent* event)
{
    // What was repainted for another reason than the band shows the plain picture.
    for (const QRect& r : event->region() - bandDirty_) buffer_.clear(toDevice(r));
    bandDirty_ -= event->region();
    if (buffer_.setCount() == 0) return;

    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // Drawn in device pixels, each run on exactly the pixels it names.
    const qreal ratio = devicePixelRatioF();
    if (ratio != 1.0) p.scale(1 / ratio, 1 / ratio);
    for (const QRect& area : event->region())
        buffer_.forEachRun(toDevice(area), [&p](const Rect& run) { p.fillRect(toQRect(run), Qt::black); });
}

void BandLayer::hideEvent(QHideEvent* event)
{
    // The surface is gone with the window; it comes back without a band.
    buffer_.clearAll();
    bandDirty_ = QRegion();
    QWidget::hideEvent(event);
}

}  // namespace pixalune
