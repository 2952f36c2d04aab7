#pragma once

#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QtGlobal>

class RecordingClock;

// A click to draw: where it was and, when known, where inside the captured area.
struct RecordedClick
{
    QPointF global;
    QPointF normalised; // (0, 0) without one
    bool hasNormalised = false;
};

// The clicks by timeline millisecond, at most one per key. Registered on the
// main thread, read by the composer on the worker: each reader takes a
// shared copy under the mutex and draws from it without the lock.
class ClickTimeline
{
public:
    static constexpr qint64 visibleMs = 2000;

    // Places the click at its wall-clock time on the timeline started at
    // startWallMs (the next free millisecond); without either, at the
    // timeline's current time. Returns its key.
    qint64 add(double x, double y, double nx, double ny, qint64 timestampMs, qint64 startWallMs,
               const RecordingClock &clock);
    // Forgets the clicks more than visibleMs before pts and returns the rest.
    QMap<qint64, RecordedClick> clicksFor(qint64 ptsMs);

private:
    QMutex m_mutex;
    QMap<qint64, RecordedClick> m_clicks;
};
