// The evidence list of AcquisitionInformationModel: its rows and roles and the
// scan that refreshes them, one background operation at a time.
#include "acquisitioninformationmodel.h"

#include "backgroundresult.h"
#include "bytecount.h"

#include <QtConcurrent>

int AcquisitionInformationModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only below the invalid root index, and a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AcquisitionInformationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0
        || index.row() >= m_rows.size())
        return {};
    const EvidenceRow &row = m_rows.at(index.row());
    switch (role) {
    case EvidenceIdRole:
        return row.evidenceId;
    case EvidenceTypeRole:
        return row.evidenceType;
    case SizeBytesRole:
        return row.sizeBytes;
    case SizeDisplayRole:
        return ByteCount::text(row.sizeBytes);
    default:
        return {};
    }
}

QHash<int, QByteArray> AcquisitionInformationModel::roleNames() const
{
    return {{EvidenceIdRole, "evidenceId"},
            {EvidenceTypeRole, "evidenceType"},
            {SizeBytesRole, "sizeBytes"},
            {SizeDisplayRole, "sizeDisplay"}};
}

// Starts a scan on the thread pool and returns at once; scanned() later takes the result over in
// this object's thread.
void AcquisitionInformationModel::refresh()
{
    // Refreshes asked during work collapse into one, run when it ends.
    if (busy()) {
        m_refreshPending = true;
        return;
    }
    m_refreshPending = false;
    // The scan measures the storage too, so a waiting re-measurement is dropped;
    // continueAfterWork() starts the timer again if monitoring goes on.
    m_storageTimer.stop();
    if (!m_lastError.isEmpty()) {
        m_lastError.clear();
        emit lastErrorChanged();
    }
    m_loading = true;
    emit loadingChanged();
    // The scan is static and works on copies of these strings, so the worker never touches the
    // model's members.
    whenReady(this,
              QtConcurrent::run(&AcquisitionInformationModel::scanAcquisition, m_acquisitionId,
                                m_acquisitionDirectory, m_evidenceRootDirectory, m_databaseFile),
              [this](ScanResult result, bool ok) {
                  // After an exception the result is a default one: scanned() then empties the
                  // list and shows this error, but leaves the storage figures alone.
                  if (!ok)
                      result.error = loadError();
                  scanned(result);
              });
}

void AcquisitionInformationModel::scanned(const ScanResult &result)
{
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = result.rows;
    endResetModel();
    if (m_rows.size() != before)
        emit evidenceCountChanged();
    // Without a resolvable acquisition folder the earlier figures stay.
    if (result.storageMetricsReady)
        applyStorageMetrics({result.totalBytes, result.diskSpaceLeftBytes, true});
    if (m_lastError != result.error) {
        m_lastError = result.error;
        emit lastErrorChanged();
    }
    // Cleared before continueAfterWork(), which starts the timer only when busy() is false.
    m_loading = false;
    emit loadingChanged();
    continueAfterWork();
}
