/*
 * Checks the indicator extraction of SecurityAnalyzer::transform, from the lists it finds to the
 * listing, copy texts and CSV it builds from them. Expected lists are written by hand through
 * lists(), or computed by byThePatterns(), a slow reference that runs regular expressions over
 * short texts. Tests reach the analyzer through extract(), and compare the lists as one map. The
 * order of ListKeys ties the helpers together: lists() pairs its arguments with it, and
 * allValues() flattens a map in it to predict the copy text and the CSV rows.
 */
#include "security/securityanalyzer.h"
#include "security/securitylimits.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr int ExtractIndicators = 0;

const QString NothingFound = QStringLiteral("No supported indicators were found.");
const QString Md5OfNothing = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
// Rows carry each value twice: once in a form adjusted for spreadsheets, and once as Base64 of its
// UTF-8 bytes, from which csvValues() recovers it exactly.
const QString CsvHeader =
    QStringLiteral("\"type\",\"spreadsheet_safe_value\",\"value_utf8_base64\"\r\n");

// The keys of the five lists in the order of the listing and the copy lists.
const QStringList ListKeys = {QStringLiteral("urls"), QStringLiteral("domains"),
                              QStringLiteral("ipAddresses"), QStringLiteral("emailAddresses"),
                              QStringLiteral("hashes")};

// The arguments have to stay in the order of ListKeys, since they are paired with it by index.
// Each key is inserted even for an empty list, so a comparison also demands that the analyzer
// returns all five.
QVariantMap lists(const QStringList &urls, const QStringList &domains,
                  const QStringList &ipAddresses, const QStringList &emailAddresses,
                  const QStringList &hashes)
{
    const QList<QStringList> values = {urls, domains, ipAddresses, emailAddresses, hashes};
    QVariantMap map;
    for (int kind = 0; kind < ListKeys.size(); ++kind)
        map.insert(ListKeys.at(kind), values.at(kind));
    return map;
}

QStringList allValues(const QVariantMap &indicators)
{
    QStringList values;
    // Iterating over the map itself would go by sorted key, with domains first and urls last, and
    // would not match the order of the copy text and the CSV.
    for (const QString &key : ListKeys)
        values += indicators.value(key).toStringList();
    return values;
}

QVariantMap extract(const QString &text)
{
    return SecurityAnalyzer::transform(text, ExtractIndicators);
}

// The values of the CSV rows, read back from their Base64 column.
QStringList csvValues(const QString &csv)
{
    QStringList values;
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // The document ends in a line break, so splitting leaves an empty last piece. With two rows
    // there are four pieces, and mid(1, 2) drops the header and that empty end.
    for (const QString &line : lines.mid(1, lines.size() - 2)) {
        // Base64 contains no comma, so the text after the last comma is the whole third column,
        // even if an earlier column held one. The two cuts remove its quotes.
        const QString base64 = line.section(u',', -1).chopped(1).mid(1);
        values.append(QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1())));
    }
    return values;
}

// Returns the first capturing group of each match, from left to right. Patterns given here have to
// put the wanted part in that group and use non-capturing groups elsewhere.
QStringList partMatches(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(pattern);
    QStringList matches;
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext();)
        matches.append(it.next().captured(1));
    return matches;
}

void appendUnique(QStringList &list, const QString &value)
{
    // Case is ignored when comparing, but the first spelling is the one kept. The search is linear
    // for each value, which suits short texts only.
    const QString key = value.toCaseFolded();
    for (const QString &present : std::as_const(list)) {
        if (present.toCaseFolded() == key)
            return;
    }
    list.append(value);
}

const QString DomainBody = QStringLiteral(R"((?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+)"
                                          R"([A-Za-z](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)");
// One character of the part before the at sign. The dot is among them, so a local part such as
// John.Doe is a single run.
const QString LocalPart = QStringLiteral("[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]");

QStringList addresses(const QStringList &candidates,
                      QAbstractSocket::NetworkLayerProtocol protocol)
{
    QStringList found;
    for (const QString &candidate : candidates) {
        const QHostAddress address(candidate);
        if (address.protocol() == protocol)
            appendUnique(found, address.toString());
    }
    return found;
}

// What the patterns of the extraction other than the web addresses' find, run
// as written over a text without web addresses: the oracle of the scans that
// replace them. Fine for short texts only.
QVariantMap byThePatterns(const QString &text)
{
    QStringList emails;
    QStringList domains;
    // The lookbehind makes a local part start where its run of characters starts; the lookahead
    // keeps the domain from ending in the middle of a label.
    const QString emailPattern =
        QStringLiteral("(?<!%1)(%1+@%2)(?![A-Za-z0-9-])").arg(LocalPart, DomainBody);
    for (const QString &match : partMatches(emailPattern, text)) {
        // Neither the local part nor the domain can contain an at sign, so the first one splits
        // the match. Just the domain is lowered; the local part keeps its case.
        const QString domain = match.section(u'@', 1).toLower();
        appendUnique(emails, match.section(u'@', 0, 0) + u'@' + domain);
        // Domains of e-mail addresses are added before the bare ones below, which fixes their
        // place in the list.
        appendUnique(domains, domain);
    }
    const QString domainPattern =
        QStringLiteral("(?<![A-Za-z0-9-])(%1)(?![A-Za-z0-9-])").arg(DomainBody);
    for (const QString &match : partMatches(domainPattern, text)) {
        // The length limit applies to bare domains; the domain of an e-mail address was added
        // above without it.
        if (match.size() <= 253)
            appendUnique(domains, match.toLower());
    }
    // A run longer than 45 characters gives no candidate at all, because the lookarounds forbid
    // taking a part of it.
    QStringList ipv6Candidates =
        partMatches(QStringLiteral("(?<![0-9A-Fa-f:])([0-9A-Fa-f:]{2,45})(?![0-9A-Fa-f:])"), text);
    ipv6Candidates.removeIf([](const QString &candidate) {
        // Without a double colon, fewer than four colons rule a candidate out: 12:30:45 has two.
        // The hardware address 00:1a:2b:3c:4d:5e has five and passes, but then fails as an address
        // because it has six groups instead of eight.
        return !candidate.contains(QStringLiteral("::")) && candidate.count(u':') < 4;
    });
    QStringList ipAddresses = addresses(
        partMatches(QStringLiteral(R"((?<![0-9.])((?:[0-9]{1,3}\.){3}[0-9]{1,3})(?![0-9.]))"),
                    text),
        QAbstractSocket::IPv4Protocol);
    // IPv6 addresses follow the IPv4 ones, wherever each stands in the text.
    for (const QString &address : addresses(ipv6Candidates, QAbstractSocket::IPv6Protocol))
        appendUnique(ipAddresses, address);
    QStringList hashes;
    // A run of hexadecimal digits counts only if its whole length is 32, 40, 64 or 128; nothing is
    // cut out of a run of 96.
    for (const QString &match : partMatches(
             QStringLiteral("(?<![0-9A-Fa-f])([0-9A-Fa-f]{128}|[0-9A-Fa-f]{64}|[0-9A-Fa-f]{40}"
                            "|[0-9A-Fa-f]{32})(?![0-9A-Fa-f])"),
             text))
        appendUnique(hashes, match.toLower());
    // The web addresses stay empty, so this map is a fair comparison only for texts that hold
    // none.
    return lists({}, domains, ipAddresses, emails, hashes);
}

QString md5Of(int number)
{
    // Hashes the decimal digits of the number, giving different numbers different digests of 32
    // lower-case digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(number), QCryptographicHash::Md5).toHex());
}

} // namespace

// Holds exact results for small texts, the CSV byte for byte, long repetitive runs, comparisons
// with the reference patterns on chosen and random texts, and one text that fills the analysis
// limit.
class TestIndicatorExtraction : public QObject
{
    Q_OBJECT

private slots:
    void resultMap_data();
    void resultMap();
    void csvDocument_data();
    void csvDocument();
    void worstCaseRuns_data();
    void worstCaseRuns();
    void sameMatchesAsThePatterns_data();
    void sameMatchesAsThePatterns();
    void sameMatchesOnRandomTexts();
    void textAtTheLimit();
};

void TestIndicatorExtraction::resultMap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("indicators");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("copyDefanged");

    const QVariantMap none = lists({}, {}, {}, {}, {});
    // The rows up to the first address expect nothing: each holds something close to an indicator,
    // or no candidate at all.
    QTest::newRow("empty text") << QString() << none << QString() << QString();
    QTest::newRow("words only") << QStringLiteral("nothing to see here.") << none << QString()
                                << QString();
    QTest::newRow("octet above 255")
        << QStringLiteral("999.1.1.1") << none << QString() << QString();
    QTest::newRow("five numbers") << QStringLiteral("1.2.3.4.5") << none << QString() << QString();
    QTest::newRow("time of day") << QStringLiteral("meet at 12:30:45") << none << QString()
                                 << QString();
    QTest::newRow("hardware address")
        << QStringLiteral("00:1a:2b:3c:4d:5e") << none << QString() << QString();
    QTest::newRow("96 hexadecimal digits")
        << QStringLiteral("0123456789abcdef").repeated(6) << none << QString() << QString();

    // The defanged spelling is read as the real address, which the lists and the listing show. The
    // defanged copy writes hxxps and bracketed dots again.
    QTest::newRow("defanged address")
        << QStringLiteral("Blocked hxxps://evil[.]example/payload today")
        << lists({QStringLiteral("https://evil.example/payload")},
                 {QStringLiteral("evil.example")}, {}, {}, {})
        << QStringLiteral("URLs (1)\nhttps://evil.example/payload\n\nDomains (1)\nevil.example")
        << QStringLiteral("hxxps://evil[.]example/payload\nevil[.]example");
    // The full stop and the closing parenthesis after the addresses are not taken as part of them.
    // Without that the two would differ and both be listed.
    QTest::newRow("full stop, parenthesis, listed once")
        << QStringLiteral("Read http://a.example/x. Or (http://a.example/x) again.")
        << lists({QStringLiteral("http://a.example/x")}, {QStringLiteral("a.example")}, {}, {}, {})
        << QStringLiteral("URLs (1)\nhttp://a.example/x\n\nDomains (1)\na.example")
        << QStringLiteral("hxxp://a[.]example/x\na[.]example");
    // Paths that differ in case are different web addresses, while host names ignore case, so
    // A.EXAMPLE adds no second domain.
    QTest::newRow("web addresses keyed by exact text")
        << QStringLiteral("http://a.example/Path http://a.example/path A.EXAMPLE")
        << lists({QStringLiteral("http://a.example/Path"),
                  QStringLiteral("http://a.example/path")},
                 {QStringLiteral("a.example")}, {}, {}, {})
        << QStringLiteral("URLs (2)\nhttp://a.example/Path\nhttp://a.example/path\n\n"
                          "Domains (1)\na.example")
        << QStringLiteral("hxxp://a[.]example/Path\nhxxp://a[.]example/path\na[.]example");
    // The host of a web address goes to the domains even when it is an IPv4 address, and the
    // address is found again as such. It therefore counts twice and appears twice in the copy
    // text.
    QTest::newRow("IPv4 host in two lists")
        << QStringLiteral("GET http://192.0.2.10/login")
        << lists({QStringLiteral("http://192.0.2.10/login")}, {QStringLiteral("192.0.2.10")},
                 {QStringLiteral("192.0.2.10")}, {}, {})
        << QStringLiteral("URLs (1)\nhttp://192.0.2.10/login\n\nDomains (1)\n192.0.2.10\n\n"
                          "IP addresses (1)\n192.0.2.10")
        << QStringLiteral("hxxp://192[.]0[.]2[.]10/login\n192[.]0[.]2[.]10\n192[.]0[.]2[.]10");
    // Domains are listed by where they were found, not by position: first hosts of web addresses,
    // then domains of e-mail addresses, then bare ones. Hence a, c, b for a text that names b
    // first.
    QTest::newRow("domains by first discovery")
        << QStringLiteral("b.example, then Ann@C.Example, then https://a.example/")
        << lists({QStringLiteral("https://a.example/")},
                 {QStringLiteral("a.example"), QStringLiteral("c.example"),
                  QStringLiteral("b.example")},
                 {}, {QStringLiteral("Ann@c.example")}, {})
        << QStringLiteral("URLs (1)\nhttps://a.example/\n\nDomains (3)\na.example\nc.example\n"
                          "b.example\n\nEmail addresses (1)\nAnn@c.example")
        << QStringLiteral("hxxps://a[.]example/\na[.]example\nc[.]example\nb[.]example\n"
                          "Ann[@]c[.]example");
    // The local part John.Doe also has the shape of a domain and is listed as john.doe. The second
    // address differs from the first in case alone, so the first spelling stays.
    QTest::newRow("e-mail letter case, dotted local part")
        << QStringLiteral("John.Doe@EXAMPLE.COM wrote to john.doe@example.com")
        << lists({}, {QStringLiteral("example.com"), QStringLiteral("john.doe")}, {},
                 {QStringLiteral("John.Doe@example.com")}, {})
        << QStringLiteral("Domains (2)\nexample.com\njohn.doe\n\n"
                          "Email addresses (1)\nJohn.Doe@example.com")
        << QStringLiteral("example[.]com\njohn[.]doe\nJohn[.]Doe[@]example[.]com");
    // A file name with an extension has the shape of a domain too and is reported as one.
    QTest::newRow("file name") << QStringLiteral("open report.pdf now")
                               << lists({}, {QStringLiteral("report.pdf")}, {}, {}, {})
                               << QStringLiteral("Domains (1)\nreport.pdf")
                               << QStringLiteral("report[.]pdf");
    // Defanging leaves the colons of an IPv6 address alone, so the copy equals the canonical form.
    QTest::newRow("IPv6 canonical form")
        << QStringLiteral("2001:0DB8:0000:0000:0000:0000:0000:0001")
        << lists({}, {}, {QStringLiteral("2001:db8::1")}, {}, {})
        << QStringLiteral("IP addresses (1)\n2001:db8::1") << QStringLiteral("2001:db8::1");
    // Digests are returned in lower case. The kind in the listing follows from the length: 32
    // digits make an MD5.
    QTest::newRow("upper-case MD5")
        << Md5OfNothing.toUpper() << lists({}, {}, {}, {}, {Md5OfNothing})
        << QStringLiteral("Hashes (1)\n%1 (MD5)").arg(Md5OfNothing) << Md5OfNothing;
    const QString sha1 = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Shows the separators at once: an empty line between sections of the listing, but plain line
    // breaks in the copy text, which also leaves out the counts and the digest kind.
    QTest::newRow("every kind, sections apart")
        << QStringLiteral("Seen https://x.example/a from 198.51.100.7 by ops@x.example, "
                          "digest %1, also FE80::1")
               .arg(sha1.toUpper())
        << lists({QStringLiteral("https://x.example/a")}, {QStringLiteral("x.example")},
                 {QStringLiteral("198.51.100.7"), QStringLiteral("fe80::1")},
                 {QStringLiteral("ops@x.example")}, {sha1})
        << QStringLiteral("URLs (1)\nhttps://x.example/a\n\nDomains (1)\nx.example\n\n"
                          "IP addresses (2)\n198.51.100.7\nfe80::1\n\n"
                          "Email addresses (1)\nops@x.example\n\nHashes (1)\n%1 (SHA-1)")
               .arg(sha1)
        << QStringLiteral("hxxps://x[.]example/a\nx[.]example\n198[.]51[.]100[.]7\nfe80::1\n"
                          "ops[@]x[.]example\n%1")
               .arg(sha1);
}

void TestIndicatorExtraction::resultMap()
{
    QFETCH(QString, text);
    QFETCH(QVariantMap, indicators);
    QFETCH(QString, listing);
    QFETCH(QString, copyDefanged);

    const QVariantMap result = extract(text);
    QCOMPARE(result.value(QStringLiteral("indicators")).toMap(), indicators);
    const QStringList values = allValues(indicators);
    const QVariant count = result.value(QStringLiteral("count"));
    // The type is checked apart from the value, because toLongLong() would also convert another
    // number type or a string.
    QCOMPARE(count.typeId(), QMetaType::LongLong);
    QCOMPARE(count.toLongLong(), values.size());
    QCOMPARE(result.value(QStringLiteral("valid")).toBool(), !values.isEmpty());
    QCOMPARE(result.value(QStringLiteral("result")).toString(), listing);
    // With nothing found the result has exactly these five keys, without the copy texts or the
    // CSV. QVariantMap returns its keys sorted, so the expected list has to be in alphabetical
    // order.
    if (values.isEmpty()) {
        QCOMPARE(result.value(QStringLiteral("error")).toString(), NothingFound);
        const QStringList keys = {QStringLiteral("count"), QStringLiteral("error"),
                                  QStringLiteral("indicators"), QStringLiteral("result"),
                                  QStringLiteral("valid")};
        QCOMPARE(result.keys(), keys);
        return;
    }
    QCOMPARE(result.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(result.value(QStringLiteral("copyAll")).toString(), values.join(u'\n'));
    QCOMPARE(result.value(QStringLiteral("copyDefanged")).toString(), copyDefanged);
    const QString csv = result.value(QStringLiteral("csv")).toString();
    QVERIFY(csv.startsWith(CsvHeader));
    QVERIFY(csv.endsWith(QStringLiteral("\r\n")));
    // Reading the Base64 column back has to give the values unchanged and in list order, whatever
    // was done to the spreadsheet column.
    QCOMPARE(csvValues(csv), values);
}

void TestIndicatorExtraction::csvDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rows");

    // The type column names a single indicator, url or domain, unlike the plural keys of the
    // lists.
    QTest::newRow("one bare address")
        << QStringLiteral("http://example.com")
        << QStringLiteral("\"url\",\"http://example.com\",\"aHR0cDovL2V4YW1wbGUuY29t\"\r\n"
                          "\"domain\",\"example.com\",\"ZXhhbXBsZS5jb20=\"\r\n");
    // Spreadsheets take a leading equals sign for a formula, so that column gets an apostrophe in
    // front. The Base64 column keeps the value without it.
    QTest::newRow("formula-like local part")
        << QStringLiteral("=cmd@evil.example")
        << QStringLiteral("\"domain\",\"evil.example\",\"ZXZpbC5leGFtcGxl\"\r\n"
                          "\"email\",\"'=cmd@evil.example\",\"PWNtZEBldmlsLmV4YW1wbGU=\"\r\n");
    const QString sha256 =
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const QString sha512 =
        QStringLiteral("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    // The type goes by address family and digest length: ipv4 or ipv6, and md5, sha256 or sha512
    // for 32, 64 or 128 digits.
    QTest::newRow("address families and digest lengths")
        << QStringLiteral("10.0.0.1 ::1 %1 %2 %3").arg(Md5OfNothing, sha256, sha512)
        << QStringLiteral(
               "\"ipv4\",\"10.0.0.1\",\"MTAuMC4wLjE=\"\r\n"
               "\"ipv6\",\"::1\",\"Ojox\"\r\n"
               "\"md5\",\"%1\",\"ZDQxZDhjZDk4ZjAwYjIwNGU5ODAwOTk4ZWNmODQyN2U=\"\r\n"
               "\"sha256\",\"%2\",\"ZTNiMGM0NDI5OGZjMWMxNDlhZmJmNGM4OTk2ZmI5MjQyN2FlNDFlNDY0"
               "OWI5MzRjYTQ5NTk5MWI3ODUyYjg1NQ==\"\r\n"
               "\"sha512\",\"%3\",\"Y2Y4M2UxMzU3ZWVmYjhiZGYxNTQyODUwZDY2ZDgwMDdkNjIwZTQwNTBi"
               "NTcxNWRjODNmNGE5MjFkMzZjZTljZTQ3ZDBkMTNjNWQ4NWYyYjBmZjgzMThkMjg3N2VlYzJmNjNi"
               "OTMxYmQ0NzQxN2E4MWE1MzgzMjdhZjkyN2RhM2U=\"\r\n")
               .arg(Md5OfNothing, sha256, sha512);
}

void TestIndicatorExtraction::csvDocument()
{
    QFETCH(QString, text);
    QFETCH(QString, rows);

    // The whole document is compared as text, so quoting, line breaks and row order count as well.
    QCOMPARE(extract(text).value(QStringLiteral("csv")).toString(), CsvHeader + rows);
}

void TestIndicatorExtraction::worstCaseRuns_data()
{
    QTest::addColumn<QString>("run");
    // What the run itself contributes to the lists; empty for all but the last row.
    QTest::addColumn<QVariantMap>("fromTheRun");

    // Each run is about 256 KiB: the domain pattern as written takes quadratic
    // time over "1." repeated and stops on a PCRE2 limit past 64 KiB.
    constexpr int Size = 256 * 1024;
    const auto row = [](const char *name, const QString &unit, const QVariantMap &found = {}) {
        // The division rounds down, so a unit that does not divide the size evenly gives a
        // slightly shorter run: ten characters repeat 26,214 times, making 262,140.
        QTest::newRow(name) << unit.repeated(Size / unit.size()) << found;
    };
    row("one and dot", QStringLiteral("1."));
    // The whole run has the shape of a single domain, but it is far longer than 253 characters and
    // so is not reported. The row of 63-character labels ends the same way.
    row("letter and dot", QStringLiteral("a."));
    row("longest labels", QString(63, u'a') + u'.');
    row("dots", QStringLiteral("."));
    row("hyphens", QStringLiteral("-"));
    row("hyphenated letters", QStringLiteral("a-"));
    row("digits", QStringLiteral("1234567890"));
    row("dotted quads run together", QStringLiteral("192.168.0."));
    // A run of 262,144 digits is none of the digest lengths, and no part of it may be reported
    // either.
    row("hexadecimal digits", QStringLiteral("0123456789abcdef"));
    row("colons", QStringLiteral(":"));
    row("hexadecimal and colons", QStringLiteral("a:"));
    row("at signs", QStringLiteral("@"));
    row("letter and at sign", QStringLiteral("a@"));
    row("local-part characters", QStringLiteral(".!#$%&'*+/=?^_`{|}~-"));
    row("blanks", QStringLiteral(" \t\r\n"));
    // Repeats three bracketed spellings of the dot, so the run shrinks to bare dots if each is
    // undone.
    row("bracketed dots", QStringLiteral("[.](.){.}"));
    row("scheme without slashes", QStringLiteral("http:/"));
    QTest::newRow("at sign before one and dot")
        << QStringLiteral("x@") + QStringLiteral("1.").repeated(Size / 2) << QVariantMap();
    // The parentheses are all trailing punctuation, so the address in front of them has to come
    // out without a single one.
    QTest::newRow("closing parentheses after an address")
        << QStringLiteral("http://a.example") + QString(Size, u')')
        << lists({QStringLiteral("http://a.example")}, {QStringLiteral("a.example")}, {}, {}, {});
}

// Whatever a long run holds, the indicators after it are found.
void TestIndicatorExtraction::worstCaseRuns()
{
    QFETCH(QString, run);
    QFETCH(QVariantMap, fromTheRun);

    // The leading blank ends the run, so the first indicator of the tail cannot merge with it.
    const QString tail = QStringLiteral(" tail.example 10.0.0.1 x@y.example "
                                        "http://after.example/p 2001:db8::5 %1")
                             .arg(Md5OfNothing);
    // The domains stand in the order of discovery, from the web address, the e-mail address and
    // then the bare name, although the tail names them the other way round.
    QVariantMap expected = lists({QStringLiteral("http://after.example/p")},
                                 {QStringLiteral("after.example"), QStringLiteral("y.example"),
                                  QStringLiteral("tail.example")},
                                 {QStringLiteral("10.0.0.1"), QStringLiteral("2001:db8::5")},
                                 {QStringLiteral("x@y.example")}, {Md5OfNothing});
    // Finds of the run go in front of those of the tail. This suits the row that has some: its
    // domain comes from a web address, the kind that is listed first, and it stands before the
    // other one in the text.
    for (auto it = fromTheRun.cbegin(); it != fromTheRun.cend(); ++it)
        expected[it.key()] = it.value().toStringList() + expected.value(it.key()).toStringList();

    const QVariantMap result = extract(run + tail);
    QVERIFY(result.value(QStringLiteral("valid")).toBool());
    QCOMPARE(result.value(QStringLiteral("indicators")).toMap(), expected);
}

void TestIndicatorExtraction::sameMatchesAsThePatterns_data()
{
    QTest::addColumn<QString>("text");

    const QString label63(63, u'a');
    const auto row = [](const char *name, const QString &text) { QTest::newRow(name) << text; };
    // The last label must start with a letter, so a match that reaches the 1 has to step back:
    // a.b.1. gives a.b, and a.b.c.1 gives a.b.c.
    row("labels given back to a last label", QStringLiteral("a.b.1. and a.b.c.1"));
    row("empty label", QStringLiteral("a.b..c.d"));
    // A name next to a hyphen may not begin or end there, so -a.b yields nothing.
    row("hyphen at a label's edge", QStringLiteral("-a.b a-.b.c a.-b.c a.b- a.b-c"));
    row("digit-first labels", QStringLiteral("1a.b2.c3.d4 9.x 1.2.3"));
    // 63 characters are the most a label may have, here as the first label and as the last; the
    // next row has one more in both places.
    row("63-character labels", label63 + QStringLiteral(".b ") + QStringLiteral("c.") + label63);
    row("64-character labels", label63 + QStringLiteral("a.b c.a") + label63);
    row("long last label among dots",
        QStringLiteral("a.") + label63 + u'a' + QStringLiteral(".b"));
    // Three labels of 63 with their dots make 192 characters. With 61 more the name has 253 and is
    // reported, with 62 more it has 254 and is not.
    row("253 and 254 characters", (label63 + u'.').repeated(3) + QString(61, u'b') + u' '
                                      + (label63 + u'.').repeated(3) + QString(62, u'b'));
    // Only ASCII letters form labels, and another letter ends a run like a blank does: münchen.de
    // yields nchen.de.
    row("non-ASCII around labels", QStringLiteral("ü.example a.ü.b.c münchen.de"));
    row("port and path", QStringLiteral("example.com:8080/a.b"));
    row("chained at signs", QStringLiteral("x@y@z.example a.b@c.d@e.f"));
    row("address with a dotted end", QStringLiteral("x.y@z.example. w@v.1"));
    row("address touching a hyphen", QStringLiteral("x@y.example-z x@-y.example x@y-.example"));
    row("local part of odd characters", QStringLiteral("=cmd@evil.example {a}|b~@c.example"));
    row("at sign at the ends", QStringLiteral("@a.example b.example@ @"));
    row("dots around an address", QStringLiteral(".a@b.example..c@d.example."));
    row("dotted quads", QStringLiteral("1.2.3.4 01.002.3.4 1.2.3.4. .1.2.3.4 1.2.3.1000 1..2.3"));
    row("colon runs", QStringLiteral("::1 1:: a:b:c:d:e 1:2:3 fe80::1:: ::ffff:1.2.3.4 ::"));
    // The first candidate has exactly 45 characters, the most the pattern takes, but nine groups,
    // so it is still no address.
    row("longest IPv6 candidates",
        QStringLiteral("0000:0000:0000:0000:0000:0000:0000:0000:00001 ")
            + QStringLiteral("0000:0000:0000:0000:0000:0000:0000:000::"));
    // Lengths one below and one above 32, and one above 128, stand beside the exact ones. The
    // colon and the g end a digest as well as a blank does, since neither is a hexadecimal digit.
    row("hexadecimal runs", QString(31, u'a') + u' ' + QString(32, u'B') + u' ' + QString(33, u'c')
                                + u' ' + QString(40, u'd') + u':' + QString(64, u'e') + u'g'
                                + QString(128, u'1') + u' ' + QString(129, u'2'));
}

// The scans that replace the patterns of the extraction find what the
// patterns find.
void TestIndicatorExtraction::sameMatchesAsThePatterns()
{
    QFETCH(QString, text);

    // The whole map is compared, so the list of web addresses has to be empty too, and a row added
    // above must not contain one.
    QCOMPARE(extract(text).value(QStringLiteral("indicators")).toMap(), byThePatterns(text));
}

void TestIndicatorExtraction::sameMatchesOnRandomTexts()
{
    // The characters are those the scans decide on: hexadecimal and other letters, digits, hyphen,
    // dot, colon, at sign and blank. Without h, t and p no web address can arise, which the
    // reference relies on.
    static constexpr QStringView Alphabet = u"ab1f0-.:@ +Z";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator generator(123);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Lengths run from 0 to 39, so empty texts occur as well.
        for (int length = generator.bounded(40); length > 0; --length)
            text += Alphabet.at(generator.bounded(int(Alphabet.size())));
        QVERIFY2(extract(text).value(QStringLiteral("indicators")).toMap() == byThePatterns(text),
                 qPrintable(text));
    }
}

// A text of exactly the analysis limit, with 8,000 of each kind: nothing lost.
void TestIndicatorExtraction::textAtTheLimit()
{
    constexpr int Items = 8000;
    // The limit is taken from the defaults instead of being written here, so the text follows it
    // if it changes.
    const qsizetype limit = SecurityLimits::defaults().analyzeBytes;
    QString text;
    // Domains are gathered in three lists by where they come from, because the result groups them
    // that way and not line by line.
    QStringList urls, hosts, mailDomains, names, ipAddresses, emails, hashes;
    for (int i = 0; i < Items; ++i) {
        urls.append(QStringLiteral("http://site%1.example/p%1").arg(i));
        hosts.append(QStringLiteral("site%1.example").arg(i));
        names.append(QStringLiteral("host%1.example").arg(i));
        mailDomains.append(QStringLiteral("mail%1.example").arg(i));
        emails.append(QStringLiteral("user%1@mail%1.example").arg(i));
        // The number is spread over three octets, which keeps the addresses distinct: 7999 is 31 *
        // 256 + 63 and gives 10.0.31.63.
        ipAddresses.append(
            QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256));
        hashes.append(md5Of(i));
        // The comma and the parentheses are there to be left out of the values they touch.
        text +=
            QStringLiteral("%1 %2, %3 (%4) %5\n")
                .arg(names.last(), ipAddresses.last(), emails.last(), urls.last(), hashes.last());
    }
    // Has to hold before the padding, whose length would otherwise be negative. Should the limit
    // shrink or the items grow, this line fails first.
    QVERIFY(text.size() < limit);
    text += QString(limit - text.size(), u' ');
    // The limit counts UTF-8 bytes while the padding was measured in UTF-16 units; the two agree
    // because the text is pure ASCII.
    QCOMPARE(SecurityLimits::utf8Size(text), limit);

    const QVariantMap result = extract(text);
    QVERIFY(result.value(QStringLiteral("valid")).toBool());
    const QVariantMap expected =
        lists(urls, hosts + mailDomains + names, ipAddresses, emails, hashes);
    QCOMPARE(result.value(QStringLiteral("indicators")).toMap(), expected);
    // Each round adds seven values: a web address, three domains, an IP address, an e-mail address
    // and a digest, so 56,000 in all.
    QCOMPARE(result.value(QStringLiteral("count")).toLongLong(), 7 * Items);
    QCOMPARE(result.value(QStringLiteral("copyAll")).toString(), allValues(expected).join(u'\n'));
    QCOMPARE(csvValues(result.value(QStringLiteral("csv")).toString()), allValues(expected));
}

QTEST_GUILESS_MAIN(TestIndicatorExtraction)
#include "tst_indicatorextraction.moc"
