#pragma once

#include "traffic/timelines/cookietimeline.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <memory>

class QQuickWebEngineProfile;

// Records, for the whole browsing period of one acquisition, every cookie change of the
// attached web profiles and every cookie a profile held when it was attached, as one
// sequence-numbered stream of JSON records written one durable transaction at a time into
// the cookie timeline artifact (SQLite) by a writer on its own thread. It is also the live
// list model of the cookie panel: a bounded list of the semantic cookie events with exact
// counters. Lives on the GUI thread; never throws: failures become lastError, the status
// "error" and writeError, and recording goes on.
class CookieTimelineRecorder : public QAbstractListModel, public CookieTimeline
{
    Q_OBJECT
    Q_PROPERTY(quint64 totalEventCount READ totalEventCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 addedCount READ addedCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 updatedCount READ updatedCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 removedCount READ removedCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 unchangedCount READ unchangedCount NOTIFY countsChanged)
    Q_PROPERTY(quint64 existingCount READ existingCount NOTIFY countsChanged)
    Q_PROPERTY(QStringList domains READ domains NOTIFY domainsChanged)
    Q_PROPERTY(QString sqliteOutputPath READ sqliteOutputPath CONSTANT)
    Q_PROPERTY(QString captureFidelity READ captureFidelity CONSTANT)
    Q_PROPERTY(QString snapshotStatus READ snapshotStatus NOTIFY snapshotStatusChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum Role {
        SequenceRole = Qt::UserRole + 1,
        EventTypeRole,
        ProfileIdRole,
        ObservedAtUtcRole,
        NameRole,
        ValueRole,
        DomainRole,
        PathRole,
        ExpiresUtcRole,
        SessionCookieRole,
        SecureRole,
        HttpOnlyRole,
        SameSiteRole,
        PreviousValueRole,
        DetailsRole,
        ChangeCauseRole,
        PriorityRole,
        SourceSchemeRole,
        SourcePortRole,
        SourceTypeRole,
        PartitionedRole,
        PartitionKeyRole,
        PartitionKeyOpaqueRole,
        PartitionKeyCrossSiteAncestorRole,
        PartitionKeyNonceRole,
        PartitionKeyFromScriptRole,
        CreationUtcRole,
        LastAccessUtcRole,
        LastUpdateUtcRole,
        EquivalenceKeyRole,
        StrictUniqueKeyRole,
        EffectiveSecureRole,
        PersistentRole,
        DomainCookieRole,
        HostCookieRole,
        CreationTimeMicrosecondsRole,
        ExpirationTimeMicrosecondsRole,
        LastAccessTimeMicrosecondsRole,
        LastUpdateTimeMicrosecondsRole,
        PartitionKeyTopLevelSiteRole,
        PartitionKeySiteDebugStringRole,
        PartitionKeyHasNonceRole,
        PartitionKeySerializableRole,
        PartitionKeyForbidsUnpartitionedAccessRole,
        MetadataFidelityRole,
        PathBase64Role,
        EvidenceRecordJsonRole,
    };
    Q_ENUM(Role)

    // The fixed text of captureFidelity: what this recorder really observes.
    static const QString CaptureFidelity;

    // rowCapacity: the most rows the list keeps (the browser passes 2000); below 1 keeps none.
    CookieTimelineRecorder(const QString &sqlitePath, QObject *parent, int rowCapacity);
    ~CookieTimelineRecorder() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Attaches the profile's cookie store under "main" or "split" and asks for the cookies it
    // already holds; false (see lastError) when refused.
    bool attachProfile(QQuickWebEngineProfile *profile, const QString &profileId) override;
    // Ends recording and seals the artifact, once; any thread. True when the writer reported
    // no error. Waits for the sealing.
    bool finalize();
    // The same without waiting, on the recorder's thread: the sealing runs on the writer's
    // thread and finalizationReported follows, queued, once the writer reported (or at once,
    // queued, when it had). Recording has ended on return; a finalize() meanwhile waits for
    // the same sealing.
    void requestFinalization();
    void sealThen(QObject *context, std::function<void()> reported) override;
    // Finalised, and the writer reported the artifact complete and sealed.
    bool sqliteFinalized() const override;
    QString sqliteFinalizationError() const override;
    void reportError(const QString &message);

    // Empties the live list; the counters, the domains and the artifact stay.
    Q_INVOKABLE void clearView();

    quint64 totalEventCount() const;
    quint64 addedCount() const;
    quint64 updatedCount() const;
    quint64 removedCount() const;
    quint64 unchangedCount() const;
    quint64 existingCount() const;
    QStringList domains() const;
    QString sqliteOutputPath() const override;
    QString captureFidelity() const;
    QString snapshotStatus() const;
    QString status() const;
    QString lastError() const override;
    QAbstractListModel *model() override;

signals:
    void countsChanged();
    void domainsChanged();
    void snapshotStatusChanged();
    void statusChanged();
    void lastErrorChanged();
    void writeError(const QString &message);
    // One for each requestFinalization; the outcome is in sqliteFinalized and
    // sqliteFinalizationError.
    void finalizationReported();

private:
    // The live rows send this model's row notifications.
    template <typename Row, typename Model>
    friend class TimelineRows;

    struct Private;
    std::unique_ptr<Private> d;
};
