#pragma once

#include "traffic/timelines/tlscertificatetimeline.h"
#include "traffic/timelines/tlscertificateobservation.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <memory>

// Classifies the certificate chain of every finished load of the main and the split
// view, per view, host and port, as first observed, reobserved or changed, and hands
// each observation as one self-contained JSON record to a writer on its own thread,
// which appends it to the acquisition's TLS certificate timeline (SQLite). It is also
// the live certificate panel's list model: the newest rows, exact counters and the
// hosts seen. Lives on the GUI thread; never throws: refusals and writer failures
// become lastError, the status "error" and writeError.
class TlsCertificateTimelineRecorder : public QAbstractListModel, public TlsCertificateTimeline
{
    Q_OBJECT
    Q_PROPERTY(quint64 totalObservationCount READ totalObservationCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 firstObservedCount READ firstObservedCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 reobservedCount READ reobservedCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 changedCount READ changedCount NOTIFY countsChanged)
    Q_PROPERTY(QStringList hosts READ hosts NOTIFY hostsChanged)
    Q_PROPERTY(QString sqliteOutputPath READ sqliteOutputPath CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString sqliteStatus READ sqliteStatus NOTIFY statusChanged)
    Q_PROPERTY(QString sqliteLastError READ sqliteLastError NOTIFY lastErrorChanged)

public:
    enum Role {
        SequenceRole = Qt::UserRole + 1,
        EventTypeRole,
        ProfileIdRole,
        ObservedAtUtcRole,
        UrlRole,
        HostRole,
        PortRole,
        TlsProtocolRole,
        LeafSubjectRole,
        LeafIssuerRole,
        LeafSha256Role,
        ValidFromUtcRole,
        ValidToUtcRole,
        ChainLengthRole,
        CertificateStatusRole,
        CertificateHasErrorRole,
        EvidenceRecordJsonRole,
    };
    Q_ENUM(Role)

    class Private;

    // viewLimit: the most rows the list keeps (the browser passes 2000); below 1 keeps none.
    TlsCertificateTimelineRecorder(const QString &sqlitePath, QObject *parent, int viewLimit);
    ~TlsCertificateTimelineRecorder() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // True when the record was handed to the writer; false (see lastError) when refused.
    // Any thread: from another one the call blocks until the recorder's thread ran it.
    Q_INVOKABLE bool recordObservation(TlsCertificateObservation observation) override;
    // Empties the live rows; counters, hosts, endpoint memory and the artifact stay.
    Q_INVOKABLE void clearView();
    // Ends recording and seals the artifact, once; any thread. True when the writer
    // reported no failure; later calls answer the first result. Waits for the sealing.
    Q_INVOKABLE bool finalize();
    // The same without waiting, on the recorder's thread: the sealing runs on the writer's
    // thread and finalizationReported follows, queued, once the writer reported (or at once,
    // queued, when it had). Recording has ended on return; a finalize() meanwhile waits for
    // the same sealing.
    void requestFinalization();
    void sealThen(QObject *context, std::function<void()> reported) override;
    // Finalised, and the writer reported the artifact complete and closed.
    bool sqliteFinalized() const override;
    // A refusal or a writer failure (each distinct text once in a row).
    void setError(const QString &message);

    quint64 totalObservationCount() const;
    quint64 firstObservedCount() const;
    quint64 reobservedCount() const;
    quint64 changedCount() const;
    QStringList hosts() const;
    QString sqliteOutputPath() const override;
    QString status() const;
    QString lastError() const override;
    QAbstractListModel *model() override;
    QString sqliteStatus() const;
    QString sqliteLastError() const override;

signals:
    void countsChanged();
    void hostsChanged();
    void statusChanged();
    void lastErrorChanged();
    void writeError(const QString &message);
    // One for each requestFinalization; the outcome is in sqliteFinalized and
    // sqliteLastError.
    void finalizationReported();

private:
    // The live rows send this model's row notifications.
    template <typename Row, typename Model>
    friend class TimelineRows;

    std::unique_ptr<Private> d;
};
