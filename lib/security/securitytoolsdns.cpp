// The DNS requests of the facade: forward lookups of four record types
// through QDnsLookup, reverse lookups through QHostInfo, answered by
// securityDnsLookupFinished from the event loop.
#include "security/securitytools.h"

#include "security/securitydnslookup.h"
#include "security/securityinvestigator.h"

#include <QDnsLookup>
#include <QHostInfo>
#include <QTimer>

#include <limits>

namespace {

constexpr int FirstForwardId = 1000000000;
constexpr int FirstRefusedId = -1;
constexpr int DnsLookupPreview = 2;
constexpr int ReverseDnsPreview = 3;

struct RecordType
{
    QDnsLookup::Type type;
    const char *label;
};

// In the order the lookups are created and started.
constexpr RecordType ForwardTypes[] = {
    {QDnsLookup::A, "A"},
    {QDnsLookup::AAAA, "AAAA"},
    {QDnsLookup::MX, "MX"},
    {QDnsLookup::NS, "NS"},
};

const char *labelOf(QDnsLookup::Type type)
{
    for (const RecordType &recordType : ForwardTypes) {
        if (recordType.type == type)
            return recordType.label;
    }
    return "";
}

int nextForwardId(int id)
{
    return id == std::numeric_limits<int>::max() ? FirstForwardId : id + 1;
}

QStringList addressTexts(const QList<QDnsHostAddressRecord> &records)
{
    QStringList texts;
    for (const QDnsHostAddressRecord &record : records)
        texts.append(record.value().toString());
    return texts;
}

} // namespace

// What the four lookups of one forward request collect; shared by their
// completions and released with the last of them.
struct SecurityTools::ForwardRequest
{
    int requestId = 0;
    int runningLookups = 0;
    QString query;
    QStringList aAddresses;
    QStringList aaaaAddresses;
    QList<SecurityDnsLookup::MailExchange> mailExchangers;
    QStringList nameServers;
    QStringList errorLines;

    void collectRecords(const QDnsLookup &lookup);
    void collectError(const QDnsLookup &lookup);
    QVariantMap result() const;
};

void SecurityTools::ForwardRequest::collectRecords(const QDnsLookup &lookup)
{
    switch (lookup.type()) {
    case QDnsLookup::A:
        aAddresses += addressTexts(lookup.hostAddressRecords());
        break;
    case QDnsLookup::AAAA:
        aaaaAddresses += addressTexts(lookup.hostAddressRecords());
        break;
    case QDnsLookup::MX:
        for (const QDnsMailExchangeRecord &record : lookup.mailExchangeRecords())
            mailExchangers.append({record.preference(), record.exchange()});
        break;
    case QDnsLookup::NS:
        for (const QDnsDomainNameRecord &record : lookup.nameServerRecords())
            nameServers.append(record.value());
        break;
    default:
        break;
    }
}

// No such name is an answer, not a failure. Qt 6.4 reports an empty answer
// (a name without records of the type) as an invalid reply, as it does a lost
// one, so that case cannot be told apart here and gives a line too.
void SecurityTools::ForwardRequest::collectError(const QDnsLookup &lookup)
{
    if (lookup.error() == QDnsLookup::NotFoundError
        || lookup.error() == QDnsLookup::OperationCancelledError)
        return;
    errorLines.append(QStringLiteral("%1: %2").arg(QLatin1String(labelOf(lookup.type())),
                                                   lookup.errorString()));
}

QVariantMap SecurityTools::ForwardRequest::result() const
{
    QVariantMap map = SecurityDnsLookup::buildForwardResult(query, aAddresses, aaaaAddresses,
                                                            mailExchangers, nameServers,
                                                            errorLines);
    map.insert(QStringLiteral("requestId"), requestId);
    return map;
}

int SecurityTools::securityDnsLookup(const QString &text, bool reverse)
{
    const QVariantMap preview = SecurityInvestigator::preview(
        text, reverse ? ReverseDnsPreview : DnsLookupPreview, m_policy);
    if (preview.value(QStringLiteral("valid")) != QVariant(true))
        return refuseDnsLookup(preview, reverse);
    const QString query = preview.value(QStringLiteral("query")).toString();
    return reverse ? startReverseLookup(query) : startForwardLookup(query);
}

void SecurityTools::cancelSecurityDnsLookup(int requestId)
{
    if (m_pendingLookups.contains(requestId)) {
        cancelForwardLookup(requestId);
        return;
    }
    // Host-lookup ids are shared by the whole process: any other id may be
    // another component's lookup.
    if (m_pendingReverseIds.remove(requestId))
        QHostInfo::abortHostLookup(requestId);
}

int SecurityTools::refuseDnsLookup(const QVariantMap &preview, bool reverse)
{
    const int id = m_nextRejectedId;
    m_nextRejectedId = id == std::numeric_limits<int>::min() ? FirstRefusedId : id - 1;
    QVariantMap result = preview;
    result.insert(QStringLiteral("requestId"), id);
    result.insert(QStringLiteral("reverse"), reverse);
    // Answered from the event loop, so never before the caller holds the id.
    QTimer::singleShot(0, this,
                       [this, id, result] { emit securityDnsLookupFinished(id, result); });
    return id;
}

int SecurityTools::startReverseLookup(const QString &query)
{
    const int id = QHostInfo::lookupHost(query, this, [this, query](const QHostInfo &info) {
        reverseLookupFinished(info, query);
    });
    m_pendingReverseIds.insert(id);
    return id;
}

int SecurityTools::startForwardLookup(const QString &query)
{
    auto request = std::make_shared<ForwardRequest>();
    request->requestId = allocateForwardId();
    request->query = query;
    QList<QDnsLookup *> lookups;
    for (const RecordType &recordType : ForwardTypes) {
        auto *lookup = new QDnsLookup(recordType.type, query, this);
        lookups.append(lookup);
        ++request->runningLookups;
        connect(lookup, &QDnsLookup::finished, this,
                [this, lookup, request] { forwardLookupFinished(lookup, request); });
    }
    // Entered before any lookup starts, so that every completion finds it.
    m_pendingLookups.insert(request->requestId, lookups);
    for (QDnsLookup *lookup : lookups)
        lookup->lookup();
    return request->requestId;
}

int SecurityTools::allocateForwardId()
{
    while (m_pendingLookups.contains(m_nextLookupId))
        m_nextLookupId = nextForwardId(m_nextLookupId);
    const int id = m_nextLookupId;
    m_nextLookupId = nextForwardId(id);
    return id;
}

void SecurityTools::forwardLookupFinished(QDnsLookup *lookup,
                                          const std::shared_ptr<ForwardRequest> &request)
{
    // Deferred: the lookup is inside its own signal.
    lookup->deleteLater();
    const auto pending = m_pendingLookups.find(request->requestId);
    if (pending == m_pendingLookups.end() || !pending->removeOne(lookup))
        return;
    if (lookup->error() == QDnsLookup::NoError)
        request->collectRecords(*lookup);
    else
        request->collectError(*lookup);
    if (--request->runningLookups > 0)
        return;
    m_pendingLookups.erase(pending);
    emit securityDnsLookupFinished(request->requestId, request->result());
}

void SecurityTools::reverseLookupFinished(const QHostInfo &info, const QString &query)
{
    // A cancelled lookup whose answer was already on its way stays unanswered.
    if (!m_pendingReverseIds.remove(info.lookupId()))
        return;
    QVariantMap result{
        {QStringLiteral("valid"), false},     {QStringLiteral("result"), QString()},
        {QStringLiteral("error"), QString()}, {QStringLiteral("query"), query},
        {QStringLiteral("reverse"), true},    {QStringLiteral("requestId"), info.lookupId()},
    };
    const QString hostName = info.hostName().trimmed();
    if (info.error() != QHostInfo::NoError) {
        result[QStringLiteral("error")] = tr("DNS lookup failed: %1").arg(info.errorString());
    } else if (hostName.isEmpty() || hostName.compare(query, Qt::CaseInsensitive) == 0) {
        // Without a name the resolver gives the address back.
        result[QStringLiteral("error")] = tr("No reverse DNS name was found for %1.").arg(query);
    } else {
        result[QStringLiteral("valid")] = true;
        result[QStringLiteral("hostName")] = hostName;
        result[QStringLiteral("result")] =
            tr("IP address: %1\n\nHost name: %2").arg(query, hostName);
    }
    emit securityDnsLookupFinished(info.lookupId(), result);
}

void SecurityTools::cancelForwardLookup(int requestId)
{
    const QList<QDnsLookup *> lookups = m_pendingLookups.take(requestId);
    for (QDnsLookup *lookup : lookups) {
        // abort() emits finished at once: the completion must not hear it.
        disconnect(lookup, nullptr, this, nullptr);
        lookup->abort();
        lookup->deleteLater();
    }
}
