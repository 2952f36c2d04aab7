/*
 * Merges the events of an evidence, a cookie and a certificate database into one list in time
 * order, served as rows, time ranges and single events by stable id. open() first resets through
 * close(), then needs the evidence to load, while the other sources are optional and keep their
 * failures in their own state. m_events must stay sorted, because the range search and the overall
 * range rely on it, and m_rowOfStableId must match its rows. The connections outlive a successful
 * open(), since the detail functions are handed their handles on demand.
 */
#include "review/models/acquisitiontimelinemodel.h"

#include "review/models/desktoprecordingmapping.h"
#include "review/models/timelinedatabasevalidation.h"
#include "review/models/timelineeventdetails.h"
#include "review/models/timelineeventsources.h"
#include "review/models/timelinepreview.h"
#include "review/models/timelinevideo.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString normalisedPath(const QString &path)
{
    // A blank input stays an empty text, which holdsSomething() reads as no path given.
    const QString trimmed = path.trimmed();
    return trimmed.isEmpty() ? QString() : QFileInfo(trimmed).absoluteFilePath();
}

// Time first; at equal times certificate, cookie, evidence, video (their source texts sort
// so); then each source's own identity, which makes the order total.
bool eventBefore(const TimelineEvent &a, const TimelineEvent &b)
{
    if (a.timestampUtcMs != b.timestampUtcMs)
        return a.timestampUtcMs < b.timestampUtcMs;
    if (a.source != b.source)
        return a.source < b.source;
    switch (a.kind) {
    case EvidenceSource:
        return a.evidenceRowId < b.evidenceRowId;
    case VideoSource:
        return a.cocEventId < b.cocEventId;
    // Cookie and certificate events leave the switch to be ordered by run, then by sequence within
    // the run.
    case CookieSource:
    case CertificateSource:
        break;
    }
    if (a.runId != b.runId)
        return a.runId < b.runId;
    return a.sequence < b.sequence;
}

// std::lower_bound passes the event first and std::upper_bound the time first, hence two helpers
// with their arguments swapped.
bool timeBefore(const TimelineEvent &event, qint64 utcMs)
{
    return event.timestampUtcMs < utcMs;
}

bool timeAfter(qint64 utcMs, const TimelineEvent &event)
{
    return utcMs < event.timestampUtcMs;
}

} // namespace

AcquisitionTimelineModel::AcquisitionTimelineModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The connections go without signals: nobody listens to a model being destroyed.
AcquisitionTimelineModel::~AcquisitionTimelineModel()
{
    releaseConnections();
}

int AcquisitionTimelineModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a list have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : count();
}

QVariant AcquisitionTimelineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= count())
        return {};
    // A field's number is its role's distance from StableIdRole, so the role enum and the field
    // list must keep the same order. Roles below StableIdRole give a negative number and no value,
    // except the display role, which shows the title.
    const int field = role == Qt::DisplayRole ? TitleField : role - StableIdRole;
    if (field < 0 || field >= TimelineEventFieldCount)
        return {};
    return timelineEventValue(m_events.at(index.row()), field);
}

QHash<int, QByteArray> AcquisitionTimelineModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int field = 0; field < TimelineEventFieldCount; ++field)
        names.insert(StableIdRole + field, timelineEventFieldName(field));
    return names;
}

bool AcquisitionTimelineModel::open(const QString &evidenceDbPath, const QString &cookieDbPath,
                                    const QString &certificateDbPath)
{
    // Must come before the paths are stored, because close() resets the source states that hold
    // them.
    close();
    m_evidenceState.path = normalisedPath(evidenceDbPath);
    m_cookieState.path = normalisedPath(cookieDbPath);
    m_certificateState.path = normalisedPath(certificateDbPath);
    // Video events are read from the evidence database, so the two states share a path.
    m_videoState.path = m_evidenceState.path;

    QList<TimelineEvent> merged;
    // The recording map and the acquisition bounds come from this database as well, so nothing is
    // shown without it. On failure the list stays empty and m_available false, as close() left
    // them, while the paths and the error remain for sourceCoverage().
    if (!loadEvidence(&merged))
        return false;
    loadVideo(&merged);
    loadArtifact(QStringLiteral("AcquisitionTimeline-Cookie"), validateCookieSchema,
                 readCookieEvents, &m_cookieDatabase, &m_cookieState, &merged);
    loadArtifact(QStringLiteral("AcquisitionTimeline-Certificate"), validateCertificateSchema,
                 readCertificateEvents, &m_certificateDatabase, &m_certificateState, &merged);
    // Sorting precedes replaceEvents(), which builds the index from the final rows, and
    // combineRange(), which takes the first and last rows as the earliest and latest times.
    std::sort(merged.begin(), merged.end(), eventBefore);
    replaceEvents(std::move(merged));
    mapDesktopRecording(m_evidenceState.path, m_evidenceDatabase.database(), &m_recording);
    readAcquisitionBounds(m_evidenceDatabase.database(), &m_acquisitionStartUtcMs,
                          &m_acquisitionEndUtcMs);
    combineRange();
    // The property signals wait until rows, range and coverage agree, so their handlers read a
    // finished state.
    m_available = true;
    emit availableChanged();
    emit countChanged();
    emit rangeChanged();
    emit sourceCoverageChanged();
    return true;
}

bool AcquisitionTimelineModel::loadEvidence(QList<TimelineEvent> *merged)
{
    QString error;
    // Validation runs only on a database that opened, and error holds the text of whichever step
    // failed.
    if (!openReadOnlyDatabase(m_evidenceState.path, QStringLiteral("AcquisitionTimeline-Evidence"),
                              &m_evidenceDatabase, &error)
        || !validateAcquisitionSchema(m_evidenceDatabase, &error))
        return failEvidence(error);
    QList<TimelineEvent> events;
    if (!readEvidenceEvents(m_evidenceDatabase.database(), m_evidenceState.path, &events, &error))
        return failEvidence(error);
    m_evidenceState.count = int(events.size());
    m_evidenceState.available = true;
    merged->append(std::move(events));
    return true;
}

bool AcquisitionTimelineModel::failEvidence(const QString &message)
{
    m_error = message;
    m_evidenceState.error = message;
    // After a failed validation or read the evidence database is still open, so it is closed here.
    releaseConnections();
    emit errorChanged();
    emit sourceCoverageChanged();
    return false;
}

void AcquisitionTimelineModel::loadVideo(QList<TimelineEvent> *merged)
{
    QList<TimelineEvent> events;
    QString error;
    if (!readVideoLifecycleEvents(m_evidenceDatabase.database(), m_videoState.path, &events,
                                  &error)) {
        // The connection belongs to the evidence source, so unlike loadArtifact() this failure
        // leaves it open.
        m_videoState.error = error;
        return;
    }
    m_videoState.count = int(events.size());
    // A database without video events is no failure: available is false, yet error stays empty.
    // Cookie and certificate sources, by contrast, count as available once read, even with no
    // events.
    m_videoState.available = !events.isEmpty();
    merged->append(std::move(events));
}

// A failure after the opening closes the handle; the name stays registered until close.
void AcquisitionTimelineModel::loadArtifact(const QString &baseName, ArtifactValidator validate,
                                            ArtifactReader read,
                                            ReviewArtifactConnection *connection,
                                            SourceState *state, QList<TimelineEvent> *merged)
{
    QString error;
    if (!openReadOnlyDatabase(state->path, baseName, connection, &error)) {
        state->error = error;
        connection->database().close();
        return;
    }
    QList<TimelineEvent> events;
    // Validation comes before reading, and the events go into a local list first, so a reader that
    // fails halfway adds none to merged.
    if (!validate(*connection, state->path, &error)
        || !read(connection->database(), state->path, &events, &error)) {
        state->error = error;
        connection->database().close();
        return;
    }
    state->count = int(events.size());
    state->available = true;
    merged->append(std::move(events));
}

void AcquisitionTimelineModel::replaceEvents(QList<TimelineEvent> events)
{
    beginResetModel();
    m_events = std::move(events);
    endResetModel();
    m_rowOfStableId.clear();
    m_rowOfStableId.reserve(m_events.size());
    // Should two events share a stable id, the later row takes its entry.
    for (qsizetype row = 0; row < m_events.size(); ++row)
        m_rowOfStableId.insert(m_events.at(row).stableId, qint32(row));
}

// The stored span widened to the events; an unknown end lies a second from the known one.
void AcquisitionTimelineModel::combineRange()
{
    // 0 stands for an unknown end. Stored bounds of 5000 and 0 with events from 4000 to 9000
    // become 4000 to 9000; stored bounds of 1000 and 20000 already enclose those events and stay.
    qint64 &start = m_acquisitionStartUtcMs;
    qint64 &end = m_acquisitionEndUtcMs;
    if (!m_events.isEmpty()) {
        const qint64 first = m_events.constFirst().timestampUtcMs;
        const qint64 last = m_events.constLast().timestampUtcMs;
        if (start == 0 || start >= first)
            start = first;
        if (end == 0 || end <= last)
            end = last;
    }
    // Reached with one end known and no events, for instance: a start of 5000 gives an end of
    // 6000.
    if (start == 0 && end != 0)
        start = end - 1000;
    else if (end == 0 && start != 0)
        end = start + 1000;
    // Keeps the range from having no width: a single event at 7000 without stored bounds gives
    // 7000 to 8000. With neither events nor bounds both ends stay 0, which close() reads as no
    // range.
    if (start == end && (!m_events.isEmpty() || start != 0))
        end = start + 1000;
}

void AcquisitionTimelineModel::close()
{
    // What is about to change is noted before anything is cleared and signalled at the end, so
    // handlers see the closed model, and closing an empty one emits nothing.
    const bool hadEvents = !m_events.isEmpty();
    const bool wasAvailable = m_available;
    const bool hadError = !m_error.isEmpty();
    const bool hadRange = m_acquisitionStartUtcMs != 0 || m_acquisitionEndUtcMs != 0;
    const bool hadCoverage = m_evidenceState.holdsSomething() || m_cookieState.holdsSomething()
                             || m_certificateState.holdsSomething()
                             || m_videoState.holdsSomething();

    releaseConnections();
    if (hadEvents) {
        beginResetModel();
        m_events.clear();
        endResetModel();
    }
    m_rowOfStableId.clear();
    m_evidenceState = m_cookieState = m_certificateState = m_videoState = SourceState();
    m_recording = RecordingMapping();
    m_error.clear();
    m_acquisitionStartUtcMs = m_acquisitionEndUtcMs = 0;
    m_available = false;

    if (wasAvailable)
        emit availableChanged();
    if (hadError)
        emit errorChanged();
    if (hadEvents)
        emit countChanged();
    if (hadRange)
        emit rangeChanged();
    if (hadCoverage)
        emit sourceCoverageChanged();
}

void AcquisitionTimelineModel::releaseConnections()
{
    m_evidenceDatabase.close();
    m_cookieDatabase.close();
    m_certificateDatabase.close();
}

QVariantList AcquisitionTimelineModel::eventsInRange(qlonglong startUtcMs,
                                                     qlonglong endUtcMs) const
{
    QVariantList maps;
    // Equal bounds are valid and find the events at exactly that time; an inverted range gives an
    // empty list.
    if (endUtcMs < startUtcMs || m_events.isEmpty())
        return maps;
    // Both ends are inclusive: with events at 1000, 2000, 2000 and 3000, the range 1000 to 2000
    // gives three. The second search can start at first because the end does not lie before the
    // start.
    const auto first =
        std::lower_bound(m_events.cbegin(), m_events.cend(), startUtcMs, timeBefore);
    const auto last = std::upper_bound(first, m_events.cend(), endUtcMs, timeAfter);
    maps.reserve(last - first);
    for (auto event = first; event != last; ++event)
        maps.append(eventToMap(*event));
    return maps;
}

TimelineReadContext AcquisitionTimelineModel::readContext() const
{
    // The values are matched by position, so their order has to follow the members of
    // TimelineReadContext.
    return {m_evidenceDatabase.database(), m_cookieDatabase.database(),
            m_certificateDatabase.database(), m_evidenceState.path, m_recording};
}

QVariantMap AcquisitionTimelineModel::detail(const QString &stableId) const
{
    // An unknown id is passed on with a null event, here and in the three functions below.
    return timelineEventDetail(stableId, eventByStableId(stableId), readContext());
}

QVariantMap AcquisitionTimelineModel::preview(const QString &stableId) const
{
    return timelineEvidencePreview(stableId, eventByStableId(stableId), readContext());
}

QVariantMap AcquisitionTimelineModel::artifactVideo(const QString &stableId) const
{
    return timelineArtifactVideo(stableId, eventByStableId(stableId), readContext());
}

QVariantMap AcquisitionTimelineModel::videoClip(const QString &stableId,
                                                qlonglong clipDurationMs) const
{
    // Takes no database handles: the clip depends on the event and on the recording map filled by
    // open().
    return timelineVideoClip(stableId, eventByStableId(stableId), m_recording, clipDurationMs);
}

bool AcquisitionTimelineModel::SourceState::holdsSomething() const
{
    // A path alone counts, because toMap() shows it; close() then announces the change even for a
    // source that failed to load.
    return available || !error.isEmpty() || !path.isEmpty();
}

QVariantMap AcquisitionTimelineModel::SourceState::toMap() const
{
    return {{QStringLiteral("available"), available},
            {QStringLiteral("count"), count},
            {QStringLiteral("path"), path},
            {QStringLiteral("error"), error}};
}

QVariantMap AcquisitionTimelineModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return eventToMap(m_events.at(row));
}

QVariantMap AcquisitionTimelineModel::sourceCoverage() const
{
    return {{QStringLiteral("evidence"), m_evidenceState.toMap()},
            {QStringLiteral("cookie"), m_cookieState.toMap()},
            {QStringLiteral("certificate"), m_certificateState.toMap()},
            {QStringLiteral("video"), m_videoState.toMap()}};
}

const TimelineEvent *AcquisitionTimelineModel::eventByStableId(const QString &stableId) const
{
    const auto found = m_rowOfStableId.constFind(stableId);
    // The size test covers an index that outlives its rows: close() ends the model reset before it
    // clears the index, and a reset handler may ask for an id in between.
    if (found == m_rowOfStableId.cend() || *found >= m_events.size())
        return nullptr;
    // Points into m_events, so it is valid until the next open() or close() and must not be kept.
    return &m_events.at(*found);
}
