/*
 * Keeps clicks in a map ordered by recording millisecond. New ones are added as they arrive and
 * old ones are pruned only when clicksFor() asks for a frame's clicks; one mutex guards both
 * sides.
 */
#include "overlay/clicktimeline.h"

#include "session/timeline/recordingclock.h"

#include <QDateTime>
#include <QDebug>

namespace {

bool isUnit(double value)
{
    // NaN fails both comparisons, so it counts as no position.
    return value >= 0.0 && value <= 1.0;
}

} // namespace

qint64 ClickTimeline::add(double x, double y, double nx, double ny, qint64 timestampMs,
                          qint64 startWallMs, const RecordingClock &clock)
{
    RecordedClick click;
    click.global = QPointF(x, y);
    click.hasNormalised = isUnit(nx) && isUnit(ny);
    if (click.hasNormalised)
        click.normalised = QPointF(nx, ny);

    QMutexLocker locker(&m_mutex);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 raw = 0;
    if (timestampMs > 0 && startWallMs > 0)
        raw = qMax<qint64>(0, timestampMs - startWallMs);
    else if (clock.isStarted())
        raw = qMax<qint64>(0, clock.elapsedMs());
    const qint64 receiveDelay = timestampMs > 0 ? now - timestampMs : 0;
    qint64 key = raw;
    // insert() would replace a click already at that key, so a clash moves on: with 500 and 501
    // taken, raw 500 is stored at 502.
    while (m_clicks.contains(key))
        ++key;
    m_clicks.insert(key, click);
    qDebug() << "Recorder mouse click received" << "global" << click.global << "normalized"
             << click.normalised << "has normalized" << click.hasNormalised << "timestamp"
             << timestampMs << "receive delay ms" << receiveDelay << "raw recording ms" << raw
             << "overlay delay ms" << 0 << "display recording ms" << key;
    return key;
}

QMap<qint64, RecordedClick> ClickTimeline::clicksFor(qint64 ptsMs)
{
    QMutexLocker locker(&m_mutex);
    // Keys ascend, so checking the front is enough: pts 5000 drops 2999 and keeps 3000.
    while (!m_clicks.isEmpty() && m_clicks.firstKey() < ptsMs - visibleMs)
        m_clicks.erase(m_clicks.begin());
    return m_clicks;
}
