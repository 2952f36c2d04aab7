// The storage members of AcquisitionInformationModel.
#include "acquisitioninformationmodel.h"

#include "acquisitionpaths.h"
#include "backgroundresult.h"
#include "bytecount.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QtConcurrent>

// Only stores the paths and prepares the timer; the first disk access waits for a refresh or for
// monitoring to begin.
void AcquisitionInformationModel::setUp(const QString &acquisitionId,
                                        const QString &acquisitionDirectory,
                                        const QString &evidenceRootDirectory,
                                        const QString &databaseFile)
{
    m_acquisitionId = acquisitionId.trimmed();
    m_acquisitionDirectory = AcquisitionPaths::normalized(acquisitionDirectory);
    m_evidenceRootDirectory = AcquisitionPaths::normalized(evidenceRootDirectory);
    m_databaseFile = AcquisitionPaths::normalized(databaseFile);
    // Single shot, so the 3000 ms count from the end of one measurement to the start of the next,
    // and a slow walk is not overtaken by further timeouts.
    m_storageTimer.setSingleShot(true);
    m_storageTimer.setInterval(StorageRescanMs);
    connect(&m_storageTimer, &QTimer::timeout, this,
            &AcquisitionInformationModel::refreshStorageMetrics);
}

AcquisitionInformationModel::StorageMetrics AcquisitionInformationModel::measureStorage(
    const QString &acquisitionDirectory)
{
    StorageMetrics metrics;
    if (!QFileInfo(acquisitionDirectory).isDir())
        return metrics;
    const QString root = AcquisitionPaths::resolved(acquisitionDirectory);
    if (root.isEmpty())
        return metrics;
    metrics.diskSpaceLeftBytes = AcquisitionPaths::availableBytes(root);
    QDirIterator files(root, AcquisitionPaths::listing, QDirIterator::Subdirectories);
    // The walk starts at the resolved folder and passes through no link, so a listed path is
    // its own resolved form: resolving each again (a system call per path segment) would
    // only repeat the walk.
    while (files.hasNext()) {
        files.next();
        const QFileInfo file = files.fileInfo();
        if (AcquisitionPaths::liesWithin(file.filePath(), root))
            metrics.totalBytes = ByteCount::saturatingAdd(metrics.totalBytes, file.size());
    }
    // An empty folder is ready as well, with a total of 0; only the early returns above leave this
    // false.
    metrics.ready = true;
    return metrics;
}

QString AcquisitionInformationModel::totalSize() const
{
    return ByteCount::text(m_totalBytes);
}

QString AcquisitionInformationModel::diskSpaceLeft() const
{
    return ByteCount::text(m_diskSpaceLeftBytes);
}

void AcquisitionInformationModel::refreshStorageMetrics()
{
    // One background operation at a time; the call is not remembered.
    if (busy())
        return;
    m_storageTimer.stop();
    // Set before the work starts, so that busy() turns away a second measurement and makes
    // refresh() wait.
    m_storageMetricsRunning = true;
    // A walk that ended with an exception leaves the figures as they were.
    whenReady(this,
              QtConcurrent::run(&AcquisitionInformationModel::measureStorage,
                                m_acquisitionDirectory),
              [this](const StorageMetrics &metrics, bool) { storageMeasured(metrics); });
}

// Runs in the model's thread. A missing folder and a failed walk both arrive as metrics that are
// not ready, and the last figures stay.
void AcquisitionInformationModel::storageMeasured(const StorageMetrics &metrics)
{
    if (metrics.ready)
        applyStorageMetrics(metrics);
    // Must come before continueAfterWork(), which would otherwise find the model busy and let the
    // monitoring stop.
    m_storageMetricsRunning = false;
    continueAfterWork();
}

void AcquisitionInformationModel::continueAfterWork()
{
    // A pending refresh goes before the timer: it measures the storage itself and returns here
    // when it ends, where the timer is then started.
    if (m_refreshPending) {
        m_refreshPending = false;
        // Queued to the event loop, so the scan starts only after the current result has been
        // fully handled.
        QTimer::singleShot(0, this, &AcquisitionInformationModel::refresh);
    } else if (m_monitorCount > 0 && !busy()) {
        m_storageTimer.start();
    }
}

// Each figure is stored before its signal and announced only when it differs, so an unchanged
// measurement does not disturb bindings.
void AcquisitionInformationModel::applyStorageMetrics(const StorageMetrics &metrics)
{
    if (m_totalBytes != metrics.totalBytes) {
        m_totalBytes = metrics.totalBytes;
        emit totalBytesChanged();
    }
    if (m_diskSpaceLeftBytes != metrics.diskSpaceLeftBytes) {
        m_diskSpaceLeftBytes = metrics.diskSpaceLeftBytes;
        emit diskSpaceLeftChanged();
    }
    // Goes from false to true once; a later failed measurement does not take it back.
    if (!m_storageMetricsReady) {
        m_storageMetricsReady = true;
        emit storageMetricsReadyChanged();
    }
}

void AcquisitionInformationModel::beginStorageMonitoring()
{
    // Only the first client measures at once. If work is running then, the call does nothing, but
    // the raised count makes continueAfterWork() start the timer.
    if (m_monitorCount++ == 0)
        refreshStorageMetrics();
}

void AcquisitionInformationModel::endStorageMonitoring()
{
    // A surplus call must not push the count below 0, or the next client's begin would not start a
    // measurement.
    if (m_monitorCount <= 0)
        return;
    // A measurement already running still finishes and is applied; with the count at 0 no other
    // follows it.
    if (--m_monitorCount == 0)
        m_storageTimer.stop();
}
