#pragma once

#include "overlay/clicktimeline.h"
#include "session/timeline/capturedframe.h"

#include <QImage>
#include <QRectF>
#include <QSize>

// Builds each output frame: the captured image fitted into the canvas (aspect
// kept, centred, black around it) with the pointer arrow where the frame saw
// the pointer and a fading red disc for every click of the 2 s before the
// frame's time. Runs on the recording's encoder thread.
class FrameComposer
{
public:
    explicit FrameComposer(const QSize &canvas);

    // A frame moved in gives up its image, which becomes the canvas when it
    // has the canvas's size.
    QImage compose(CapturedFrame frame, const QMap<qint64, RecordedClick> &clicks = {}) const;
    // Where an image of that size lands in the canvas.
    QRectF fittedRect(const QSize &image) const;

private:
    void drawPointer(QPainter &painter, const CapturedFrame &frame, const QSize &image,
                     const QRectF &target) const;
    void drawClicks(QPainter &painter, const CapturedFrame &frame, const QSize &image,
                    const QRectF &target, const QMap<qint64, RecordedClick> &clicks) const;

    QSize m_canvas;
};
