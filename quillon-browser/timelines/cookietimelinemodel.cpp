#include "timelines/cookietimelinerecorderprivate.h"

int CookieTimelineRecorder::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant CookieTimelineRecorder::data(const QModelIndex &, int) const
{
    return {};
}

QHash<int, QByteArray> CookieTimelineRecorder::roleNames() const
{
    return {};
}

void CookieTimelineRecorder::clearView() {}

quint64 CookieTimelineRecorder::totalEventCount() const
{
    return d->totalEventCount;
}

quint64 CookieTimelineRecorder::addedCount() const
{
    return d->addedCount;
}

quint64 CookieTimelineRecorder::updatedCount() const
{
    return d->updatedCount;
}

quint64 CookieTimelineRecorder::removedCount() const
{
    return d->removedCount;
}

quint64 CookieTimelineRecorder::unchangedCount() const
{
    return d->unchangedCount;
}

quint64 CookieTimelineRecorder::existingCount() const
{
    return d->existingCount;
}

QStringList CookieTimelineRecorder::domains() const
{
    return {};
}

QString CookieTimelineRecorder::sqliteOutputPath() const
{
    return d->sqlitePath;
}

QString CookieTimelineRecorder::captureFidelity() const
{
    return CaptureFidelity;
}

QString CookieTimelineRecorder::snapshotStatus() const
{
    return d->snapshotStatus;
}

QString CookieTimelineRecorder::status() const
{
    return d->status;
}

QString CookieTimelineRecorder::lastError() const
{
    return d->lastError;
}

void CookieTimelineRecorder::Private::appendRow(const CookieTimelineRow &) {}
