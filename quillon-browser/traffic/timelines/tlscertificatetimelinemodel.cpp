#include "traffic/timelines/caseinsensitiveorder.h"
#include "traffic/timelines/tlscertificatetimelinerecorderprivate.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Row = TlsCertificateTimelineRow;

struct RoleSpec
{
    int role;
    QByteArray name;
    std::function<QVariant(const Row &)> value;
};

// The roles of the row delegate, in role order: names and value forms in one place.
const std::vector<RoleSpec> &roleSpecs()
{
    using R = TlsCertificateTimelineRecorder;
    static const std::vector<RoleSpec> specs = {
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
    };
    return specs;
}

const RoleSpec *findRole(int role)
{
    const std::vector<RoleSpec> &specs = roleSpecs();
    const auto found = std::find_if(specs.cbegin(), specs.cend(),
                                    [role](const RoleSpec &spec) { return spec.role == role; });
    return found == specs.cend() ? nullptr : &*found;
}

} // namespace

int TlsCertificateTimelineRecorder::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant TlsCertificateTimelineRecorder::data(const QModelIndex &index, int role) const
{
    // Not checkIndex: a view asking beyond the rows is no fault worth a log line.
    if (!index.isValid() || index.model() != this || index.row() >= d->rows.size())
        return {};
    const Row &row = d->rows.at(index.row());
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1 %2:%3").arg(row.eventType, row.host).arg(row.port);
    const RoleSpec *spec = findRole(role);
    return spec ? spec->value(row) : QVariant();
}

QHash<int, QByteArray> TlsCertificateTimelineRecorder::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const RoleSpec &spec : roleSpecs())
        names.insert(spec.role, spec.name);
    return names;
}

void TlsCertificateTimelineRecorder::clearView()
{
    if (d->rows.isEmpty())
        return;
    beginResetModel();
    d->rows.clear();
    endResetModel();
}

QStringList TlsCertificateTimelineRecorder::hosts() const
{
    return sortedCaseInsensitively(QStringList(d->hosts.cbegin(), d->hosts.cend()));
}

// A sliding window: the oldest row leaves one at a time, so views never see a reset.
void TlsCertificateTimelineRecorder::Private::appendRow(const TlsCertificateTimelineRow &row)
{
    if (viewLimit <= 0)
        return;
    if (rows.size() >= viewLimit) {
        q->beginRemoveRows(QModelIndex(), 0, 0);
        rows.removeFirst();
        q->endRemoveRows();
    }
    const int at = int(rows.size());
    q->beginInsertRows(QModelIndex(), at, at);
    rows.append(row);
    q->endInsertRows();
}

void TlsCertificateTimelineRecorder::Private::addHost(const QString &host)
{
    if (hosts.contains(host))
        return;
    hosts.insert(host);
    emit q->hostsChanged();
}
