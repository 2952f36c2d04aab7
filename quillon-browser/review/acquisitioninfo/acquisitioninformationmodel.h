#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QTimer>

// The acquisition's evidence list and storage figures, read from its database
// and folders. The storage figures are re-measured every 3000 ms while at least
// one client monitors them; all disk reading runs on the global thread pool.
class AcquisitionInformationModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString acquisitionId READ acquisitionId CONSTANT)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(QString totalSize READ totalSize NOTIFY totalBytesChanged)
    Q_PROPERTY(qint64 diskSpaceLeftBytes READ diskSpaceLeftBytes NOTIFY diskSpaceLeftChanged)
    Q_PROPERTY(QString diskSpaceLeft READ diskSpaceLeft NOTIFY diskSpaceLeftChanged)
    Q_PROPERTY(bool storageMetricsReady READ storageMetricsReady NOTIFY storageMetricsReadyChanged)
    Q_PROPERTY(int evidenceCount READ evidenceCount NOTIFY evidenceCountChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum Role {
        EvidenceIdRole = Qt::UserRole + 1,
        EvidenceTypeRole,
        SizeBytesRole,
        SizeDisplayRole
    };
    Q_ENUM(Role)

    // One evidence of the list: the bytes of its own files and the type its
    // records give; typePriority ranks the record column the type came from.
    struct EvidenceRow
    {
        QString evidenceId;
        QString evidenceType;
        qint64 sizeBytes = 0;
        int typePriority = 0;
    };

    // What one evidence scan found; storageMetricsReady as in StorageMetrics.
    struct ScanResult
    {
        QList<EvidenceRow> rows;
        qint64 totalBytes = 0;
        qint64 diskSpaceLeftBytes = 0;
        bool storageMetricsReady = false;
        QString error;
    };

    // What one measurement of the acquisition folder found; not ready when the
    // folder is missing or cannot be resolved.
    struct StorageMetrics
    {
        qint64 totalBytes = 0;
        qint64 diskSpaceLeftBytes = 0;
        bool ready = false;
    };

    // Interval of the storage re-measurement while monitored.
    static constexpr int StorageRescanMs = 3000;

    AcquisitionInformationModel(const QString &acquisitionId, const QString &acquisitionDirectory,
                                const QString &evidenceRootDirectory,
                                const QString &acquisitionDbFile, QObject *parent = nullptr);
    ~AcquisitionInformationModel() override;

    // The bytes of every file below the folder whose resolved path stays inside
    // it (links neither counted nor followed) and the bytes free to the user on
    // its volume. Reads only its argument: runs on any thread.
    static StorageMetrics measureStorage(const QString &acquisitionDirectory);
    // The evidence of the acquisition's database records, each with the bytes
    // of its files below the evidence root, newest first, and the storage
    // figures. Reads the database read-only; runs on any thread.
    static ScanResult scanAcquisition(const QString &acquisitionId,
                                      const QString &acquisitionDirectory,
                                      const QString &evidenceRootDirectory,
                                      const QString &databaseFile);
    // "Acquisition information could not be loaded."
    static QString loadError();

    QString acquisitionId() const { return m_acquisitionId; }

    qint64 totalBytes() const { return m_totalBytes; }
    qint64 diskSpaceLeftBytes() const { return m_diskSpaceLeftBytes; }
    QString totalSize() const;
    QString diskSpaceLeft() const;
    bool storageMetricsReady() const { return m_storageMetricsReady; }
    int evidenceCount() const { return int(m_rows.size()); }
    bool loading() const { return m_loading; }
    QString lastError() const { return m_lastError; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshStorageMetrics();
    Q_INVOKABLE void beginStorageMonitoring();
    Q_INVOKABLE void endStorageMonitoring();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void totalBytesChanged();
    void diskSpaceLeftChanged();
    void storageMetricsReadyChanged();
    void evidenceCountChanged();
    void loadingChanged();
    void lastErrorChanged();

private:
    // Shared by every constructor of the model.
    void setUp(const QString &acquisitionId, const QString &acquisitionDirectory,
               const QString &evidenceRootDirectory, const QString &databaseFile);
    void applyStorageMetrics(const StorageMetrics &metrics);
    void storageMeasured(const StorageMetrics &metrics);
    void scanned(const ScanResult &result);
    // After either background operation: the pending refresh, else the next
    // re-measurement while monitored.
    void continueAfterWork();
    bool busy() const { return m_loading || m_storageMetricsRunning; }

    QString m_acquisitionId;
    QString m_acquisitionDirectory;
    QString m_evidenceRootDirectory;
    QString m_databaseFile;
    QList<EvidenceRow> m_rows;
    qint64 m_totalBytes = 0;
    qint64 m_diskSpaceLeftBytes = 0;
    bool m_storageMetricsReady = false;
    QString m_lastError;
    bool m_loading = false;
    bool m_refreshPending = false;
    bool m_storageMetricsRunning = false;
    int m_monitorCount = 0;
    QTimer m_storageTimer{this};
};
