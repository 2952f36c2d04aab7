#include "traffic/timelines/caseinsensitiveorder.h"
#include "traffic/timelines/cookietimelinerecorderprivate.h"
#include "traffic/timelines/timelineroles.h"

namespace {

using Row = CookieTimelineRow;

QVariant base64Value(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QVariant partitionKeyText(const CanonicalCookieRecord &cookie)
{
    return cookie.partitionTopLevelSite.isEmpty() ? cookie.partitionSiteDebugString
                                                  : cookie.partitionTopLevelSite;
}

QString displayText(const Row &row)
{
    return QStringLiteral("%1 %2 (%3)")
        .arg(row.eventType, cookieBytesText(row.cookie.name), row.cookie.domain);
}

// The roles of the row delegate, in role order: names and value forms in one place.
const TimelineRoles<Row> &roles()
{
    using R = CookieTimelineRecorder;
    static const TimelineRoles<Row> table(displayText, {
        {R::SequenceRole, "sequence",
         [](const Row &r) { return QVariant(qulonglong(r.sequence)); }},
        {R::EventTypeRole, "eventType", [](const Row &r) { return QVariant(r.eventType); }},
        {R::ProfileIdRole, "profileId", [](const Row &r) { return QVariant(r.profileId); }},
        {R::ObservedAtUtcRole, "observedAtUtc",
         [](const Row &r) { return QVariant(r.observedAtUtc); }},
        {R::NameRole, "name",
         [](const Row &r) { return QVariant(cookieBytesText(r.cookie.name)); }},
        {R::ValueRole, "value",
         [](const Row &r) { return QVariant(cookieBytesText(r.cookie.value)); }},
        {R::DomainRole, "domain", [](const Row &r) { return QVariant(r.cookie.domain); }},
        {R::PathRole, "path", [](const Row &r) { return QVariant(r.cookie.path); }},
        {R::ExpiresUtcRole, "expiresUtc",
         [](const Row &r) { return QVariant(utcIsoText(r.cookie.expirationTime)); }},
        {R::SessionCookieRole, "sessionCookie",
         [](const Row &r) { return QVariant(r.cookie.sessionCookie); }},
        {R::SecureRole, "secure", [](const Row &r) { return QVariant(r.cookie.secureAttribute); }},
        {R::HttpOnlyRole, "httpOnly", [](const Row &r) { return QVariant(r.cookie.httpOnly); }},
        {R::SameSiteRole, "sameSite", [](const Row &r) { return QVariant(r.cookie.sameSite); }},
        {R::PreviousValueRole, "previousValue",
         [](const Row &r) { return QVariant(cookieBytesText(r.previousValue)); }},
        {R::DetailsRole, "details", [](const Row &r) { return QVariant(r.details); }},
        {R::ChangeCauseRole, "changeCause",
         [](const Row &r) { return QVariant(r.chromiumChangeCause); }},
        {R::PriorityRole, "priority", [](const Row &r) { return QVariant(r.cookie.priority); }},
        {R::SourceSchemeRole, "sourceScheme",
         [](const Row &r) { return QVariant(r.cookie.sourceScheme); }},
        {R::SourcePortRole, "sourcePort",
         [](const Row &r) { return QVariant(r.cookie.sourcePort); }},
        {R::SourceTypeRole, "sourceType",
         [](const Row &r) { return QVariant(r.cookie.sourceType); }},
        {R::PartitionedRole, "partitioned",
         [](const Row &r) { return QVariant(r.cookie.partitioned); }},
        {R::PartitionKeyRole, "partitionKey",
         [](const Row &r) { return partitionKeyText(r.cookie); }},
        {R::PartitionKeyOpaqueRole, "partitionKeyOpaque",
         [](const Row &r) { return QVariant(r.cookie.partitionSiteOpaque); }},
        {R::PartitionKeyCrossSiteAncestorRole, "partitionKeyCrossSiteAncestor",
         [](const Row &r) { return QVariant(r.cookie.partitionHasCrossSiteAncestor); }},
        {R::PartitionKeyNonceRole, "partitionKeyNonce",
         [](const Row &r) { return QVariant(r.cookie.partitionNonce); }},
        {R::PartitionKeyFromScriptRole, "partitionKeyFromScript",
         [](const Row &r) { return QVariant(r.cookie.partitionFromScript); }},
        {R::CreationUtcRole, "creationUtc",
         [](const Row &r) { return QVariant(utcIsoText(r.cookie.creationTime)); }},
        {R::LastAccessUtcRole, "lastAccessUtc",
         [](const Row &r) { return QVariant(utcIsoText(r.cookie.lastAccessTime)); }},
        {R::LastUpdateUtcRole, "lastUpdateUtc",
         [](const Row &r) { return QVariant(utcIsoText(r.cookie.lastUpdateTime)); }},
        {R::EquivalenceKeyRole, "equivalenceKey",
         [](const Row &r) { return base64Value(r.cookie.equivalenceKey); }},
        {R::StrictUniqueKeyRole, "strictUniqueKey",
         [](const Row &r) { return base64Value(r.cookie.strictUniqueKey); }},
        {R::EffectiveSecureRole, "effectiveSecure",
         [](const Row &r) { return QVariant(r.cookie.effectiveSecure); }},
        {R::PersistentRole, "persistent",
         [](const Row &r) { return QVariant(r.cookie.persistent); }},
        {R::DomainCookieRole, "domainCookie",
         [](const Row &r) { return QVariant(r.cookie.domainCookie); }},
        {R::HostCookieRole, "hostCookie",
         [](const Row &r) { return QVariant(r.cookie.hostCookie); }},
        {R::CreationTimeMicrosecondsRole, "creationTimeMicroseconds",
         [](const Row &r) { return QVariant(qlonglong(r.cookie.creationMicroseconds)); }},
        {R::ExpirationTimeMicrosecondsRole, "expirationTimeMicroseconds",
         [](const Row &r) { return QVariant(qlonglong(r.cookie.expirationMicroseconds)); }},
        {R::LastAccessTimeMicrosecondsRole, "lastAccessTimeMicroseconds",
         [](const Row &r) { return QVariant(qlonglong(r.cookie.lastAccessMicroseconds)); }},
        {R::LastUpdateTimeMicrosecondsRole, "lastUpdateTimeMicroseconds",
         [](const Row &r) { return QVariant(qlonglong(r.cookie.lastUpdateMicroseconds)); }},
        {R::PartitionKeyTopLevelSiteRole, "partitionKeyTopLevelSite",
         [](const Row &r) { return QVariant(r.cookie.partitionTopLevelSite); }},
        {R::PartitionKeySiteDebugStringRole, "partitionKeySiteDebugString",
         [](const Row &r) { return QVariant(r.cookie.partitionSiteDebugString); }},
        {R::PartitionKeyHasNonceRole, "partitionKeyHasNonce",
         [](const Row &r) { return QVariant(r.cookie.partitionHasNonce); }},
        {R::PartitionKeySerializableRole, "partitionKeySerializable",
         [](const Row &r) { return QVariant(r.cookie.partitionSerializable); }},
        {R::PartitionKeyForbidsUnpartitionedAccessRole, "partitionKeyForbidsUnpartitionedAccess",
         [](const Row &r) {
             return QVariant(r.cookie.partitionForbidsUnpartitionedCookieAccess);
         }},
        {R::MetadataFidelityRole, "metadataFidelity",
         [](const Row &r) { return QVariant(r.cookie.metadataFidelity); }},
        {R::PathBase64Role, "pathBase64",
         [](const Row &r) { return base64Value(r.cookie.pathBytes); }},
        {R::EvidenceRecordJsonRole, "evidenceRecordJson",
         [](const Row &r) { return QVariant(r.evidenceRecordJson); }},
    });
    return table;
}

} // namespace

QHash<QString, int> cookieEventCountIndexes()
{
    using C = CookieEventCount;
    return {
        {QStringLiteral("ADDED"), int(C::Added)},
        {QStringLiteral("UPDATED"), int(C::Updated)},
        {QStringLiteral("REMOVED"), int(C::Removed)},
        {QStringLiteral("UNCHANGED"), int(C::Unchanged)},
        {QStringLiteral("EXISTING_AT_SESSION_START"), int(C::Existing)},
        {QStringLiteral("PRESENT_IN_STARTUP_SNAPSHOT"), int(C::Existing)},
    };
}

int CookieTimelineRecorder::rowCount(const QModelIndex &parent) const
{
    return d->rows.rowCount(parent);
}

QVariant CookieTimelineRecorder::data(const QModelIndex &index, int role) const
{
    const CookieTimelineRow *row = d->rows.rowAt(index);
    return row ? roles().value(*row, role) : QVariant();
}

QHash<int, QByteArray> CookieTimelineRecorder::roleNames() const
{
    return roles().names();
}

void CookieTimelineRecorder::clearView()
{
    d->rows.clear();
}

quint64 CookieTimelineRecorder::totalEventCount() const
{
    return d->counts.total();
}

quint64 CookieTimelineRecorder::addedCount() const
{
    return d->counts.at(int(CookieEventCount::Added));
}

quint64 CookieTimelineRecorder::updatedCount() const
{
    return d->counts.at(int(CookieEventCount::Updated));
}

quint64 CookieTimelineRecorder::removedCount() const
{
    return d->counts.at(int(CookieEventCount::Removed));
}

quint64 CookieTimelineRecorder::unchangedCount() const
{
    return d->counts.at(int(CookieEventCount::Unchanged));
}

quint64 CookieTimelineRecorder::existingCount() const
{
    return d->counts.at(int(CookieEventCount::Existing));
}

QStringList CookieTimelineRecorder::domains() const
{
    return sortedCaseInsensitively(d->knownDomains.values());
}

QString CookieTimelineRecorder::sqliteOutputPath() const
{
    return d->sqlitePath;
}

QString CookieTimelineRecorder::captureFidelity() const
{
    return CaptureFidelity;
}

QString CookieTimelineRecorder::snapshotStatus() const
{
    return d->snapshotStatus;
}

QString CookieTimelineRecorder::status() const
{
    return d->status;
}

QString CookieTimelineRecorder::lastError() const
{
    return d->lastError;
}

void CookieTimelineRecorder::Private::appendRow(const CookieTimelineRow &row)
{
    counts.count(row.eventType);
    if (!row.cookie.domain.isEmpty()) {
        const QString folded = row.cookie.domain.toCaseFolded();
        if (!knownDomains.contains(folded)) {
            knownDomains.insert(folded, row.cookie.domain);
            emit owner->domainsChanged();
        }
    }
    rows.append(row);
    emit owner->countsChanged();
}
