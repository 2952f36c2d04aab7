#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QtGlobal>

// One captured frame: made by the capture, stamped and queued by the worker,
// composed into the canvas and encoded.
struct CapturedFrame
{
    QImage image; // ARGB32; null when the tick produced nothing
    QRect rect;   // what was captured, in root coordinates
    qint64 capturedAtMs = 0; // wall clock, ms since 1970 UTC
    qint64 frameTime = 0;    // monotonic, 100-ns ticks
    QPointF cursorPos;
    bool cursorVisible = false;
    bool held = false; // repeats the last frame of a minimised window
    qint64 ptsMs = -1; // on the recording timeline
};
