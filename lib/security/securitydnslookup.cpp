/*
 * Turns the raw answers of a forward DNS lookup into one result map; it sends no query itself.
 * Each record list and the warnings are first cleaned into a CleanedRecords, and everything after
 * that reads only the cleaned values. Whether any record survived the cleaning then decides
 * between a readable report and a failure message. No state is kept between calls.
 */
#include "security/securitydnslookup.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace SecurityDnsLookup {

MailExchange::MailExchange(quint16 preference, const QString &exchange)
    : preference(preference)
    , exchange(exchange)
{
}

// The sort in cleanedMailExchanges moves records about by assignment, so the type has to stay
// assignable.
MailExchange &MailExchange::operator=(const MailExchange &) = default;
MailExchange &MailExchange::operator=(MailExchange &&) = default;

namespace {

// A text marked with QT_TRANSLATE_NOOP in the namespace's context.
QString translated(const char *text)
{
    return QCoreApplication::translate("SecurityDnsLookup", text);
}

// Trimmed, without empty entries and later exact duplicates, in delivery order.
QStringList cleanedEntries(const QStringList &entries)
{
    QStringList kept;
    for (const QString &entry : entries) {
        const QString trimmed = entry.trimmed();
        // Compared after trimming, so "timeout" and "timeout " count as one entry.
        if (!trimmed.isEmpty() && !kept.contains(trimmed))
            kept.append(trimmed);
    }
    return kept;
}

// Trimmed and without one final dot; a lone "." is the root and stays.
QString hostName(const QString &name)
{
    // Trimming comes first, as a trailing blank would hide the final dot: "example.com. " becomes
    // "example.com".
    const QString trimmed = name.trimmed();
    if (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('.')))
        return trimmed.chopped(1);
    return trimmed;
}

// Names that differ only in letter case or a final dot are one server, and the first spelling
// wins: "NS1.example.com." followed by "ns1.example.com" leaves "NS1.example.com".
QStringList cleanedNameServers(const QStringList &names)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &name : names) {
        const QString host = hostName(name);
        if (host.isEmpty() || seen.contains(host.toCaseFolded()))
            continue;
        seen.insert(host.toCaseFolded());
        kept.append(host);
    }
    return kept;
}

// Lower preference values come first, the order in which mail servers are to be tried. Equal
// preferences fall back to the name without regard to case, so the listing does not depend on the
// order of the answers.
bool mailExchangeBefore(const MailExchange &left, const MailExchange &right)
{
    if (left.preference != right.preference)
        return left.preference < right.preference;
    return left.exchange.compare(right.exchange, Qt::CaseInsensitive) < 0;
}

// A duplicate needs both the same preference and the same host, so of 10 "MX.example.com.", 10
// "mx.example.com" and 20 "mx.example.com" the first and the last stay.
QList<MailExchange> cleanedMailExchanges(const QList<MailExchange> &records)
{
    QList<MailExchange> kept;
    QSet<QPair<quint16, QString>> seen;
    for (const MailExchange &record : records) {
        const QString host = hostName(record.exchange);
        const QPair<quint16, QString> key(record.preference, host.toCaseFolded());
        // Only an empty host drops a record here. An exchange of "." is kept by hostName, so such
        // a record stays in the list and counts as found.
        if (host.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(MailExchange(record.preference, host));
    }
    // Stable, so equal keys keep the resolver's order.
    std::stable_sort(kept.begin(), kept.end(), mailExchangeBefore);
    return kept;
}

QStringList mailExchangeLines(const QList<MailExchange> &records)
{
    QStringList lines;
    for (const MailExchange &record : records)
        lines.append(QStringLiteral("%1 %2").arg(record.preference).arg(record.exchange));
    return lines;
}

QVariantList mailExchangeMaps(const QList<MailExchange> &records)
{
    QVariantList maps;
    for (const MailExchange &record : records) {
        // The int holds the whole quint16 range, 0 to 65535. Keeping the two values apart spares a
        // reader of the map from splitting the report's text lines.
        maps.append(QVariantMap{{QStringLiteral("preference"), int(record.preference)},
                                {QStringLiteral("exchange"), record.exchange}});
    }
    return maps;
}

// Its title, a colon and a line feed, then one entry a line.
QString block(const char *title, const QStringList &entries)
{
    // An empty list still gets a body, so its heading never stands alone in the report.
    const QString body =
        entries.isEmpty() ? QCoreApplication::translate("SecurityDnsLookup", "No records found.")
                          : entries.join(u'\n');
    // QT_TRANSLATE_NOOP only marks a literal and returns it unchanged; the title is looked up
    // here, at run time.
    return translated(title) + QStringLiteral(":\n") + body;
}

struct CleanedRecords
{
    QStringList a;
    QStringList aaaa;
    QList<MailExchange> mx;
    QStringList ns;
    QStringList warnings;

    // Warnings are left out on purpose of the test: a lookup that brought only warnings has found
    // nothing and takes the failure path.
    bool any() const { return !a.isEmpty() || !aaaa.isEmpty() || !mx.isEmpty() || !ns.isEmpty(); }
};

QString report(const QString &query, const CleanedRecords &records)
{
    // The four record blocks appear even when empty, while the warnings block is added only if
    // there are any.
    QStringList blocks = {
        QCoreApplication::translate("SecurityDnsLookup", "Hostname: %1").arg(query),
        block(QT_TRANSLATE_NOOP("SecurityDnsLookup", "A records"), records.a),
        block(QT_TRANSLATE_NOOP("SecurityDnsLookup", "AAAA records"), records.aaaa),
        block(QT_TRANSLATE_NOOP("SecurityDnsLookup", "MX records"), mailExchangeLines(records.mx)),
        block(QT_TRANSLATE_NOOP("SecurityDnsLookup", "NS records"), records.ns),
    };
    if (!records.warnings.isEmpty())
        blocks.append(block(QT_TRANSLATE_NOOP("SecurityDnsLookup", "Lookup warnings"),
                            records.warnings));
    return blocks.join(QStringLiteral("\n\n"));
}

QString failureMessage(const QString &query, const QStringList &warnings)
{
    // Warnings explain why nothing was found, so they take precedence; the plain "no records" text
    // is for a lookup that reported no trouble.
    if (!warnings.isEmpty())
        return QCoreApplication::translate("SecurityDnsLookup", "DNS lookup failed: %1")
            .arg(warnings.join(QStringLiteral("; ")));
    return QCoreApplication::translate("SecurityDnsLookup",
                                       "No A, AAAA, MX, or NS records were found for %1.")
        .arg(query);
}

} // namespace

QVariantMap buildForwardResult(const QString &query, const QStringList &aRecords,
                               const QStringList &aaaaRecords,
                               const QList<MailExchange> &mxRecords, const QStringList &nsRecords,
                               const QStringList &warnings)
{
    // Aggregate initialisation goes by position, so this order must follow the fields of
    // CleanedRecords. Swapping the A and AAAA lists would still compile, as both are QStringList.
    const CleanedRecords records{cleanedEntries(aRecords), cleanedEntries(aaaaRecords),
                                 cleanedMailExchanges(mxRecords), cleanedNameServers(nsRecords),
                                 cleanedEntries(warnings)};
    const bool valid = records.any();
    // Exactly one of "result" and "error" has text, depending on valid. "partial" marks records
    // that came with warnings: one A record and one warning give valid and partial both true,
    // while a warning alone gives both false. Blank warnings were dropped by the cleaning and do
    // not count.
    return {
        {QStringLiteral("valid"), valid},
        {QStringLiteral("result"), valid ? report(query, records) : QString()},
        {QStringLiteral("error"), valid ? QString() : failureMessage(query, records.warnings)},
        {QStringLiteral("query"), query},
        {QStringLiteral("reverse"), false},
        {QStringLiteral("source"),
         QCoreApplication::translate("SecurityDnsLookup", "System DNS resolver")},
        {QStringLiteral("addresses"), records.a + records.aaaa},
        {QStringLiteral("aRecords"), records.a},
        {QStringLiteral("aaaaRecords"), records.aaaa},
        {QStringLiteral("mxRecords"), mailExchangeMaps(records.mx)},
        {QStringLiteral("nsRecords"), records.ns},
        {QStringLiteral("warnings"), records.warnings},
        {QStringLiteral("partial"), valid && !records.warnings.isEmpty()},
    };
}

} // namespace SecurityDnsLookup
