/*
 * Runs a duration probe on the global thread pool and reports it through a watcher, whose finished
 * handler runs on this object's thread, so m_probing needs no lock.
 */
#include "controller/review/reviewvideodurationprobe.h"

#include "review/mediaduration/mediaduration.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

void ReviewVideoDurationProbe::probe(const QString &sourceUrl)
{
    if (sourceUrl.isEmpty() || m_probing.contains(sourceUrl))
        return;
    m_probing.insert(sourceUrl);
    auto *watcher = new QFutureWatcher<qlonglong>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sourceUrl] {
        qlonglong duration = 0;
        try {
            // result() throws when the task threw; a negative duration such as -1 becomes 0, like
            // a failure.
            duration = std::max<qlonglong>(watcher->result(), 0);
        } catch (...) {
            duration = 0;
        }
        // Removed before the signal, so that a slot may probe the same source again.
        m_probing.remove(sourceUrl);
        watcher->deleteLater();
        emit probed(sourceUrl, duration);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [sourceUrl] {
        return qlonglong(probeMediaDurationMs(sourceUrl));
    }));
}
