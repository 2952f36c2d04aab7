#include "security/indicatorextraction.h"

#include "security/securityanalyzer.h"
#include "security/securityindicatorsexport.h"
#include "security/securityrecognisers.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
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

// Every maximal run of characters of the class. A pattern made of one class
// between look-arounds that refuse the class on both sides matches only such
// whole runs: a walk over them finds the same in one pass, with no engine.
template <typename InClass, typename Take>
void forEachRun(const QString &text, InClass inClass, Take take)
{
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size;) {
        if (!inClass(text.at(at))) {
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        while (end < size && inClass(text.at(end)))
            ++end;
        take(QStringView(text).sliced(at, end - at));
        at = end;
    }
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The analyzer's character class, from a table for ASCII: the scans ask about
// nearly every character of the text.
template <bool (*inClass)(QChar)>
bool inClassFast(QChar c)
{
    static const std::array<bool, 128> ascii = [] {
        std::array<bool, 128> table{};
        for (char16_t code = 0; code < table.size(); ++code)
            table[code] = inClass(QChar(code));
        return table;
    }();
    return c.unicode() < ascii.size() ? ascii[c.unicode()] : inClass(c);
}

bool isLabelChar(QChar c)
{
    return inClassFast<isLabelCharacter>(c);
}

bool isLocalPartChar(QChar c)
{
    return inClassFast<isLocalPartCharacter>(c);
}

qsizetype labelRunEnd(const QString &text, qsizetype from)
{
    while (from < text.size() && isLabelChar(text.at(from)))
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
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QString candidate = it.next().captured(0);
        QString url;
        QString host;
        if (firstSighting(seen, candidate) && extractWebUrl(candidate, &url, &host)) {
            lists.append(Urls, url);
            lists.append(Domains, host);
        }
    }
}

bool startsLocalPart(const QString &text, qsizetype at)
{
    return isLocalPartChar(text.at(at)) && (at == 0 || !isLocalPartChar(text.at(at - 1)));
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
        while (atSign < text.size() && isLocalPartChar(text.at(atSign)))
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

// "(?<![0-9.])(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9.])": a whole run of digits
// and dots that is four groups of one to three digits.
bool isDottedQuad(QStringView run)
{
    int groups = 0;
    for (qsizetype from = 0;; ++groups) {
        const qsizetype dot = run.indexOf(u'.', from);
        const qsizetype length = (dot < 0 ? run.size() : dot) - from;
        if (length < 1 || length > 3 || groups == 4)
            return false;
        if (dot < 0)
            return groups == 3;
        from = dot + 1;
    }
}

void appendAddress(IndicatorLists &lists, QSet<QString> &seen, QStringView candidate,
                   QAbstractSocket::NetworkLayerProtocol protocol)
{
    const QString text = candidate.toString();
    QHostAddress address;
    if (firstSighting(seen, text) && address.setAddress(text) && address.protocol() == protocol)
        lists.append(IpAddresses, address.toString());
}

void scanIpv4Addresses(const QString &text, IndicatorLists &lists)
{
    QSet<QString> seen;
    forEachRun(
        text, [](QChar c) { return isAsciiDigit(c) || c == u'.'; },
        [&](QStringView run) {
            if (isDottedQuad(run))
                appendAddress(lists, seen, run, QAbstractSocket::IPv4Protocol);
        });
}

// Candidates of "(?<![0-9A-Fa-f:])[0-9A-Fa-f:]{2,45}(?![0-9A-Fa-f:])"; those
// with no "::" and fewer than four colons are no address worth parsing.
void scanIpv6Addresses(const QString &text, IndicatorLists &lists)
{
    QSet<QString> seen;
    forEachRun(
        text, [](QChar c) { return isHexDigit(c) || c == u':'; },
        [&](QStringView run) {
            if (run.size() >= 2 && run.size() <= 45
                && (run.contains(u"::") || run.count(u':') >= 4))
                appendAddress(lists, seen, run, QAbstractSocket::IPv6Protocol);
        });
}

// As "(?<![A-Za-z0-9-])(body)(?![A-Za-z0-9-])" would match, in linear time:
// that pattern starts a new walk of a run of labels after each of its dots.
void scanDomainNames(const QString &text, IndicatorLists &lists)
{
    qsizetype at = 0;
    while (true) {
        while (at < text.size() && !isLabelChar(text.at(at)))
            ++at;
        if (at == text.size())
            return;
        const LabelWalk walk = walkLabels(text, at);
        // A longer name is no domain name: neither lowered nor checked.
        if (walk.bodyEnd > 0 && walk.bodyEnd - at <= 253) {
            const QString name = text.mid(at, walk.bodyEnd - at).toLower();
            if (!lists.contains(Domains, name) && isDomainName(name))
                lists.append(Domains, name);
        }
        at = walk.runEnd;
    }
}

// "(?<![0-9A-Fa-f])([0-9A-Fa-f]{128}|...{64}|...{40}|...{32})(?![0-9A-Fa-f])":
// a whole run of hexadecimal digits of one of the four digest lengths.
void scanHashes(const QString &text, IndicatorLists &lists)
{
    forEachRun(text, isHexDigit, [&](QStringView run) {
        if (!hashAlgorithmName(run.size()).isEmpty())
            lists.append(Hashes, run.toString().toLower());
    });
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
            lines.append(kind == Hashes
                             ? QStringLiteral("%1 (%2)").arg(value,
                                                             hashAlgorithmName(value.size()))
                             : value);
        }
    }
    return lines.join(u'\n');
}

// Every value of the five lists in list order, one a line.
QString copyList(const IndicatorLists &lists)
{
    QStringList lines;
    for (int kind = 0; kind < KindCount; ++kind)
        lines += lists.values(kind);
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

void appendCsvLine(QString &csv, const QString &type, const QString &safeValue,
                   const QString &base64)
{
    using SecurityIndicatorsExport::csvField;
    csv += csvField(type);
    csv += u',';
    csv += csvField(safeValue);
    csv += u',';
    csv += csvField(base64);
    csv += QStringLiteral("\r\n");
}

QString csvDocument(const IndicatorLists &lists, qsizetype valueCharacters)
{
    QString csv;
    // Each line: its type, the value and its Base64 of at most three times the
    // value's UTF-16 length, quotes, separators and line end.
    csv.reserve(64 + valueCharacters * 4 + lists.count() * 20);
    appendCsvLine(csv, QStringLiteral("type"), QStringLiteral("spreadsheet_safe_value"),
                  QStringLiteral("value_utf8_base64"));
    for (int kind = 0; kind < KindCount; ++kind) {
        for (const QString &value : lists.values(kind)) {
            appendCsvLine(csv, csvType(kind, value),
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
    const QString copyAll = copyList(lists);
    result.insert(QStringLiteral("copyAll"), copyAll);
    // No value holds a line break, and no defang or refang rule matches across
    // one: the whole list defanged is each value defanged, in one pass.
    result.insert(QStringLiteral("copyDefanged"), defangText(copyAll));
    result.insert(QStringLiteral("csv"), csvDocument(lists, copyAll.size()));
    return result;
}

} // namespace SecurityAnalyzer
