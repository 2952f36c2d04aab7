#pragma once

#include "review/models/reviewartifactconnection.h"
#include "review/models/timelineevent.h"
#include "review/models/timelinereadcontext.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The review's timeline of a finished acquisition: its evidences, the desktop recording's
// starts and ends, the cookie events and the TLS certificate observations in one list by
// UTC time, with the acquisition's span and how each source fared. Every file is opened
// read-only and checked before a row is read; a cookie or certificate artifact that cannot
// be read costs only its own source. The connections stay open until close, for the
// inspection of single events. GUI thread only.
class AcquisitionTimelineModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool available READ isAvailable NOTIFY availableChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString cookieError READ cookieError NOTIFY sourceCoverageChanged)
    Q_PROPERTY(QString certificateError READ certificateError NOTIFY sourceCoverageChanged)
    Q_PROPERTY(QString videoError READ videoError NOTIFY sourceCoverageChanged)
    Q_PROPERTY(bool evidenceAvailable READ evidenceAvailable NOTIFY sourceCoverageChanged)
    Q_PROPERTY(bool cookieAvailable READ cookieAvailable NOTIFY sourceCoverageChanged)
    Q_PROPERTY(bool certificateAvailable READ certificateAvailable NOTIFY sourceCoverageChanged)
    Q_PROPERTY(bool videoAvailable READ videoAvailable NOTIFY sourceCoverageChanged)
    Q_PROPERTY(qlonglong acquisitionStartUtcMs READ acquisitionStartUtcMs NOTIFY rangeChanged)
    Q_PROPERTY(qlonglong acquisitionEndUtcMs READ acquisitionEndUtcMs NOTIFY rangeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QVariantMap sourceCoverage READ sourceCoverage NOTIFY sourceCoverageChanged)

public:
    enum Role {
        StableIdRole = Qt::UserRole + 1 + StableIdField,
        SourceRole,
        TimestampUtcMsRole,
        TimestampUtcRole,
        SubtypeRole,
        TitleRole,
        SecondaryRole,
        DomainOrHostRole,
        ProfileRole,
        IconKeyRole,
        RunIdRole,
        SequenceRole,
        EvidenceRowIdRole,
        CocEventIdRole
    };
    Q_ENUM(Role)

    explicit AcquisitionTimelineModel(QObject *parent = nullptr);
    ~AcquisitionTimelineModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Loads the timeline afresh; true when it is available. Virtual for the tests' recording
    // double of the controller's review.
    Q_INVOKABLE virtual bool open(const QString &evidenceDbPath, const QString &cookieDbPath,
                                  const QString &certificateDbPath);
    Q_INVOKABLE virtual void close();
    // The events from startUtcMs to endUtcMs, both included, in model order.
    Q_INVOKABLE QVariantList eventsInRange(qlonglong startUtcMs, qlonglong endUtcMs) const;
    Q_INVOKABLE QVariantMap detail(const QString &stableId) const;
    Q_INVOKABLE QVariantMap preview(const QString &stableId) const;
    Q_INVOKABLE QVariantMap artifactVideo(const QString &stableId) const;
    Q_INVOKABLE QVariantMap videoClip(const QString &stableId,
                                      qlonglong clipDurationMs = 5000) const;
    // The event map of row; empty out of range.
    Q_INVOKABLE QVariantMap get(int row) const;

    bool isAvailable() const { return m_available; }
    QString error() const { return m_error; }
    QString cookieError() const { return m_cookieState.error; }
    QString certificateError() const { return m_certificateState.error; }
    QString videoError() const { return m_videoState.error; }
    bool evidenceAvailable() const { return m_evidenceState.available; }
    bool cookieAvailable() const { return m_cookieState.available; }
    bool certificateAvailable() const { return m_certificateState.available; }
    bool videoAvailable() const { return m_videoState.available; }
    qlonglong acquisitionStartUtcMs() const { return m_acquisitionStartUtcMs; }
    qlonglong acquisitionEndUtcMs() const { return m_acquisitionEndUtcMs; }
    int count() const { return int(m_events.size()); }
    QVariantMap sourceCoverage() const;

    // The event of that identity; null when there is none.
    const TimelineEvent *eventByStableId(const QString &stableId) const;
    // Where the desktop recording lies, as the last open placed it.
    const RecordingMapping &recordingMapping() const { return m_recording; }

signals:
    void availableChanged();
    void errorChanged();
    void rangeChanged();
    void countChanged();
    void sourceCoverageChanged();

private:
    struct SourceState
    {
        QString path;
        QString error;
        int count = 0;
        bool available = false;

        bool holdsSomething() const;
        // "available", "count", "path" and "error".
        QVariantMap toMap() const;
    };
    // How an artifact is checked and read after its opening.
    using ArtifactValidator = bool (*)(const ReviewArtifactConnection &, const QString &,
                                       QString *);
    using ArtifactReader = bool (*)(const QSqlDatabase &, const QString &, QList<TimelineEvent> *,
                                    QString *);

    bool loadEvidence(QList<TimelineEvent> *merged);
    void loadVideo(QList<TimelineEvent> *merged);
    void loadArtifact(const QString &baseName, ArtifactValidator validate, ArtifactReader read,
                      ReviewArtifactConnection *connection, SourceState *state,
                      QList<TimelineEvent> *merged);
    bool failEvidence(const QString &message);
    void replaceEvents(QList<TimelineEvent> events);
    void combineRange();
    void releaseConnections();
    // What the inspection of one event reads, for one call.
    TimelineReadContext readContext() const;

    QList<TimelineEvent> m_events;
    QHash<QString, qint32> m_rowOfStableId;
    ReviewArtifactConnection m_evidenceDatabase;
    ReviewArtifactConnection m_cookieDatabase;
    ReviewArtifactConnection m_certificateDatabase;
    SourceState m_evidenceState;
    SourceState m_cookieState;
    SourceState m_certificateState;
    SourceState m_videoState;
    RecordingMapping m_recording;
    QString m_error;
    qint64 m_acquisitionStartUtcMs = 0;
    qint64 m_acquisitionEndUtcMs = 0;
    bool m_available = false;
};
