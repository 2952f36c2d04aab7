#include "traffic/timelines/cookietimelinerecorderprivate.h"

#include "enginebridge/cookiesnapshot.h"

#include <algorithm>

namespace {

const QString OrderingNote = QStringLiteral(
    "The live listener is connected before the snapshot is requested, so there is no capture "
    "gap. The DevTools snapshot reply and the cookie store's signals travel separately, and "
    "the engine bridge holds each store signal back briefly to pair it, so replies and live "
    "changes may overlap; overlapping snapshot rows never replace live state.");
const QString FailedReason = QStringLiteral(
    "The DevTools cookie snapshot reported failure or timed out; live change capture remains "
    "active.");
const QString IncompleteReason = QStringLiteral(
    "Recorder finalization began before the DevTools cookie snapshot reply arrived. Live change "
    "records remain preserved.");
const QString OverlapDetails = QStringLiteral(
    "Cookie was present in the start-up snapshot, but an overlapping live change for the same "
    "equivalence key was already observed. The snapshot item is retained without rolling back "
    "the live recorder state.");
const QString SnapshotDetails = QStringLiteral(
    "Cookie was returned by the completed start-up snapshot (DevTools Network.getAllCookies).");

const QString Failed = QStringLiteral("failed");

// Snapshot order: equivalence key, then strict unique key, both as unsigned bytes.
bool snapshotOrderLess(const CanonicalCookieRecord &left, const CanonicalCookieRecord &right)
{
    if (left.equivalenceKey != right.equivalenceKey)
        return left.equivalenceKey < right.equivalenceKey;
    return left.strictUniqueKey < right.strictUniqueKey;
}

QList<CanonicalCookieRecord> snapshotRecords(const QList<EngineCookie> &cookies)
{
    QList<CanonicalCookieRecord> records;
    for (const EngineCookie &cookie : cookies) {
        if (cookie.isValid())
            records.append(makeCanonicalCookieRecord(cookie));
    }
    std::sort(records.begin(), records.end(), snapshotOrderLess);
    return records;
}

} // namespace

bool CookieTimelineRecorder::Private::attachProfile(QQuickWebEngineProfile *profile,
                                                    const QString &profileId)
{
    if (const QString refusal = attachmentRefusal(profile, profileId); !refusal.isEmpty()) {
        owner->reportError(refusal);
        return false;
    }
    const auto existing = profiles.constFind(profileId);
    if (existing != profiles.cend() && existing->profile == profile)
        return true;

    CookieProfileAttachment attachment;
    attachment.profile = profile;
    attachment.cookieStore = profile->cookieStore();
    attachment.snapshotPending = true;
    // The listener goes first, so that no change falls between it and the snapshot.
    auto *observer = new CookieChangeObserver(static_cast<QObject *>(profile), owner);
    observer->setObjectName(QStringLiteral("cookieChangeObserver:") + profileId);
    attachment.observer = observer;
    attachment.connections.append(QObject::connect(
        observer, &CookieChangeObserver::cookieChanged, owner,
        [this, profileId](const EngineCookie &cookie, CookieChangeObserver::CookieChangeCause cause,
                          const CookieChangeObserver::CauseEvidence &evidence) {
            handleCookieChanged(profileId, cookie, cause, evidence);
        }));
    attachment.connections.append(QObject::connect(
        profile, &QObject::destroyed, owner,
        [this, profileId] { handleProfileDestroyed(profileId); }));
    profiles.insert(profileId, attachment);

    recordControl(QStringLiteral("PROFILE_ATTACHED"), profileId,
                  {{QStringLiteral("persistentStoragePath"), profile->persistentStoragePath()},
                   {QStringLiteral("offTheRecord"), profile->isOffTheRecord()}});
    const quint64 requestSequence =
        recordControl(QStringLiteral("STARTUP_SNAPSHOT_REQUESTED"), profileId,
                      {{QStringLiteral("available"), true},
                       {QStringLiteral("api"), QStringLiteral("DevTools Network.getAllCookies")},
                       {QStringLiteral("completionDeterministic"), true},
                       {QStringLiteral("liveListenerRegisteredFirst"), true}});
    requestStartupSnapshot(profile, profileId, requestSequence);
    if (snapshotStatus != Failed)
        setSnapshotStatus(QStringLiteral("pending"));
    return true;
}

// Empty when the profile may be attached (or already is, under this id).
QString CookieTimelineRecorder::Private::attachmentRefusal(QQuickWebEngineProfile *profile,
                                                           const QString &profileId) const
{
    if (finalized)
        return QStringLiteral("Cannot attach a profile after cookie timeline finalization");
    if (!profile)
        return QStringLiteral("Cannot attach a null WebEngine profile");
    if (profileId != QLatin1String("main") && profileId != QLatin1String("split"))
        return QStringLiteral("Cookie timeline profile id must be 'main' or 'split', got '%1'")
            .arg(profileId);
    const auto existing = profiles.constFind(profileId);
    if (existing != profiles.cend()) {
        if (existing->profile && existing->profile == profile)
            return {};
        return QStringLiteral("Cookie timeline profile id '%1' is already attached to another "
                              "profile")
            .arg(profileId);
    }
    if (!profile->cookieStore())
        return QStringLiteral("WebEngine profile '%1' has no cookie store").arg(profileId);
    return {};
}

void CookieTimelineRecorder::Private::requestStartupSnapshot(QQuickWebEngineProfile *profile,
                                                             const QString &profileId,
                                                             quint64 requestSequence)
{
    const QPointer<CookieTimelineRecorder> recorder(owner);
    CookieSnapshot::getAllCookies(
        profile, [recorder, profileId, requestSequence](const QList<EngineCookie> &cookies,
                                                        bool complete) {
            if (!recorder)
                return;
            // Always later than attachProfile, and on the recorder's thread.
            QMetaObject::invokeMethod(
                recorder.data(),
                [recorder, profileId, requestSequence, cookies, complete] {
                    if (recorder)
                        recorder->d->completeStartupSnapshot(profileId, requestSequence,
                                                             cookies, complete);
                },
                Qt::QueuedConnection);
        });
}

void CookieTimelineRecorder::Private::completeStartupSnapshot(const QString &profileId,
                                                              quint64 requestSequence,
                                                              const QList<EngineCookie> &cookies,
                                                              bool complete)
{
    if (finalized)
        return;
    const auto entry = profiles.find(profileId);
    if (entry == profiles.end())
        return;
    entry->snapshotPending = false;
    if (!complete) {
        setSnapshotStatus(Failed);
        recordControl(QStringLiteral("STARTUP_SNAPSHOT_FAILED"), profileId,
                      {{QStringLiteral("snapshotRequestSequence"), qint64(requestSequence)},
                       {QStringLiteral("success"), false},
                       {QStringLiteral("reason"), FailedReason}});
        return;
    }
    const QList<CanonicalCookieRecord> records = snapshotRecords(cookies);
    // The held state is settled before any event goes out: a receiver of the model's
    // signals may attach a profile, which moves the entries.
    QList<bool> overlaps;
    for (const CanonicalCookieRecord &record : records) {
        const QByteArray key = cookieIdentityKey(record);
        overlaps.append(entry->liveChangedKeys.contains(key));
        if (!overlaps.last())
            entry->currentCookies.insert(key, record);
    }
    const QString observedAtUtc = cookieObservationTimeNow();
    for (qsizetype index = 0; index < records.size(); ++index)
        recordSnapshotItem(profileId, requestSequence, records.at(index), observedAtUtc,
                           overlaps.at(index));
    recordControl(QStringLiteral("STARTUP_SNAPSHOT_COMPLETED"), profileId,
                  {{QStringLiteral("snapshotRequestSequence"), qint64(requestSequence)},
                   {QStringLiteral("success"), true},
                   {QStringLiteral("cookieCount"), qint64(records.size())},
                   {QStringLiteral("liveOverlapCount"), qint64(overlaps.count(true))},
                   {QStringLiteral("orderingNote"), OrderingNote}});
    const bool anyPending = std::any_of(
        profiles.cbegin(), profiles.cend(),
        [](const CookieProfileAttachment &attachment) { return attachment.snapshotPending; });
    if (snapshotStatus != Failed && !anyPending)
        setSnapshotStatus(QStringLiteral("succeeded"));
}

void CookieTimelineRecorder::Private::recordSnapshotItem(const QString &profileId,
                                                         quint64 requestSequence,
                                                         const CanonicalCookieRecord &record,
                                                         const QString &observedAtUtc,
                                                         bool overlap)
{
    const quint64 sequence = nextSequence();
    QJsonObject item = makeBaseRecord(QStringLiteral("COOKIE_SNAPSHOT_ITEM"), profileId,
                                      observedAtUtc, sequence);
    item.insert(QStringLiteral("snapshotRequestSequence"), qint64(requestSequence));
    item.insert(QStringLiteral("cookie"), canonicalCookieToJson(record));
    enqueueRecord(item);
    recordSemanticEvent(QStringLiteral("PRESENT_IN_STARTUP_SNAPSHOT"), profileId, record,
                        observedAtUtc, sequence, overlap ? OverlapDetails : SnapshotDetails,
                        nullptr, 0, QString(), true);
}

void CookieTimelineRecorder::Private::handleProfileDestroyed(const QString &profileId)
{
    if (finalized)
        return;
    const auto entry = profiles.find(profileId);
    if (entry == profiles.end())
        return;
    // Changes the bridge still holds back were reported while the profile lived.
    if (entry->observer)
        entry->observer->flush();
    const auto attachment = profiles.take(profileId);
    if (attachment.snapshotPending)
        setSnapshotStatus(Failed);
    for (const QMetaObject::Connection &connection : attachment.connections)
        QObject::disconnect(connection);
    if (attachment.observer)
        attachment.observer->deleteLater();
    recordControl(QStringLiteral("PROFILE_DESTROYED"), profileId, QJsonObject());
}

void CookieTimelineRecorder::Private::markIncompleteSnapshots()
{
    // Sorted ids, so that the records come in the same order each run.
    QStringList ids = profiles.keys();
    ids.sort();
    bool found = false;
    for (const QString &profileId : qAsConst(ids)) {
        CookieProfileAttachment &attachment = profiles[profileId];
        if (!attachment.snapshotPending)
            continue;
        attachment.snapshotPending = false;
        found = true;
        recordControl(QStringLiteral("STARTUP_SNAPSHOT_INCOMPLETE_AT_FINALIZATION"), profileId,
                      {{QStringLiteral("success"), false},
                       {QStringLiteral("reason"), IncompleteReason}});
    }
    if (found)
        setSnapshotStatus(Failed);
}
