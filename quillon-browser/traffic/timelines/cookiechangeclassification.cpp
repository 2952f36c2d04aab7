#include "traffic/timelines/cookietimelinerecorderprivate.h"

#include "enginebridge/enginefidelity.h"

namespace {

const QString SecondOverwriteDetails = QStringLiteral(
    "A second removal taken as OVERWRITE arrived before a replacement for the first one. The "
    "first removal is retained as an unpaired removal.");
const QString ExactUpdateDetails = QStringLiteral(
    "Update: the cookie store removed the previous cookie and added its replacement for the "
    "same equivalence key together; the engine bridge paired the two as OVERWRITE+INSERTED "
    "(inferred).");
const QString InsertOvertakenDetails = QStringLiteral(
    "The cookie store reported an insertion (INSERTED, observed). The equivalence key was "
    "already present only because the snapshot reply overtook this live change; the event "
    "remains ADDED.");
const QString InsertNewDetails = QStringLiteral(
    "The cookie store reported an insertion (INSERTED, observed) for a new equivalence key.");
const QString NoChangeDetails = QStringLiteral(
    "INSERTED_NO_CHANGE_OVERWRITE was reported; the stored cookie did not change and is not "
    "classified as removed.");
const QString RemovalDetails =
    QStringLiteral("The cookie store reported a removal; cause %1 (%2: %3).");
const QString UnpairedAtEndDetails = QStringLiteral(
    "A removal taken as OVERWRITE had no replacement before recorder finalization and was "
    "retained as an unpaired removal.");

const QString Added = QStringLiteral("ADDED");
const QString Updated = QStringLiteral("UPDATED");
const QString Removed = QStringLiteral("REMOVED");
const QString Unchanged = QStringLiteral("UNCHANGED");

// Pending removals of all profiles share one table: the profile id keeps them apart.
QByteArray pendingOverwriteKey(const QString &profileId, const QByteArray &identityKey)
{
    return profileId.toUtf8() + '\x1e' + identityKey;
}

CookieCauseFacts causeFactsOf(const CookieChangeObserver::CauseEvidence &evidence)
{
    return {CookieChangeObserver::fidelityName(evidence.fidelity), evidence.basis,
            engineFidelityTexts(evidence.marks)};
}

// Weakest first: a combination is no stronger than its weakest part.
int fidelityStrength(const QString &fidelity)
{
    static const QStringList order = {QStringLiteral("unknown"), QStringLiteral("inferred"),
                                      QStringLiteral("requested"), QStringLiteral("observed")};
    return qMax(0, order.indexOf(fidelity));
}

// The facts of an event that pairs a held OVERWRITE with a later signal: pairing by key is
// itself an inference, so the result is at best "inferred".
CookieCauseFacts combinedFacts(const CookieCauseFacts &overwrite, const CookieCauseFacts &later)
{
    QString fidelity = QStringLiteral("inferred");
    for (const QString &part : {overwrite.fidelity, later.fidelity}) {
        if (fidelityStrength(part) < fidelityStrength(fidelity))
            fidelity = part;
    }
    QStringList marks = overwrite.fidelityMarks;
    for (const QString &mark : later.fidelityMarks) {
        if (!marks.contains(mark))
            marks.append(mark);
    }
    return {fidelity, overwrite.basis + QStringLiteral("; ") + later.basis, marks};
}

} // namespace

QString chromiumChangeCauseName(int cause)
{
    // The bridge's UNKNOWN is a removal whose cause cannot be told: the engine's own name
    // for a deletion without more detail.
    if (cause == CookieChangeObserver::UNKNOWN)
        return QStringLiteral("UNKNOWN_DELETION");
    if (cause < CookieChangeObserver::INSERTED
        || cause > CookieChangeObserver::INSERTED_NO_CHANGE_OVERWRITE)
        return QStringLiteral("UNKNOWN");
    return CookieChangeObserver::causeName(cause);
}

void CookieTimelineRecorder::Private::handleCookieChanged(
    const QString &profileId, const EngineCookie &cookie, int cause,
    const CookieChangeObserver::CauseEvidence &evidence)
{
    if (finalized || !cookie.isValid())
        return;
    const auto entry = profiles.find(profileId);
    if (entry == profiles.end())
        return;
    CookieLiveChange change;
    change.profileId = profileId;
    change.cookie = makeCanonicalCookieRecord(cookie);
    change.identityKey = cookieIdentityKey(change.cookie);
    change.pendingKey = pendingOverwriteKey(profileId, change.identityKey);
    // The store's signal arrived up to the bridge's settle interval before this call.
    change.observedAtUtc = evidence.observedAtUtc.isValid()
                               ? utcIsoText(evidence.observedAtUtc)
                               : cookieObservationTimeNow();
    change.causeText = chromiumChangeCauseName(cause);
    change.facts = causeFactsOf(evidence);
    entry->liveChangedKeys.insert(change.identityKey);
    change.rawSequence = recordQtSignal(profileId, QStringLiteral("cookieChanged"),
                                        change.cookie, change.observedAtUtc, change.causeText,
                                        change.facts);
    // Each classifier updates the entry before it records: a receiver of the event may
    // attach a profile, which moves the entries.
    switch (cause) {
    case CookieChangeObserver::OVERWRITE:
        classifyOverwrite(*entry, change);
        break;
    case CookieChangeObserver::INSERTED:
        classifyInsertion(*entry, change);
        break;
    case CookieChangeObserver::INSERTED_NO_CHANGE_OVERWRITE:
        classifyNoChange(*entry, change);
        break;
    default:
        classifyRemoval(*entry, change);
        break;
    }
}

void CookieTimelineRecorder::Private::classifyOverwrite(CookieProfileAttachment &attachment,
                                                        const CookieLiveChange &change)
{
    const std::optional<CookiePendingOverwrite> earlier = takePendingOverwrite(change.pendingKey);
    attachment.currentCookies.remove(change.identityKey);
    pendingOverwrites.insert(change.pendingKey,
                             {change.cookie, change.profileId, change.observedAtUtc,
                              change.rawSequence, change.causeText, change.facts});
    if (earlier)
        recordUnpairedRemoval(*earlier, SecondOverwriteDetails);
}

void CookieTimelineRecorder::Private::classifyInsertion(CookieProfileAttachment &attachment,
                                                        const CookieLiveChange &change)
{
    const std::optional<CookiePendingOverwrite> replaced = takePendingOverwrite(change.pendingKey);
    const bool held = attachment.currentCookies.contains(change.identityKey);
    attachment.currentCookies.insert(change.identityKey, change.cookie);
    if (replaced) {
        recordSemanticEvent(Updated, change.profileId, change.cookie, change.observedAtUtc,
                            change.rawSequence, ExactUpdateDetails, &replaced->cookie,
                            replaced->rawSequence,
                            replaced->causeText + QLatin1Char('+') + change.causeText, false,
                            combinedFacts(replaced->facts, change.facts));
        return;
    }
    recordSemanticEvent(Added, change.profileId, change.cookie, change.observedAtUtc,
                        change.rawSequence, held ? InsertOvertakenDetails : InsertNewDetails,
                        nullptr, 0, change.causeText, false, change.facts);
}

void CookieTimelineRecorder::Private::classifyNoChange(CookieProfileAttachment &attachment,
                                                       const CookieLiveChange &change)
{
    const std::optional<CookiePendingOverwrite> replaced = takePendingOverwrite(change.pendingKey);
    std::optional<CanonicalCookieRecord> previous;
    quint64 previousRawSequence = 0;
    QString causeText = change.causeText;
    CookieCauseFacts facts = change.facts;
    if (replaced) {
        previous = replaced->cookie;
        previousRawSequence = replaced->rawSequence;
        causeText = replaced->causeText + QLatin1Char('+') + change.causeText;
        facts = combinedFacts(replaced->facts, change.facts);
        attachment.currentCookies.insert(change.identityKey, change.cookie);
    } else if (const auto held = attachment.currentCookies.constFind(change.identityKey);
               held != attachment.currentCookies.cend()) {
        // The held record stays: nothing changed in the store.
        previous = *held;
    } else {
        attachment.currentCookies.insert(change.identityKey, change.cookie);
    }
    recordSemanticEvent(Unchanged, change.profileId, change.cookie, change.observedAtUtc,
                        change.rawSequence, NoChangeDetails, previous ? &*previous : nullptr,
                        previousRawSequence, causeText, false, facts);
}

void CookieTimelineRecorder::Private::classifyRemoval(CookieProfileAttachment &attachment,
                                                      const CookieLiveChange &change)
{
    const std::optional<CookiePendingOverwrite> pending = takePendingOverwrite(change.pendingKey);
    // With a pending OVERWRITE the key is already gone from the held cookies.
    if (!pending)
        attachment.currentCookies.remove(change.identityKey);
    const QString details =
        RemovalDetails.arg(change.causeText, change.facts.fidelity, change.facts.basis);
    recordSemanticEvent(Removed, change.profileId, pending ? pending->cookie : change.cookie,
                        change.observedAtUtc, change.rawSequence, details, nullptr,
                        pending ? pending->rawSequence : 0, change.causeText, false,
                        pending ? combinedFacts(pending->facts, change.facts) : change.facts);
}

std::optional<CookiePendingOverwrite>
CookieTimelineRecorder::Private::takePendingOverwrite(const QByteArray &pendingKey)
{
    const auto found = pendingOverwrites.find(pendingKey);
    if (found == pendingOverwrites.end())
        return std::nullopt;
    CookiePendingOverwrite pending = *found;
    pendingOverwrites.erase(found);
    return pending;
}

void CookieTimelineRecorder::Private::recordUnpairedRemoval(const CookiePendingOverwrite &pending,
                                                            const QString &details)
{
    recordSemanticEvent(Removed, pending.profileId, pending.cookie, pending.observedAtUtc,
                        pending.rawSequence, details, nullptr, 0, pending.causeText, false,
                        pending.facts);
}

void CookieTimelineRecorder::Private::flushPendingOverwrites()
{
    const QHash<QByteArray, CookiePendingOverwrite> pending = std::exchange(pendingOverwrites, {});
    for (const CookiePendingOverwrite &overwrite : pending)
        recordUnpairedRemoval(overwrite, UnpairedAtEndDetails);
}
