/*
 * Paints one output frame in a fixed order: the captured image, then the pointer arrow, then the
 * click discs on top. Pointer and clicks are first converted to pixels of the captured image,
 * dropped if they fall outside it, and then mapped by toTarget() into the rectangle that
 * fittedRect() chose. Nothing is remembered between frames except the canvas size.
 */
#include "overlay/framecomposer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The tip is the origin, so drawArrow() can translate to the pointer position and scale without
// moving the tip.
QPainterPath arrowPath()
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(0, 23);
    path.lineTo(6, 17);
    path.lineTo(10, 27);
    path.lineTo(15, 25);
    path.lineTo(11, 15);
    path.lineTo(19, 15);
    path.closeSubpath();
    return path;
}

// Shrinks and fades over the 2 s a click stays visible.
void drawClickMarker(QPainter &painter, const QPointF &centre, qint64 ageMs)
{
    // Runs from 1 down to 0: at 1000 ms it is 0.5, giving radius 8 and alpha 90. The floors of 2
    // and 60 keep an old disc visible until it is dropped.
    const double f = 1.0 - qBound(0.0, double(ageMs) / ClickTimeline::visibleMs, 1.0);
    const double radius = std::max(2.0, f * 16.0);
    const int alpha = std::max(60, int(std::lround(f * 180.0)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 0, 25, alpha));
    painter.drawEllipse(centre, radius, radius);
}

// Where a point of the captured image lands in the canvas.
QPointF toTarget(const QPointF &inImage, const QSize &image, const QRectF &target)
{
    return QPointF(target.left() + inImage.x() * target.width() / image.width(),
                   target.top() + inImage.y() * target.height() / image.height());
}

// The far edges count as inside, so a normalised coordinate of exactly 1.0 is still drawn.
bool insideImage(const QPointF &point, const QSize &image)
{
    return point.x() >= 0 && point.y() >= 0 && point.x() <= image.width()
           && point.y() <= image.height();
}

void drawArrow(QPainter &painter, const QPointF &tip, double sx, double sy)
{
    static const QPainterPath path = arrowPath();
    painter.save();
    painter.translate(tip);
    painter.scale(sx, sy);
    // The wide black outline goes first; the thin white line over its middle leaves a black rim on
    // both sides.
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

FrameComposer::FrameComposer(const QSize &canvas) : m_canvas(canvas) {}

QRectF FrameComposer::fittedRect(const QSize &image) const
{
    // The null rectangle makes compose() skip all drawing, which also keeps toTarget() from
    // dividing by a zero size.
    if (image.isEmpty())
        return {};
    // A 1000x1000 image in a 1920x1080 canvas becomes 1080x1080 at x 420, y 0.
    const QSize fitted = image.scaled(m_canvas, Qt::KeepAspectRatio);
    const int x = (m_canvas.width() - fitted.width()) / 2;
    const int y = (m_canvas.height() - fitted.height()) / 2;
    return QRectF(x, y, fitted.width(), fitted.height());
}

QImage FrameComposer::compose(CapturedFrame frame, const QMap<qint64, RecordedClick> &clicks) const
{
    // Read before the image may be moved out of the frame below; afterwards its size would be
    // empty.
    const QSize image = frame.image.size();
    const QRectF target = fittedRect(image);
    // A capture of the canvas's size is the canvas, and the arrow and the
    // discs are drawn over its own pixels: a frame handed over alone is never
    // copied (a copy is the dearest step at 1920x1080), a shared one once.
    const bool fills = image == m_canvas && frame.image.format() == QImage::Format_ARGB32;
    // Emptying frame.image drops its reference to the pixels; while two images share them,
    // painting on one makes Qt copy them.
    QImage canvas = fills ? std::exchange(frame.image, QImage())
                          : QImage(m_canvas, QImage::Format_ARGB32);
    if (!fills)
        canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!target.isEmpty()) {
        if (!fills)
            painter.drawImage(target, frame.image);
        drawPointer(painter, frame, image, target);
        drawClicks(painter, frame, image, target, clicks);
    }
    painter.end();
    return canvas;
}

void FrameComposer::drawPointer(QPainter &painter, const CapturedFrame &frame,
                                const QSize &image, const QRectF &target) const
{
    const QRect rect = frame.rect;
    if (!frame.cursorVisible || !rect.isValid() || rect.isEmpty())
        return;
    const double width = image.width();
    const double height = image.height();
    // Desktop position to image pixel: with a rect starting at 100 and 800 wide, captured as 1600
    // pixels, a cursor at 500 lands at 800.
    const QPointF c(width / rect.width() * (frame.cursorPos.x() - rect.left()),
                    height / rect.height() * (frame.cursorPos.y() - rect.top()));
    if (!insideImage(c, image))
        return;
    // The arrow grows with an enlarged image but never shrinks: a 3840 wide image shown at 1920
    // gives 0.5, raised to 1.
    const double sx = std::max(1.0, target.width() / width);
    const double sy = std::max(1.0, target.height() / height);
    drawArrow(painter, toTarget(c, image, target), sx, sy);
}

void FrameComposer::drawClicks(QPainter &painter, const CapturedFrame &frame,
                               const QSize &image, const QRectF &target,
                               const QMap<qint64, RecordedClick> &clicks) const
{
    const QRect rect = frame.rect;
    const bool rectValid = rect.isValid() && !rect.isEmpty();
    for (auto it = clicks.cbegin(); it != clicks.cend(); ++it) {
        const qint64 age = frame.ptsMs - it.key();
        // A negative age is a click made after this frame's time, which the map can already hold.
        if (age < 0 || age > ClickTimeline::visibleMs)
            continue;
        const RecordedClick &click = it.value();
        QPointF inImage;
        // The normalised position is preferred because it does not depend on the frame's rect; the
        // global one needs a valid rect to divide by.
        if (click.hasNormalised)
            inImage = QPointF(image.width() * click.normalised.x(),
                              image.height() * click.normalised.y());
        else if (rectValid)
            inImage = QPointF(image.width() * (click.global.x() - rect.x()) / rect.width(),
                              image.height() * (click.global.y() - rect.y()) / rect.height());
        else
            continue;
        if (insideImage(inImage, image))
            drawClickMarker(painter, toTarget(inImage, image, target), age);
    }
}
