#include "security/indicatorextraction.h"

#include "security/securityanalyzer.h"
#include "security/securityindicatorsexport.h"
#include "security/securityrecognisers.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

#include <array>

namespace SecurityAnalyzer {
namespace {

enum Kind { Urls, Domains, IpAddresses, EmailAddresses, Hashes, KindCount };

struct KindInfo
{
    const char *key;
    const char *title;
};

// In the order of the listing, the copy lists and the CSV rows.
constexpr std::array<KindInfo, KindCount> Kinds = {{
    {"urls", QT_TRANSLATE_NOOP("SecurityAnalyzer", "URLs")},
    {"domains", QT_TRANSLATE_NOOP("SecurityAnalyzer", "Domains")},
    {"ipAddresses", QT_TRANSLATE_NOOP("SecurityAnalyzer", "IP addresses")},
    {"emailAddresses", QT_TRANSLATE_NOOP("SecurityAnalyzer", "Email addresses")},
    {"hashes", QT_TRANSLATE_NOOP("SecurityAnalyzer", "Hashes")},
}};

QString translated(const char *text)
{
    return QCoreApplication::translate("SecurityAnalyzer", text);
}

// The five lists, each with the keys it has taken: a web address keyed by its
// exact text, every other value by its case-folded text.
class IndicatorLists
{
public:
    void append(Kind kind, const QString &value)
    {
        if (value.isEmpty())
            return;
        QSet<QString> &keys = m_keys[kind];
        const qsizetype before = keys.size();
        keys.insert(key(kind, value));
        if (keys.size() != before)
            m_lists[kind].append(value);
    }

    bool contains(Kind kind, const QString &value) const
    {
        return m_keys[kind].contains(key(kind, value));
    }

    const QStringList &values(int kind) const { return m_lists[kind]; }

    qint64 count() const
    {
        qint64 total = 0;
        for (const QStringList &list : m_lists)
            total += list.size();
        return total;
    }

private:
    static QString key(Kind kind, const QString &value)
    {
        return kind == Urls ? value : value.toCaseFolded();
    }

    std::array<QStringList, KindCount> m_lists;
    std::array<QSet<QString>, KindCount> m_keys;
};

// True the first time a scan meets the candidate: checks are pure, so a
// candidate met again would give the same outcome, and a text made of one
// indicator repeated pays for its parsing once.
bool firstSighting(QSet<QString> &seen, const QString &candidate)
{
    const qsizetype before = seen.size();
    seen.insert(candidate);
    return seen.size() != before;
}

template<typename Take>
void forEachMatch(const QRegularExpression &pattern, const QString &text, Take take)
{
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();)
        take(it.next().captured(0));
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

qsizetype labelRunEnd(const QString &text, qsizetype from)
{
    while (from < text.size() && isLabelCharacter(text.at(from)))
        ++from;
    return from;
}

// 1 to 63 letters, digits and hyphens between a letter or digit at each end;
// a last label begins with a letter.
bool isLabel(const QString &text, qsizetype begin, qsizetype end, bool last)
{
    const qsizetype length = end - begin;
    return length >= 1 && length <= 63 && isAsciiAlphanumeric(text.at(begin))
           && isAsciiAlphanumeric(text.at(end - 1)) && (!last || isAsciiLetter(text.at(begin)));
}

struct LabelWalk
{
    qsizetype bodyEnd = -1; // where the domain body ends; -1 for none
    qsizetype runEnd = 0;   // where the labels joined by single dots end
};

// The domain body "(label\.)+lastlabel" matched from `from`, the start of a run
// of label characters, without backtracking: its greedy repetition takes
// labels while each is valid and followed by a dot, then gives them back until
// the one after the last dot taken is a valid last label. So the body ends at
// the last valid last label after the first label. A walk from any later label
// of the same run sees the same labels and no other end, which lets a scan go
// on at runEnd: each character is walked once however long the run.
LabelWalk walkLabels(const QString &text, qsizetype from)
{
    LabelWalk walk;
    walk.runEnd = from;
    for (qsizetype begin = from;;) {
        const qsizetype end = labelRunEnd(text, begin);
        if (end == begin)
            break;
        if (begin != from && isLabel(text, begin, end, true))
            walk.bodyEnd = end;
        walk.runEnd = end;
        if (!isLabel(text, begin, end, false) || end == text.size() || text.at(end) != u'.')
            break;
        begin = end + 1;
    }
    return walk;
}

void scanWebAddresses(const QString &text, IndicatorLists &lists)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bhttps?://[^\s<>"']+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QSet<QString> seen;
    forEachMatch(pattern, text, [&](const QString &candidate) {
        QString url;
        QString host;
        if (firstSighting(seen, candidate) && extractWebUrl(candidate, &url, &host)) {
            lists.append(Urls, url);
            lists.append(Domains, host);
        }
    });
}

bool startsLocalPart(const QString &text, qsizetype at)
{
    return isLocalPartCharacter(text.at(at))
           && (at == 0 || !isLocalPartCharacter(text.at(at - 1)));
}

// As "(?<![local])([local]+@body)(?![A-Za-z0-9-])" would match: the local part
// is a whole run of its characters (none of them is "@"), and the body starts
// right after the "@".
void scanEmailAddresses(const QString &text, IndicatorLists &lists)
{
    qsizetype at = 0;
    while (at < text.size()) {
        if (!startsLocalPart(text, at)) {
            ++at;
            continue;
        }
        qsizetype atSign = at;
        while (atSign < text.size() && isLocalPartCharacter(text.at(atSign)))
            ++atSign;
        const bool hasAtSign = atSign < text.size() && text.at(atSign) == u'@';
        const LabelWalk domain = hasAtSign ? walkLabels(text, atSign + 1) : LabelWalk{};
        if (domain.bodyEnd < 0) {
            at = atSign;
            continue;
        }
        const QString domainPart = text.mid(atSign + 1, domain.bodyEnd - atSign - 1).toLower();
        lists.append(EmailAddresses, text.mid(at, atSign - at) + u'@' + domainPart);
        lists.append(Domains, domainPart);
        at = domain.bodyEnd;
    }
}

void scanIpv4Addresses(const QString &text, IndicatorLists &lists)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![0-9.])(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9.]))"));
    QSet<QString> seen;
    forEachMatch(pattern, text, [&](const QString &candidate) {
        QHostAddress address;
        if (firstSighting(seen, candidate) && address.setAddress(candidate)
            && address.protocol() == QAbstractSocket::IPv4Protocol)
            lists.append(IpAddresses, address.toString());
    });
}

void scanIpv6Addresses(const QString &text, IndicatorLists &lists)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![0-9A-Fa-f:])[0-9A-Fa-f:]{2,45}(?![0-9A-Fa-f:])"));
    QSet<QString> seen;
    forEachMatch(pattern, text, [&](const QString &candidate) {
        if (!candidate.contains(QStringLiteral("::")) && candidate.count(u':') < 4)
            return;
        QHostAddress address;
        if (firstSighting(seen, candidate) && address.setAddress(candidate)
            && address.protocol() == QAbstractSocket::IPv6Protocol)
            lists.append(IpAddresses, address.toString());
    });
}

// As "(?<![A-Za-z0-9-])(body)(?![A-Za-z0-9-])" would match, in linear time:
// that pattern starts a new walk of a run of labels after each of its dots.
void scanDomainNames(const QString &text, IndicatorLists &lists)
{
    qsizetype at = 0;
    while (true) {
        while (at < text.size() && !isLabelCharacter(text.at(at)))
            ++at;
        if (at == text.size())
            return;
        const LabelWalk walk = walkLabels(text, at);
        if (walk.bodyEnd > 0) {
            const QString name = text.mid(at, walk.bodyEnd - at).toLower();
            if (!lists.contains(Domains, name) && isDomainName(name))
                lists.append(Domains, name);
        }
        at = walk.runEnd;
    }
}

void scanHashes(const QString &text, IndicatorLists &lists)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![0-9A-Fa-f])([0-9A-Fa-f]{128}|[0-9A-Fa-f]{64}|[0-9A-Fa-f]{40}"
                       "|[0-9A-Fa-f]{32})(?![0-9A-Fa-f])"));
    forEachMatch(pattern, text,
                 [&](const QString &digest) { lists.append(Hashes, digest.toLower()); });
}

QVariantMap indicatorMap(const IndicatorLists &lists)
{
    QVariantMap map;
    for (int kind = 0; kind < KindCount; ++kind)
        map.insert(QLatin1String(Kinds[kind].key), lists.values(kind));
    return map;
}

QString listing(const IndicatorLists &lists)
{
    QStringList lines;
    for (int kind = 0; kind < KindCount; ++kind) {
        const QStringList &values = lists.values(kind);
        if (values.isEmpty())
            continue;
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(QStringLiteral("%1 (%2)").arg(translated(Kinds[kind].title),
                                                   QString::number(values.size())));
        for (const QString &value : values) {
            lines.append(kind == Hashes ? QStringLiteral("%1 (%2)").arg(
                                              value, hashAlgorithmName(value.size()))
                                        : value);
        }
    }
    return lines.join(u'\n');
}

// Every value of the five lists in list order, one a line, each through `form`.
template<typename Form>
QString copyList(const IndicatorLists &lists, Form form)
{
    QStringList lines;
    for (int kind = 0; kind < KindCount; ++kind) {
        for (const QString &value : lists.values(kind))
            lines.append(form(value));
    }
    return lines.join(u'\n');
}

QString csvType(int kind, const QString &value)
{
    switch (kind) {
    case Urls:
        return QStringLiteral("url");
    case Domains:
        return QStringLiteral("domain");
    case IpAddresses:
        return QHostAddress(value).protocol() == QAbstractSocket::IPv6Protocol
                   ? QStringLiteral("ipv6")
                   : QStringLiteral("ipv4");
    case EmailAddresses:
        return QStringLiteral("email");
    default:
        return hashAlgorithmName(value.size()).toLower().remove(u'-');
    }
}

QString csvLine(const QString &type, const QString &safeValue, const QString &base64)
{
    using SecurityIndicatorsExport::csvField;
    return csvField(type) + u',' + csvField(safeValue) + u',' + csvField(base64)
           + QStringLiteral("\r\n");
}

QString csvDocument(const IndicatorLists &lists)
{
    QString csv = csvLine(QStringLiteral("type"), QStringLiteral("spreadsheet_safe_value"),
                          QStringLiteral("value_utf8_base64"));
    for (int kind = 0; kind < KindCount; ++kind) {
        for (const QString &value : lists.values(kind)) {
            csv += csvLine(csvType(kind, value),
                           SecurityIndicatorsExport::spreadsheetSafeValue(value),
                           QString::fromLatin1(value.toUtf8().toBase64()));
        }
    }
    return csv;
}

} // namespace

QVariantMap extractIndicators(const QString &text)
{
    const QString work = refangText(text);
    IndicatorLists lists;
    scanWebAddresses(work, lists);
    scanEmailAddresses(work, lists);
    scanIpv4Addresses(work, lists);
    scanIpv6Addresses(work, lists);
    scanDomainNames(work, lists);
    scanHashes(work, lists);

    QVariantMap result = baseResult();
    result.insert(QStringLiteral("indicators"), indicatorMap(lists));
    result.insert(QStringLiteral("count"), lists.count());
    if (lists.count() == 0) {
        result.insert(QStringLiteral("error"),
                      translated(QT_TRANSLATE_NOOP("SecurityAnalyzer",
                                                   "No supported indicators were found.")));
        return result;
    }
    result.insert(QStringLiteral("valid"), true);
    result.insert(QStringLiteral("result"), listing(lists));
    result.insert(QStringLiteral("copyAll"), copyList(lists, [](const QString &value) {
                      return value;
                  }));
    result.insert(QStringLiteral("copyDefanged"), copyList(lists, &defangText));
    result.insert(QStringLiteral("csv"), csvDocument(lists));
    return result;
}

} // namespace SecurityAnalyzer
