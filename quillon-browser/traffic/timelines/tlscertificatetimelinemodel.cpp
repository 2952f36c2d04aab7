/*
 * The reading side of the recorder: it presents the recorded rows as a Qt list model and gives out
 * the counts and hosts gathered while recording. One static table ties each role to its name and
 * to the function that reads its value from a row, and both data() and roleNames() use it, so the
 * two cannot drift apart. The rows, counts and hosts live in the recorder's private part, which
 * recordObservation fills.
 */
#include "traffic/timelines/caseinsensitiveorder.h"
#include "traffic/timelines/timelineroles.h"
#include "traffic/timelines/tlscertificatetimelinerecorderprivate.h"

namespace {

using Row = TlsCertificateTimelineRow;

// The one-line text of a row, for example "CHANGED example.com:443".
QVariant displayText(const Row &row)
{
    return QStringLiteral("%1 %2:%3").arg(row.eventType, row.host).arg(row.port);
}

// The roles of the row delegate, in role order: names and value forms in one place.
const TimelineRoles<Row> &roles()
{
    using R = TlsCertificateTimelineRecorder;
    // Built on the first call and shared by all recorders. A new role needs its enumerator and one
    // entry here; the cast to qulonglong or uint gives QVariant a type it has a constructor for.
    static const TimelineRoles<Row> table(displayText, {
        {R::SequenceRole, "sequence", [](const Row &r) { return QVariant(qulonglong(r.sequence)); }},
        {R::EventTypeRole, "eventType", [](const Row &r) { return QVariant(r.eventType); }},
        {R::ProfileIdRole, "profileId", [](const Row &r) { return QVariant(r.profileId); }},
        {R::ObservedAtUtcRole, "observedAtUtc",
         [](const Row &r) { return QVariant(r.observedAtUtc); }},
        {R::UrlRole, "url", [](const Row &r) { return QVariant(r.url); }},
        {R::HostRole, "host", [](const Row &r) { return QVariant(r.host); }},
        {R::PortRole, "port", [](const Row &r) { return QVariant(r.port); }},
        {R::TlsProtocolRole, "tlsProtocol", [](const Row &r) { return QVariant(r.tlsProtocol); }},
        {R::LeafSubjectRole, "leafSubject", [](const Row &r) { return QVariant(r.leafSubject); }},
        {R::LeafIssuerRole, "leafIssuer", [](const Row &r) { return QVariant(r.leafIssuer); }},
        {R::LeafSha256Role, "leafSha256", [](const Row &r) { return QVariant(r.leafSha256); }},
        {R::ValidFromUtcRole, "validFromUtc",
         [](const Row &r) { return QVariant(r.validFromUtc); }},
        {R::ValidToUtcRole, "validToUtc", [](const Row &r) { return QVariant(r.validToUtc); }},
        {R::ChainLengthRole, "chainLength", [](const Row &r) { return QVariant(r.chainLength); }},
        {R::CertificateStatusRole, "certificateStatus",
         [](const Row &r) { return QVariant(uint(r.certificateStatus)); }},
        {R::CertificateHasErrorRole, "certificateHasError",
         [](const Row &r) { return QVariant(r.certificateHasError); }},
        {R::EvidenceRecordJsonRole, "evidenceRecordJson",
         [](const Row &r) { return QVariant(r.evidenceRecordJson); }},
    });
    return table;
}

} // namespace

// Maps event type texts to counter positions. The texts must match the eventType values of the
// classification exactly, and the positions are those the count getters below read.
QHash<QString, int> tlsEventCountIndexes()
{
    using C = TlsEventCount;
    return {
        {QStringLiteral("FIRST_OBSERVED"), int(C::FirstObserved)},
        {QStringLiteral("REOBSERVED"), int(C::Reobserved)},
        {QStringLiteral("CHANGED"), int(C::Changed)},
    };
}

int TlsCertificateTimelineRecorder::rowCount(const QModelIndex &parent) const
{
    return d->rows.rowCount(parent);
}

QVariant TlsCertificateTimelineRecorder::data(const QModelIndex &index, int role) const
{
    // The pointer is null for an index without a row, and the view then gets an invalid QVariant.
    const Row *row = d->rows.rowAt(index);
    return row ? roles().value(*row, role) : QVariant();
}

QHash<int, QByteArray> TlsCertificateTimelineRecorder::roleNames() const
{
    return roles().names();
}

void TlsCertificateTimelineRecorder::clearView()
{
    // Empties only the list shown. The counts and the known hosts are separate and are not reset
    // here, so they still cover rows no longer in view.
    d->rows.clear();
}

quint64 TlsCertificateTimelineRecorder::totalObservationCount() const
{
    return d->counts.total();
}

quint64 TlsCertificateTimelineRecorder::firstObservedCount() const
{
    return d->counts.at(int(TlsEventCount::FirstObserved));
}

quint64 TlsCertificateTimelineRecorder::reobservedCount() const
{
    return d->counts.at(int(TlsEventCount::Reobserved));
}

quint64 TlsCertificateTimelineRecorder::changedCount() const
{
    return d->counts.at(int(TlsEventCount::Changed));
}

// Sorts a copy made for each call, so the caller may change the result freely.
QStringList TlsCertificateTimelineRecorder::hosts() const
{
    return sortedCaseInsensitively(QStringList(d->hosts.cbegin(), d->hosts.cend()));
}

void TlsCertificateTimelineRecorder::Private::addHost(const QString &host)
{
    if (hosts.contains(host))
        return;
    // Inserted before the signal, so a slot that calls hosts() already finds the new host. A
    // further load from a known host returns above and emits nothing.
    hosts.insert(host);
    emit q->hostsChanged();
}
