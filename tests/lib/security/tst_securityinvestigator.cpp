#include "security/securityinvestigator.h"

#include "localhttpserver.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

// The previews of searches at the nine services and of the two DNS lookups:
// the kind each text is taken for, the value sent and the address built, the
// refusals, the size gates, the origins a host sets, and the addresses
// requested for real from a server of the test's own.
class TestSecurityInvestigator : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void everyCodeAgainstEveryKind_data();
    void everyCodeAgainstEveryKind();
    void kindDetection_data();
    void kindDetection();
    void greyNoiseRoutability_data();
    void greyNoiseRoutability();
    void urlScanEscapes_data();
    void urlScanEscapes();
    void shodanForms_data();
    void shodanForms();
    void dnsPreviews_data();
    void dnsPreviews();
    void sizeRefusals_data();
    void sizeRefusals();
    void worstCaseInputs_data();
    void worstCaseInputs();
    void publicOriginsByDefault();
    void origins_data();
    void origins();
    void originsReadWhileSet();
    void addressesReachTheServerAsOneValue_data();
    void addressesReachTheServerAsOneValue();
    void urlScanFragmentHoldsTheQuery();
};

namespace {

// The nine services with their public origins.
struct Service
{
    int operation;
    const char *provider;
    const char *origin;
};

const Service Services[] = {
    {0, "VirusTotal", "https://www.virustotal.com"},
    {1, "Google", "https://www.google.com"},
    {4, "AbuseIPDB", "https://www.abuseipdb.com"},
    {5, "URLScan", "https://urlscan.io"},
    {6, "GreyNoise", "https://viz.greynoise.io"},
    {7, "Shodan", "https://www.shodan.io"},
    {8, "AlienVault OTX", "https://otx.alienvault.com"},
    {9, "Hybrid Analysis", "https://www.hybrid-analysis.com"},
    {10, "Browserling", "https://www.browserling.com"},
};

// Empty for the DNS codes and codes out of range.
QString providerOf(int operation)
{
    for (const Service &service : Services) {
        if (service.operation == operation)
            return QLatin1String(service.provider);
    }
    return {};
}

QString publicOrigin(int operation)
{
    for (const Service &service : Services) {
        if (service.operation == operation)
            return QLatin1String(service.origin);
    }
    return {};
}

const QString Md5Upper = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
const QString Md5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
const QString Sha1 = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
const QString Sha256 =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
const QString Sha512 =
    QStringLiteral("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                   "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");

// One text of each input kind, as an investigator might select it.
QString inputText(const QString &kind)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("blank"), QStringLiteral(" \t\n ")},
        {QStringLiteral("text"), QStringLiteral("  hello world  ")},
        {QStringLiteral("IPv4"), QStringLiteral("8.8.8.8")},
        {QStringLiteral("IPv6"), QStringLiteral("2001:DB8::1")},
        {QStringLiteral("CIDR"), QStringLiteral("192.168.1.5/24")},
        {QStringLiteral("ASN"), QStringLiteral("as64500")},
        {QStringLiteral("domain"), QStringLiteral("Example[.]COM")},
        {QStringLiteral("URL"), QStringLiteral("hxxps://Example[.]com/a?b=1")},
        {QStringLiteral("URL with IP host"), QStringLiteral("http://8.8.4.4/x")},
        {QStringLiteral("MD5"), Md5Upper},
        {QStringLiteral("SHA-1"), Sha1},
        {QStringLiteral("SHA-256"), Sha256},
        {QStringLiteral("SHA-512"), Sha512},
    };
    return texts.value(kind);
}

const QString TextRefusalAbuse =
    QStringLiteral("Enter an IP address, domain, subnet, ASN, or HTTP(S) URL for AbuseIPDB.");
const QString TextRefusalUrlScan =
    QStringLiteral("Enter an HTTP(S) URL, domain, IP address or subnet, ASN, or SHA-256 hash "
                   "for URLScan.");
const QString TextRefusalGreyNoise =
    QStringLiteral("Enter a routable IPv4 address for GreyNoise.");
const QString TextRefusalOtx =
    QStringLiteral("Enter an HTTP(S) URL, domain, IP address, MD5, SHA-1, or SHA-256 hash "
                   "for AlienVault OTX.");
const QString TextRefusalBrowserling =
    QStringLiteral("Enter an HTTP(S) URL without user information for Browserling.");
const QString EmptyRefusal = QStringLiteral("Enter text to investigate.");
const QString InvalidHostName = QStringLiteral("Enter a valid hostname.");
const QString IpForHostName =
    QStringLiteral("Enter a hostname; use Reverse DNS for an IP address.");
const QString InvalidAddress = QStringLiteral("Enter a valid IPv4 or IPv6 address.");
const QString UrlRefusal =
    QStringLiteral("Enter a valid HTTP(S) URL without user information, or a hostname.");

QString str(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// Expected preview of a search code: ready with that kind, query, search
// query and address after the origin; or, with an error, refused.
void addSearchRow(int code, const char *kind, const char *inputType, const QString &query,
                  const QString &searchQuery, const QString &address)
{
    const QString url = publicOrigin(code) + address;
    QTest::addRow("%d %s", code, kind)
        << code << inputText(QLatin1String(kind)) << providerOf(code)
        << QString::fromLatin1(inputType) << query << searchQuery << QStringLiteral("open") << url
        << url << QString();
}

void addRefusalRow(int code, const char *kind, const QString &error)
{
    QTest::addRow("%d %s", code, kind)
        << code << inputText(QLatin1String(kind)) << providerOf(code) << QString() << QString()
        << QString() << QString() << QString() << QString() << error;
}

void addDnsRow(int code, const char *kind, const QString &query, const QString &result)
{
    QTest::addRow("%d %s", code, kind)
        << code << inputText(QLatin1String(kind)) << QString() << QString() << query << QString()
        << QStringLiteral("run") << QString() << result << QString();
}

// A search that takes any text: the refanged text, by its kind, under the path.
void addAnyTextRows(int code, const QString &path)
{
    const auto row = [&](const char *kind, const char *type, const QString &refanged,
                         const QString &encoded) {
        addSearchRow(code, kind, type, refanged, refanged, path + encoded);
    };
    addRefusalRow(code, "blank", EmptyRefusal);
    row("text", "Text", QStringLiteral("hello world"), QStringLiteral("hello%20world"));
    row("IPv4", "IPv4", QStringLiteral("8.8.8.8"), QStringLiteral("8.8.8.8"));
    row("IPv6", "IPv6", QStringLiteral("2001:DB8::1"), QStringLiteral("2001%3ADB8%3A%3A1"));
    row("CIDR", "CIDR", QStringLiteral("192.168.1.5/24"), QStringLiteral("192.168.1.5%2F24"));
    row("ASN", "ASN", QStringLiteral("as64500"), QStringLiteral("as64500"));
    row("domain", "Domain", QStringLiteral("Example.COM"), QStringLiteral("Example.COM"));
    row("URL", "URL", QStringLiteral("https://Example.com/a?b=1"),
        QStringLiteral("https%3A%2F%2FExample.com%2Fa%3Fb%3D1"));
    row("URL with IP host", "URL", QStringLiteral("http://8.8.4.4/x"),
        QStringLiteral("http%3A%2F%2F8.8.4.4%2Fx"));
    row("MD5", "MD5", Md5Upper, Md5Upper);
    row("SHA-1", "SHA-1", Sha1, Sha1);
    row("SHA-256", "SHA-256", Sha256, Sha256);
    row("SHA-512", "SHA-512", Sha512, Sha512);
}

void addAbuseIpdbRows()
{
    const auto row = [](const char *kind, const char *type, const QString &value,
                        const QString &address) {
        addSearchRow(4, kind, type, value, value, address);
    };
    addRefusalRow(4, "blank", EmptyRefusal);
    addRefusalRow(4, "text", TextRefusalAbuse);
    row("IPv4", "IPv4", QStringLiteral("8.8.8.8"), QStringLiteral("/check/8.8.8.8"));
    row("IPv6", "IPv6", QStringLiteral("2001:db8::1"), QStringLiteral("/check/2001%3Adb8%3A%3A1"));
    row("CIDR", "CIDR", QStringLiteral("192.168.1.0/24"),
        QStringLiteral("/check-block/192.168.1.0%2F24"));
    row("ASN", "ASN", QStringLiteral("AS64500"), QStringLiteral("/check/AS64500"));
    row("domain", "Domain", QStringLiteral("example.com"), QStringLiteral("/check/example.com"));
    row("URL", "URL", QStringLiteral("example.com"), QStringLiteral("/check/example.com"));
    row("URL with IP host", "URL", QStringLiteral("8.8.4.4"), QStringLiteral("/check/8.8.4.4"));
    for (const char *kind : {"MD5", "SHA-1", "SHA-256", "SHA-512"})
        addRefusalRow(4, kind, TextRefusalAbuse);
}

void addUrlScanRows()
{
    const auto row = [](const char *kind, const char *type, const QString &value,
                        const QString &query, const QString &fragment) {
        addSearchRow(5, kind, type, value, query, QStringLiteral("/search/#") + fragment);
    };
    addRefusalRow(5, "blank", EmptyRefusal);
    addRefusalRow(5, "text", TextRefusalUrlScan);
    row("IPv4", "IPv4", QStringLiteral("8.8.8.8"), QStringLiteral("ip:8.8.8.8"),
        QStringLiteral("ip%3A8.8.8.8"));
    row("IPv6", "IPv6", QStringLiteral("2001:db8::1"), QStringLiteral("ip:2001\\:db8\\:\\:1"),
        QStringLiteral("ip%3A2001%5C%3Adb8%5C%3A%5C%3A1"));
    row("CIDR", "CIDR", QStringLiteral("192.168.1.0/24"), QStringLiteral("ip:192.168.1.0\\/24"),
        QStringLiteral("ip%3A192.168.1.0%5C%2F24"));
    row("ASN", "ASN", QStringLiteral("AS64500"), QStringLiteral("asn:AS64500"),
        QStringLiteral("asn%3AAS64500"));
    row("domain", "Domain", QStringLiteral("example.com"), QStringLiteral("domain:example.com"),
        QStringLiteral("domain%3Aexample.com"));
    row("URL", "URL", QStringLiteral("https://example.com/a?b=1"),
        QStringLiteral("task.url.keyword:https\\:\\/\\/example.com\\/a\\?b\\=1"
                       " OR page.url.keyword:https\\:\\/\\/example.com\\/a\\?b\\=1"),
        QStringLiteral("task.url.keyword%3Ahttps%5C%3A%5C%2F%5C%2Fexample.com%5C%2Fa%5C%3Fb%5C%3D1"
                       "%20OR%20page.url.keyword%3Ahttps%5C%3A%5C%2F%5C%2Fexample.com%5C%2Fa"
                       "%5C%3Fb%5C%3D1"));
    row("URL with IP host", "URL", QStringLiteral("http://8.8.4.4/x"),
        QStringLiteral("task.url.keyword:http\\:\\/\\/8.8.4.4\\/x"
                       " OR page.url.keyword:http\\:\\/\\/8.8.4.4\\/x"),
        QStringLiteral("task.url.keyword%3Ahttp%5C%3A%5C%2F%5C%2F8.8.4.4%5C%2Fx"
                       "%20OR%20page.url.keyword%3Ahttp%5C%3A%5C%2F%5C%2F8.8.4.4%5C%2Fx"));
    addRefusalRow(5, "MD5", TextRefusalUrlScan);
    addRefusalRow(5, "SHA-1", TextRefusalUrlScan);
    row("SHA-256", "SHA-256", Sha256, QStringLiteral("hash:") + Sha256,
        QStringLiteral("hash%3A") + Sha256);
    addRefusalRow(5, "SHA-512", TextRefusalUrlScan);
}

void addGreyNoiseRows()
{
    addRefusalRow(6, "blank", EmptyRefusal);
    for (const char *kind : {"text", "IPv6", "CIDR", "ASN", "domain", "URL", "URL with IP host",
                             "MD5", "SHA-1", "SHA-256", "SHA-512"})
        addRefusalRow(6, kind, TextRefusalGreyNoise);
    addSearchRow(6, "IPv4", "IPv4", QStringLiteral("8.8.8.8"), QStringLiteral("8.8.8.8"),
                 QStringLiteral("/ip/8.8.8.8"));
}

void addShodanRows()
{
    const auto row = [](const char *kind, const char *type, const QString &query,
                        const QString &searchQuery, const QString &address) {
        addSearchRow(7, kind, type, query, searchQuery, address);
    };
    const QString search = QStringLiteral("/search?query=");
    addRefusalRow(7, "blank", EmptyRefusal);
    row("text", "Text", QStringLiteral("hello world"), QStringLiteral("hello world"),
        search + QStringLiteral("hello%20world"));
    row("IPv4", "IPv4", QStringLiteral("8.8.8.8"), QStringLiteral("8.8.8.8"),
        QStringLiteral("/host/8.8.8.8"));
    row("IPv6", "IPv6", QStringLiteral("2001:db8::1"), QStringLiteral("2001:db8::1"),
        QStringLiteral("/host/2001%3Adb8%3A%3A1"));
    row("CIDR", "CIDR", QStringLiteral("192.168.1.0/24"), QStringLiteral("net:192.168.1.0/24"),
        search + QStringLiteral("net%3A192.168.1.0%2F24"));
    row("ASN", "ASN", QStringLiteral("AS64500"), QStringLiteral("asn:AS64500"),
        search + QStringLiteral("asn%3AAS64500"));
    row("domain", "Domain", QStringLiteral("example.com"), QStringLiteral("hostname:example.com"),
        search + QStringLiteral("hostname%3Aexample.com"));
    row("URL", "URL", QStringLiteral("example.com"), QStringLiteral("hostname:example.com"),
        search + QStringLiteral("hostname%3Aexample.com"));
    row("URL with IP host", "URL", QStringLiteral("8.8.4.4"), QStringLiteral("8.8.4.4"),
        QStringLiteral("/host/8.8.4.4"));
    row("MD5", "MD5", Md5Upper, Md5Upper, search + Md5Upper);
    row("SHA-1", "SHA-1", Sha1, Sha1, search + Sha1);
    row("SHA-256", "SHA-256", Sha256, Sha256, search + Sha256);
    row("SHA-512", "SHA-512", Sha512, Sha512, search + Sha512);
}

void addAlienVaultRows()
{
    const auto row = [](const char *kind, const char *type, const QString &value,
                        const QString &address) {
        addSearchRow(8, kind, type, value, value, address);
    };
    addRefusalRow(8, "blank", EmptyRefusal);
    addRefusalRow(8, "text", TextRefusalOtx);
    row("IPv4", "IPv4", QStringLiteral("8.8.8.8"), QStringLiteral("/indicator/IPv4/8.8.8.8"));
    row("IPv6", "IPv6", QStringLiteral("2001:db8::1"),
        QStringLiteral("/browse/global/pulses?q=2001%3Adb8%3A%3A1"));
    addRefusalRow(8, "CIDR", TextRefusalOtx);
    addRefusalRow(8, "ASN", TextRefusalOtx);
    row("domain", "Domain", QStringLiteral("example.com"),
        QStringLiteral("/browse/global/pulses?q=example.com"));
    row("URL", "URL", QStringLiteral("https://example.com/a?b=1"),
        QStringLiteral("/indicator/url/https%3A%2F%2Fexample.com%2Fa%3Fb%3D1"));
    row("URL with IP host", "URL", QStringLiteral("http://8.8.4.4/x"),
        QStringLiteral("/indicator/url/http%3A%2F%2F8.8.4.4%2Fx"));
    row("MD5", "MD5", Md5, QStringLiteral("/indicator/file/") + Md5);
    row("SHA-1", "SHA-1", Sha1, QStringLiteral("/indicator/file/") + Sha1);
    row("SHA-256", "SHA-256", Sha256, QStringLiteral("/indicator/file/") + Sha256);
    addRefusalRow(8, "SHA-512", TextRefusalOtx);
}

void addBrowserlingRows()
{
    addRefusalRow(10, "blank", EmptyRefusal);
    for (const char *kind :
         {"text", "IPv4", "IPv6", "CIDR", "ASN", "domain", "MD5", "SHA-1", "SHA-256", "SHA-512"})
        addRefusalRow(10, kind, TextRefusalBrowserling);
    addSearchRow(10, "URL", "URL", QStringLiteral("https://example.com/a?b=1"),
                 QStringLiteral("https://example.com/a?b=1"),
                 QStringLiteral("/b/https%3A%2F%2Fexample.com%2Fa%3Fb%3D1"));
    addSearchRow(10, "URL with IP host", "URL", QStringLiteral("http://8.8.4.4/x"),
                 QStringLiteral("http://8.8.4.4/x"),
                 QStringLiteral("/b/http%3A%2F%2F8.8.4.4%2Fx"));
}

void addHostNameRows()
{
    addRefusalRow(2, "blank", QStringLiteral("Enter a hostname."));
    addRefusalRow(2, "text", InvalidHostName);
    addRefusalRow(2, "IPv4", IpForHostName);
    addRefusalRow(2, "IPv6", IpForHostName);
    addRefusalRow(2, "CIDR", InvalidHostName);
    // A single label is a host name for DNS, though no domain for the searches.
    addDnsRow(2, "ASN", QStringLiteral("as64500"), QStringLiteral("Ready to resolve as64500."));
    addDnsRow(2, "domain", QStringLiteral("example.com"),
              QStringLiteral("Ready to resolve example.com."));
    addDnsRow(2, "URL", QStringLiteral("example.com"),
              QStringLiteral("Ready to resolve example.com."));
    addRefusalRow(2, "URL with IP host", IpForHostName);
    addDnsRow(2, "MD5", Md5, QStringLiteral("Ready to resolve %1.").arg(Md5));
    addDnsRow(2, "SHA-1", Sha1, QStringLiteral("Ready to resolve %1.").arg(Sha1));
    // 64 and 128 characters: longer than a label may be.
    addRefusalRow(2, "SHA-256", InvalidHostName);
    addRefusalRow(2, "SHA-512", InvalidHostName);
}

void addAddressRows()
{
    addRefusalRow(3, "blank", InvalidAddress);
    for (const char *kind :
         {"text", "CIDR", "ASN", "domain", "URL", "URL with IP host", "MD5", "SHA-1"})
        addRefusalRow(3, kind, InvalidAddress);
    addDnsRow(3, "IPv4", QStringLiteral("8.8.8.8"),
              QStringLiteral("Ready to perform a reverse DNS lookup for 8.8.8.8."));
    addDnsRow(3, "IPv6", QStringLiteral("2001:db8::1"),
              QStringLiteral("Ready to perform a reverse DNS lookup for 2001:db8::1."));
    addRefusalRow(
        3, "SHA-256",
        QStringLiteral("The reverse DNS address is too long (64 characters; maximum 45)."));
    addRefusalRow(3, "SHA-512",
                  QStringLiteral("The reverse DNS address is too long "
                                 "(128 characters; maximum 45)."));
}

// The text after the origin and path prefix of a request target or address
// when it holds only unreserved characters and percent escapes (so it is one
// path segment or parameter value), decoded; null otherwise.
QString decodedComponent(const QString &component)
{
    static const QRegularExpression escaped(QStringLiteral("^(?:[A-Za-z0-9._~-]|%[0-9A-F]{2})*$"));
    if (!escaped.match(component).hasMatch())
        return {};
    return QString::fromUtf8(QByteArray::fromPercentEncoding(component.toLatin1()));
}

void setAllOrigins(const QString &origin)
{
    for (const Service &service : Services)
        QVERIFY(SecurityInvestigator::setServiceOrigin(QLatin1String(service.provider), origin));
}

} // namespace

void TestSecurityInvestigator::cleanup()
{
    for (const Service &service : Services) {
        QVERIFY(SecurityInvestigator::setServiceOrigin(QLatin1String(service.provider),
                                                       QLatin1String(service.origin)));
    }
}

void TestSecurityInvestigator::everyCodeAgainstEveryKind_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("inputType");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("searchQuery");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");

    addAnyTextRows(0, QStringLiteral("/gui/search/"));
    addAnyTextRows(1, QStringLiteral("/search?q="));
    addHostNameRows();
    addAddressRows();
    addAbuseIpdbRows();
    addUrlScanRows();
    addGreyNoiseRows();
    addShodanRows();
    addAlienVaultRows();
    addAnyTextRows(9, QStringLiteral("/search?query="));
    addBrowserlingRows();
    const QString unsupported = QStringLiteral("Unsupported investigation operation.");
    addRefusalRow(11, "IPv4", unsupported);
    addRefusalRow(-1, "domain", unsupported);
}

void TestSecurityInvestigator::everyCodeAgainstEveryKind()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    QFETCH(QString, provider);
    QFETCH(QString, inputType);
    QFETCH(QString, query);
    QFETCH(QString, searchQuery);
    QFETCH(QString, action);
    QFETCH(QString, url);
    QFETCH(QString, result);
    QFETCH(QString, error);

    const QVariantMap map = SecurityInvestigator::preview(text, operation);
    QCOMPARE(str(map, "error"), error);
    QCOMPARE(map.value(QStringLiteral("valid")).toBool(), error.isEmpty());
    QCOMPARE(str(map, "provider"), provider);
    QCOMPARE(str(map, "inputType"), inputType);
    QCOMPARE(str(map, "query"), query);
    QCOMPARE(str(map, "searchQuery"), searchQuery);
    QCOMPARE(str(map, "action"), action);
    QCOMPARE(str(map, "url"), url);
    QCOMPARE(str(map, "result"), result);
    QCOMPARE(map.value(QStringLiteral("operation")), QVariant(operation));
}

void TestSecurityInvestigator::kindDetection_data()
{
    // The value shows as "query" of a service that sends the value: AbuseIPDB
    // (4) for subnets, ASNs and a web address's host, AlienVault OTX (8) for
    // the others, and VirusTotal (0) the refanged text of plain text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inputType");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("value");

    const auto row = [](const char *name, const QString &text, const char *type, int operation,
                        const QString &value) {
        QTest::newRow(name) << text << QString::fromLatin1(type) << operation << value;
    };
    row("IPv4 with blanks", QStringLiteral("  1.2.3.4\n"), "IPv4", 8, QStringLiteral("1.2.3.4"));
    row("IPv6 canonical", QStringLiteral("2001:0DB8:0:0:0:0:0:0001"), "IPv6", 8,
        QStringLiteral("2001:db8::1"));
    row("IPv6 zone identifier", QStringLiteral("fe80::1%eth0"), "Text", 0,
        QStringLiteral("fe80::1%eth0"));
    row("CIDR host bits cleared", QStringLiteral("192.168.1.5/24"), "CIDR", 4,
        QStringLiteral("192.168.1.0/24"));
    row("CIDR IPv6 host bits cleared", QStringLiteral("2001:db8::1/32"), "CIDR", 4,
        QStringLiteral("2001:db8::/32"));
    row("CIDR dotted mask", QStringLiteral("10.1.2.3/255.255.0.0"), "CIDR", 4,
        QStringLiteral("10.1.0.0/16"));
    row("CIDR of fewer parts", QStringLiteral("10/8"), "CIDR", 4, QStringLiteral("10.0.0.0/8"));
    row("CIDR defanged", QStringLiteral("10[.]0[.]0[.]0/8"), "CIDR", 4,
        QStringLiteral("10.0.0.0/8"));
    row("CIDR with a zone", QStringLiteral("fe80::1%eth0/64"), "Text", 0,
        QStringLiteral("fe80::1%eth0/64"));
    row("CIDR prefix too long", QStringLiteral("1.2.3.4/33"), "Text", 0,
        QStringLiteral("1.2.3.4/33"));
    row("ASN lower case", QStringLiteral("as64500"), "ASN", 4, QStringLiteral("AS64500"));
    row("ASN leading zeros", QStringLiteral("AS0064500"), "ASN", 4, QStringLiteral("AS64500"));
    row("ASN lowest", QStringLiteral("AS1"), "ASN", 4, QStringLiteral("AS1"));
    row("ASN highest", QStringLiteral("AS4294967294"), "ASN", 4, QStringLiteral("AS4294967294"));
    row("AS0", QStringLiteral("AS0"), "Text", 0, QStringLiteral("AS0"));
    row("AS4294967295", QStringLiteral("AS4294967295"), "Text", 0, QStringLiteral("AS4294967295"));
    row("ASN of eleven digits", QStringLiteral("AS00000000001"), "Text", 0,
        QStringLiteral("AS00000000001"));
    row("MD5 upper case", Md5Upper, "MD5", 8, Md5);
    row("SHA-256 upper case", Sha256.toUpper(), "SHA-256", 8, Sha256);
    row("SHA-512", Sha512, "SHA-512", 0, Sha512);
    row("hex of 33 digits", Md5 + QLatin1Char('a'), "Text", 0, Md5 + QLatin1Char('a'));
    row("domain defanged, final dot", QStringLiteral("Sub.Example[.]COM."), "Domain", 8,
        QStringLiteral("sub.example.com"));
    row("domain in Unicode", QStringLiteral("Bücher.example"), "Domain", 8,
        QStringLiteral("xn--bcher-kva.example"));
    row("single label", QStringLiteral("workstation"), "Text", 0, QStringLiteral("workstation"));
    row("label with underscore", QStringLiteral("_dmarc.example.com"), "Text", 0,
        QStringLiteral("_dmarc.example.com"));
    row("upper-case URL", QStringLiteral("HTTPS://EXAMPLE.COM/Path"), "URL", 8,
        QStringLiteral("https://example.com/Path"));
    row("upper-case URL's host", QStringLiteral("HTTPS://EXAMPLE.COM/Path"), "URL", 4,
        QStringLiteral("example.com"));
    row("URL defanged", QStringLiteral("hxxp://example[.]org/x"), "URL", 8,
        QStringLiteral("http://example.org/x"));
    row("URL kept percent-encoded", QStringLiteral("https://example.com/a%20b?c=%26"), "URL", 8,
        QStringLiteral("https://example.com/a%20b?c=%26"));
    row("URL in Unicode", QStringLiteral("https://bücher.example/ä"), "URL", 8,
        QStringLiteral("https://xn--bcher-kva.example/%C3%A4"));
    row("URL of an IPv6 host", QStringLiteral("http://[2001:DB8::1]:8080/x"), "URL", 4,
        QStringLiteral("2001:db8::1"));
    row("URL of a zoned host", QStringLiteral("http://[fe80::1%25eth0]/"), "Text", 0,
        QStringLiteral("http://[fe80::1%25eth0]/"));
    row("URL with user", QStringLiteral("https://user@example.com/"), "Text", 0,
        QStringLiteral("https://user@example.com/"));
    row("FTP URL", QStringLiteral("ftp://example.com/"), "Text", 0,
        QStringLiteral("ftp://example.com/"));
}

void TestSecurityInvestigator::kindDetection()
{
    QFETCH(QString, text);
    QFETCH(QString, inputType);
    QFETCH(int, operation);
    QFETCH(QString, value);

    QCOMPARE(str(SecurityInvestigator::preview(text, 0), "inputType"), inputType);
    const QVariantMap map = SecurityInvestigator::preview(text, operation);
    QCOMPARE(str(map, "error"), QString());
    QCOMPARE(str(map, "query"), value);
}

void TestSecurityInvestigator::greyNoiseRoutability_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("routable");

    const char *const blocks[][2] = {
        {"0.0.0.0", "0.255.255.255"},       {"10.0.0.0", "10.255.255.255"},
        {"100.64.0.0", "100.127.255.255"},  {"127.0.0.0", "127.255.255.255"},
        {"169.254.0.0", "169.254.255.255"}, {"172.16.0.0", "172.31.255.255"},
        {"192.0.0.0", "192.0.0.255"},       {"192.0.2.0", "192.0.2.255"},
        {"192.88.99.0", "192.88.99.255"},   {"192.168.0.0", "192.168.255.255"},
        {"198.18.0.0", "198.19.255.255"},   {"198.51.100.0", "198.51.100.255"},
        {"203.0.113.0", "203.0.113.255"},   {"224.0.0.0", "239.255.255.255"},
        {"240.0.0.0", "255.255.255.255"},
    };
    for (const auto &block : blocks) {
        QTest::addRow("first of %s", block[0]) << QString::fromLatin1(block[0]) << false;
        QTest::addRow("last of %s", block[0]) << QString::fromLatin1(block[1]) << false;
    }
    const char *const outside[] = {
        "1.2.3.4",         "9.255.255.255", "11.0.0.0",  "100.63.255.255", "100.128.0.0",
        "172.15.255.255",  "172.32.0.0",    "192.0.1.0", "198.17.255.255", "198.20.0.0",
        "223.255.255.255", "192.0.0.9",     "192.0.0.10"};
    for (const char *address : outside)
        QTest::addRow("%s", address) << QString::fromLatin1(address) << true;
    for (const char *address : {"10.1.2.3", "192.0.0.1", "192.0.0.8", "192.0.0.11"})
        QTest::addRow("%s", address) << QString::fromLatin1(address) << false;
}

void TestSecurityInvestigator::greyNoiseRoutability()
{
    QFETCH(QString, address);
    QFETCH(bool, routable);

    const QVariantMap map = SecurityInvestigator::preview(address, 6);
    QCOMPARE(map.value(QStringLiteral("valid")).toBool(), routable);
    QCOMPARE(str(map, "url"),
             routable ? QStringLiteral("https://viz.greynoise.io/ip/") + address : QString());
    QCOMPARE(str(map, "error"), routable ? QString() : TextRefusalGreyNoise);
}

void TestSecurityInvestigator::urlScanEscapes_data()
{
    // A web address can carry 14 of the 22 characters raw; QUrl's strict
    // parser refuses the other 8 (| > < { } ^ " \) there, and their percent
    // escapes are no characters of the set.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    const QString raw = QStringLiteral("+-=&!()[]~*?:/");
    for (const QChar character : raw) {
        const QString url = QStringLiteral("https://example.com/p") + character + QLatin1Char('q');
        QTest::addRow("%s", qPrintable(QString(character)))
            << url
            << QStringLiteral("https\\:\\/\\/example.com\\/p\\") + character + QLatin1Char('q');
    }
    QTest::newRow("percent escapes of the others")
        << QStringLiteral("https://example.com/%7C%3E%3C%7B%7D%5E%22%5C")
        << QStringLiteral("https\\:\\/\\/example.com\\/%7C%3E%3C%7B%7D%5E%22%5C");
    QTest::newRow("fragment, dots, underscores and tildes")
        << QStringLiteral("https://a_b.example.com/x.y#z")
        << QStringLiteral("https\\:\\/\\/a_b.example.com\\/x.y#z");
    QTest::newRow("IPv6 host in brackets")
        << QStringLiteral("http://[2001:db8::1]/")
        << QStringLiteral("http\\:\\/\\/\\[2001\\:db8\\:\\:1\\]\\/");
}

void TestSecurityInvestigator::urlScanEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);

    const QVariantMap map = SecurityInvestigator::preview(text, 5);
    QCOMPARE(str(map, "inputType"), QStringLiteral("URL"));
    const QString query = QStringLiteral("task.url.keyword:") + escaped
                          + QStringLiteral(" OR page.url.keyword:") + escaped;
    QCOMPARE(str(map, "searchQuery"), query);
    const QString prefix = QStringLiteral("https://urlscan.io/search/#");
    QVERIFY(str(map, "url").startsWith(prefix));
    QCOMPARE(decodedComponent(str(map, "url").mid(prefix.size())), query);
}

void TestSecurityInvestigator::shodanForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("searchQuery");
    QTest::addColumn<QString>("address");

    QTest::newRow("URL of an IPv6 host")
        << QStringLiteral("https://[2001:DB8::5]:8443/x") << QStringLiteral("2001:db8::5")
        << QStringLiteral("2001:db8::5") << QStringLiteral("/host/2001%3Adb8%3A%3A5");
    QTest::newRow("URL of a name host with port")
        << QStringLiteral("http://WWW.Example.org:8080/") << QStringLiteral("www.example.org")
        << QStringLiteral("hostname:www.example.org")
        << QStringLiteral("/search?query=hostname%3Awww.example.org");
    QTest::newRow("IPv6 subnet") << QStringLiteral("2001:db8::/48")
                                 << QStringLiteral("2001:db8::/48")
                                 << QStringLiteral("net:2001:db8::/48")
                                 << QStringLiteral("/search?query=net%3A2001%3Adb8%3A%3A%2F48");
    QTest::newRow("text with a colon")
        << QStringLiteral("port:22 country:DE") << QStringLiteral("port:22 country:DE")
        << QStringLiteral("port:22 country:DE")
        << QStringLiteral("/search?query=port%3A22%20country%3ADE");
}

void TestSecurityInvestigator::shodanForms()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, searchQuery);
    QFETCH(QString, address);

    const QVariantMap map = SecurityInvestigator::preview(text, 7);
    QCOMPARE(str(map, "query"), query);
    QCOMPARE(str(map, "searchQuery"), searchQuery);
    QCOMPARE(str(map, "url"), QStringLiteral("https://www.shodan.io") + address);
}

void TestSecurityInvestigator::dnsPreviews_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hostNameLimit");
    QTest::addColumn<int>("addressLimit");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("error");

    const auto label = [](QChar character, int size) { return QString(size, character); };
    const QString name253 = label(u'a', 63) + QLatin1Char('.') + label(u'b', 63) + QLatin1Char('.')
                            + label(u'c', 63) + QLatin1Char('.') + label(u'd', 61);
    const QString name254 = name253 + QLatin1Char('e');
    const auto row = [](const char *name, int operation, const QString &text, const QString &query,
                        const QString &error, int hostNameLimit = 253, int addressLimit = 45) {
        QTest::newRow(name) << operation << text << hostNameLimit << addressLimit << query
                            << error;
    };
    row("defanged URL", 2, QStringLiteral(" hxxps://WWW.Example[.]Com/path?q=1 "),
        QStringLiteral("www.example.com"), QString());
    row("URL with user", 2, QStringLiteral("https://user:secret@example.com/"), QString(),
        UrlRefusal);
    row("URL of another scheme", 2, QStringLiteral("ftp://example.com/"), QString(), UrlRefusal);
    row("IP address", 2, QStringLiteral("192.0.2.1"), QString(), IpForHostName);
    row("URL of an IP host", 2, QStringLiteral("http://[::1]:80/"), QString(), IpForHostName);
    row("IP address with final dot", 2, QStringLiteral("192.0.2.1."), QString(), IpForHostName);
    row("two dots", 2, QStringLiteral("example..com"), QString(), InvalidHostName);
    row("leading dot", 2, QStringLiteral(".example.com"), QString(), InvalidHostName);
    row("final dot", 2, QStringLiteral("Example.com."), QStringLiteral("example.com"), QString());
    row("a dot alone", 2, QStringLiteral("."), QString(), QStringLiteral("Enter a hostname."));
    row("hyphen at a label's end", 2, QStringLiteral("a-.example"), QString(), InvalidHostName);
    row("label of 63", 2, label(u'x', 63) + QStringLiteral(".example"),
        label(u'x', 63) + QStringLiteral(".example"), QString());
    row("label of 64", 2, label(u'x', 64) + QStringLiteral(".example"), QString(),
        InvalidHostName);
    row("253 characters", 2, name253, name253, QString());
    row("254 characters", 2, name254, QString(),
        QStringLiteral("The DNS hostname is too long (254 characters; maximum 253)."));
    row("254 before the final dot goes", 2, name253 + QLatin1Char('.'), name253, QString());
    // "ü" becomes "xn--tda": 248 characters as written, 254 once normalised.
    row("254 characters after normalisation", 2, QStringLiteral("ü.") + name253.mid(7), QString(),
        QStringLiteral("The DNS hostname is too long (254 characters; maximum 253)."));
    row("defanged dots under the limit", 2,
        QString(name253).replace(QLatin1Char('.'), QStringLiteral("[.]")), name253, QString());
    row("lowered limit", 2, QStringLiteral("example.com"), QString(),
        QStringLiteral("The DNS hostname is too long (11 characters; maximum 10)."), 10);
    row("limit raised to 1", 2, QStringLiteral("a.b"), QString(),
        QStringLiteral("The DNS hostname is too long (3 characters; maximum 1)."), 0);
    row("limit capped at 253", 2, name254, QString(),
        QStringLiteral("The DNS hostname is too long (254 characters; maximum 253)."), 1000);
    row("reverse with padding", 3, QStringLiteral("  192.0.2.1 \n"), QStringLiteral("192.0.2.1"),
        QString());
    row("reverse IPv6", 3, QStringLiteral("2001:DB8:0::1"), QStringLiteral("2001:db8::1"),
        QString());
    row("reverse of 45", 3, QStringLiteral("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"),
        QStringLiteral("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), QString());
    row("reverse of 46", 3, label(u'x', 46), QString(),
        QStringLiteral("The reverse DNS address is too long (46 characters; maximum 45)."));
    row("reverse zone identifier", 3, QStringLiteral("fe80::1%eth0"), QString(), InvalidAddress);
    row("reverse defanged address", 3, QStringLiteral("192.0.2[.]1"), QString(), InvalidAddress);
    row("reverse host name", 3, QStringLiteral("example.com"), QString(), InvalidAddress);
    row("reverse lowered limit", 3, QStringLiteral("1.2.3.4"), QString(),
        QStringLiteral("The reverse DNS address is too long (7 characters; maximum 5)."), 253, 5);
    row("reverse limit raised to 1", 3, QStringLiteral("::1"), QString(),
        QStringLiteral("The reverse DNS address is too long (3 characters; maximum 1)."), 253, -4);
}

void TestSecurityInvestigator::dnsPreviews()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    QFETCH(int, hostNameLimit);
    QFETCH(int, addressLimit);
    QFETCH(QString, query);
    QFETCH(QString, error);

    SecurityLimits::Policy policy = SecurityLimits::defaults();
    policy.dnsHostnameCharacters = hostNameLimit;
    policy.reverseDnsAddressCharacters = addressLimit;
    const QVariantMap map = SecurityInvestigator::preview(text, operation, policy);
    QCOMPARE(str(map, "error"), error);
    QCOMPARE(map.value(QStringLiteral("valid")).toBool(), error.isEmpty());
    QCOMPARE(str(map, "query"), query);
    QCOMPARE(str(map, "url"), QString());
    QCOMPARE(str(map, "provider"), QString());
    if (!error.isEmpty()) {
        QCOMPARE(str(map, "result"), QString());
        QCOMPARE(str(map, "action"), QString());
        return;
    }
    QCOMPARE(str(map, "action"), QStringLiteral("run"));
    QCOMPARE(map.value(QStringLiteral("reverse")).toBool(), operation == 3);
    QCOMPARE(str(map, "result"),
             operation == 3
                 ? QStringLiteral("Ready to perform a reverse DNS lookup for %1.").arg(query)
                 : QStringLiteral("Ready to resolve %1.").arg(query));
}

void TestSecurityInvestigator::sizeRefusals_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("actual");
    QTest::addColumn<QString>("error");

    const QString search = QStringLiteral("The external search input is too large");
    const QString dns = QStringLiteral("The DNS input is too large");
    const auto row = [](const char *name, int operation, const QString &text, qint64 limit,
                        qint64 actual, const QString &message) {
        const QString error = message.isEmpty()
                                  ? QString()
                                  : QStringLiteral("%1 (%2 UTF-8 bytes; maximum %3).")
                                        .arg(message)
                                        .arg(actual)
                                        .arg(limit);
        QTest::newRow(name) << operation << text << limit << actual << error;
    };
    row("2048 bytes", 0, QString(2048, u'a'), 2048, 2048, QString());
    row("2049 bytes", 0, QString(2049, u'a'), 2048, 2049, search);
    row("1024 two-byte characters", 1, QString(1024, u'é'), 2048, 2048, QString());
    row("1025 two-byte characters", 1, QString(1025, u'é'), 2048, 2050, search);
    row("four-byte characters", 7, QStringLiteral("😀").repeated(513), 2048, 2052, search);
    row("blanks over the limit, before the emptiness check", 6, QString(2049, u' '), 2048, 2049,
        search);
    row("raised limit", 9, QString(4096, u'a'), 4096, 4096, QString());
    row("lowered limit", 10, QStringLiteral("https://a.example/"), 17, 18, search);
    row("DNS input, untrimmed", 2, QStringLiteral(" example.co "), 10, 12, dns);
    row("reverse DNS input, untrimmed", 3, QStringLiteral(" 1.2.3.4 "), 8, 9, dns);
    row("DNS input at the limit", 2, QStringLiteral("example.co"), 10, 10, QString());
}

void TestSecurityInvestigator::sizeRefusals()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    QFETCH(qint64, limit);
    QFETCH(qint64, actual);
    QFETCH(QString, error);

    SecurityLimits::Policy policy = SecurityLimits::defaults();
    (operation == 2 || operation == 3 ? policy.transformHashBytes : policy.externalSearchBytes) =
        limit;
    const QVariantMap map = SecurityInvestigator::preview(text, operation, policy);
    QCOMPARE(str(map, "provider"), providerOf(operation));
    if (error.isEmpty()) {
        QVERIFY(!map.contains(QStringLiteral("errorCode")));
        QVERIFY2(map.value(QStringLiteral("valid")).toBool(), qPrintable(str(map, "error")));
        return;
    }
    QCOMPARE(str(map, "error"), error);
    QCOMPARE(map.value(QStringLiteral("valid")).toBool(), false);
    QCOMPARE(str(map, "errorCode"), QStringLiteral("selection_too_large"));
    QCOMPARE(map.value(QStringLiteral("actual")).toLongLong(), actual);
    QCOMPARE(map.value(QStringLiteral("limit")).toLongLong(), limit);
    for (const char *key : {"result", "query", "searchQuery", "action", "url", "inputType"})
        QCOMPARE(str(map, key), QString());
    QCOMPARE(map.value(QStringLiteral("operation")), QVariant(operation));
}

void TestSecurityInvestigator::worstCaseInputs_data()
{
    // Long runs of what the patterns and parsers look at, under limits raised
    // to 1 MiB: each is decided (none read as a stopped match), and what
    // follows a run still counts.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inputType");
    QTest::addColumn<QString>("error");

    const int run = 500 * 1024;
    const auto row = [](const char *name, int operation, const QString &text, const char *type,
                        const QString &error = QString()) {
        QTest::newRow(name) << operation << text << QString::fromLatin1(type) << error;
    };
    const QString longName = QStringLiteral("1.").repeated(run) + QStringLiteral("example");
    row("hex run", 0, QString(2 * run, u'f'), "Text");
    row("digits after AS", 0, QStringLiteral("AS") + QString(2 * run, u'7'), "Text");
    row("blanks around a digest", 8, QString(run, u' ') + Sha512 + QString(run, u' '), "",
        TextRefusalOtx);
    row("blanks around a SHA-256", 8, QString(run, u' ') + Sha256 + QString(run, u'\n'),
        "SHA-256");
    row("dotted digits before a name", 0, longName, "Domain");
    row("dotted digits, too long for DNS", 2, longName, "",
        QStringLiteral("The DNS hostname is too long (%1 characters; maximum 253).")
            .arg(longName.size()));
    row("dots", 0, QString(2 * run, u'.'), "Text");
    row("dots for DNS", 2, QString(2 * run, u'.'), "", InvalidHostName);
    row("one huge label", 2, QString(2 * run, u'a') + QStringLiteral(".example"), "",
        InvalidHostName);
    row("hyphens in a label", 2,
        QStringLiteral("a") + QString(2 * run, u'-') + QStringLiteral("a"), "", InvalidHostName);
    row("colons", 0, QString(2 * run, u':'), "Text");
    row("colons for reverse DNS", 3, QString(2 * run, u':'), "",
        QStringLiteral("The reverse DNS address is too long (%1 characters; maximum 45).")
            .arg(2 * run));
    row("at-signs", 0, QString(2 * run, u'@'), "Text");
    row("bracketed dots before a name", 8,
        QStringLiteral("a[.]").repeated(run / 4) + QStringLiteral("example"), "Domain");
    row("slashes after an address", 4, QStringLiteral("10.0.0.1") + QString(run, u'/'), "",
        TextRefusalAbuse);
    row("a URL with a long path", 10, QStringLiteral("https://example.com/") + QString(run, u'x'),
        "URL");
}

void TestSecurityInvestigator::worstCaseInputs()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    QFETCH(QString, inputType);
    QFETCH(QString, error);

    SecurityLimits::Policy policy = SecurityLimits::defaults();
    policy.externalSearchBytes = 1024 * 1024 + 1024;
    const QVariantMap map = SecurityInvestigator::preview(text, operation, policy);
    QCOMPARE(str(map, "error"), error);
    QCOMPARE(str(map, "inputType"), inputType);
}

void TestSecurityInvestigator::publicOriginsByDefault()
{
    for (const Service &service : Services) {
        const QString provider = QLatin1String(service.provider);
        QCOMPARE(SecurityInvestigator::defaultServiceOrigin(provider),
                 QLatin1String(service.origin));
        QVERIFY(SecurityInvestigator::setServiceOrigin(provider,
                                                       QStringLiteral("https://a.example")));
        QCOMPARE(SecurityInvestigator::defaultServiceOrigin(provider),
                 QLatin1String(service.origin));
    }
    QCOMPARE(SecurityInvestigator::defaultServiceOrigin(QStringLiteral("virustotal")), QString());
}

void TestSecurityInvestigator::origins_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("stored");

    const auto row = [](const char *name, const char *origin, const char *stored) {
        QTest::newRow(name) << QString::fromLatin1(origin) << QString::fromLatin1(stored);
    };
    row("https", "https://mirror.example", "https://mirror.example");
    row("https with slash, port and capitals", "HTTPS://Mirror.Example:8443/",
        "https://mirror.example:8443");
    row("http to 127.0.0.1", "http://127.0.0.1:8080", "http://127.0.0.1:8080");
    row("http to ::1", "http://[::1]:8080/", "http://[::1]:8080");
    row("http to localhost", "http://localhost:8080", "http://localhost:8080");
    row("http elsewhere", "http://mirror.example", "");
    row("http to a private address", "http://192.168.1.1", "");
    row("other scheme", "ftp://mirror.example", "");
    row("with a path", "https://mirror.example/search", "");
    row("with a query", "https://mirror.example/?a=b", "");
    row("with a fragment", "https://mirror.example/#a", "");
    row("with a user", "https://user@mirror.example", "");
    row("without host", "https:///", "");
    row("not a URL", "mirror.example", "");
}

void TestSecurityInvestigator::origins()
{
    QFETCH(QString, origin);
    QFETCH(QString, stored);

    const QString provider = QStringLiteral("VirusTotal");
    QCOMPARE(SecurityInvestigator::setServiceOrigin(provider, origin), !stored.isEmpty());
    const QString inForce = stored.isEmpty() ? QStringLiteral("https://www.virustotal.com")
                                             : stored;
    QCOMPARE(SecurityInvestigator::serviceOrigin(provider), inForce);
    QCOMPARE(str(SecurityInvestigator::preview(QStringLiteral("x"), 0), "url"),
             inForce + QStringLiteral("/gui/search/x"));
    // The other services keep theirs.
    QCOMPARE(SecurityInvestigator::serviceOrigin(QStringLiteral("Google")),
             QStringLiteral("https://www.google.com"));
    QVERIFY(!SecurityInvestigator::setServiceOrigin(QStringLiteral("Nowhere"), origin));
    QCOMPARE(SecurityInvestigator::serviceOrigin(QStringLiteral("Nowhere")), QString());
}

void TestSecurityInvestigator::originsReadWhileSet()
{
    const QString first = QStringLiteral("https://first.example");
    const QString second = QStringLiteral("https://second.example:8443");
    // The readers keep the distinct addresses they saw, so that their memory
    // stays small however the lock shares the time between them and the writer.
    // Set before the readers start: none of them may see the public origin.
    QVERIFY(SecurityInvestigator::setServiceOrigin(QStringLiteral("Hybrid Analysis"), first));
    std::atomic<bool> setting{true};
    QList<QSet<QString>> seen(4);
    std::vector<std::unique_ptr<QThread>> readers;
    for (QSet<QString> &urls : seen) {
        readers.emplace_back(QThread::create([&setting, &urls] {
            while (setting.load() || urls.isEmpty())
                urls.insert(str(SecurityInvestigator::preview(QStringLiteral("x"), 9), "url"));
        }));
        readers.back()->start();
    }
    for (int round = 0; round < 2000; ++round)
        SecurityInvestigator::setServiceOrigin(QStringLiteral("Hybrid Analysis"),
                                               round % 2 ? first : second);
    setting = false;
    for (const std::unique_ptr<QThread> &reader : readers)
        QVERIFY(reader->wait());
    const QString path = QStringLiteral("/search?query=x");
    for (const QSet<QString> &urls : seen) {
        for (const QString &url : urls)
            QVERIFY2(url == first + path || url == second + path, qPrintable(url));
    }
}

void TestSecurityInvestigator::addressesReachTheServerAsOneValue_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("value");

    const QString hostile = QStringLiteral("a&b=c#d?e/f%41g+h i\r\nj\"k'l<é中😀>;x=%zz");
    const QString url = QStringLiteral("https://example.com/p?x=1&y=a%2Fb+c#frag");
    const auto row = [](const char *name, int operation, const QString &text, const char *prefix,
                        const QString &value) {
        QTest::newRow(name) << operation << text << QString::fromLatin1(prefix) << value;
    };
    row("VirusTotal", 0, hostile, "/gui/search/", hostile);
    row("Google", 1, hostile, "/search?q=", hostile);
    row("AbuseIPDB subnet", 4, QStringLiteral("192.168.1.5/24"), "/check-block/",
        QStringLiteral("192.168.1.0/24"));
    row("AbuseIPDB IPv6", 4, QStringLiteral("2001:db8::1"), "/check/",
        QStringLiteral("2001:db8::1"));
    row("GreyNoise", 6, QStringLiteral("1.2.3.4"), "/ip/", QStringLiteral("1.2.3.4"));
    row("Shodan text", 7, hostile, "/search?query=", hostile);
    row("Shodan host", 7, QStringLiteral("2001:db8::1"), "/host/", QStringLiteral("2001:db8::1"));
    row("Shodan domain", 7, QStringLiteral("example.com"),
        "/search?query=", QStringLiteral("hostname:example.com"));
    row("AlienVault OTX URL", 8, url, "/indicator/url/", url);
    row("AlienVault OTX domain", 8, QStringLiteral("example.com"),
        "/browse/global/pulses?q=", QStringLiteral("example.com"));
    row("AlienVault OTX file", 8, Sha256, "/indicator/file/", Sha256);
    row("Hybrid Analysis", 9, hostile, "/search?query=", hostile);
    row("Browserling", 10, url, "/b/", url);
}

void TestSecurityInvestigator::addressesReachTheServerAsOneValue()
{
    QFETCH(int, operation);
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(QString, value);

    LocalHttpServer server;
    QVERIFY(server.listen());
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    setAllOrigins(origin);
    const QString address = str(SecurityInvestigator::preview(text, operation), "url");
    QVERIFY2(address.startsWith(origin + prefix), qPrintable(address));

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QVERIFY(!url.hasFragment());
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(server.requests().size(), 1);
    const QString target = QString::fromLatin1(server.requests().constFirst().target);
    QVERIFY2(target.startsWith(prefix), qPrintable(target));
    QCOMPARE(decodedComponent(target.mid(prefix.size())), value);
}

void TestSecurityInvestigator::urlScanFragmentHoldsTheQuery()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    setAllOrigins(origin);
    const QString text = QStringLiteral("https://example.com/a?b=1&c=d#e");
    const QVariantMap map = SecurityInvestigator::preview(text, 5);
    const QString escaped = QStringLiteral("https\\:\\/\\/example.com\\/a\\?b\\=1\\&c\\=d#e");
    const QString query = QStringLiteral("task.url.keyword:") + escaped
                          + QStringLiteral(" OR page.url.keyword:") + escaped;
    QCOMPARE(str(map, "searchQuery"), query);

    const QString address = str(map, "url");
    const QString prefix = origin + QStringLiteral("/search/#");
    QVERIFY2(address.startsWith(prefix), qPrintable(address));
    QCOMPARE(decodedComponent(address.mid(prefix.size())), query);
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY(url.isValid());
    QCOMPARE(url.fragment(QUrl::FullyDecoded), query);
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(server.requests().size(), 1);
    // The fragment stays on this machine.
    QCOMPARE(server.requests().constFirst().target, QByteArray("/search/"));
}

QTEST_GUILESS_MAIN(TestSecurityInvestigator)
#include "tst_securityinvestigator.moc"
