/*
 * Turns a selected text and an operation number into a map describing what could be opened or run,
 * without contacting anything itself. Control enters through preview(), which rejects unknown
 * operations and splits the DNS lookups from the service searches. A search measures the text,
 * refangs it, lets a chain of recognisers settle its kind and canonical value, and has a
 * per-service function build a path from them. That path is appended to the service's origin,
 * which comes from a process-wide table guarded by a read-write lock. The DNS branches use the
 * same host and address parsing but yield a query to run instead of a URL.
 */
#include "security/securityinvestigator.h"

#include "foundation/networkutil.h"
#include "security/securityanalyzer.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace {

// Must equal the context literal in the QT_TRANSLATE_NOOP marks below, because tr() looks the
// marked refusals up under this name.
const char *const Context = "SecurityInvestigator";

// The numbers are the operation argument of preview(), so they cannot be renumbered without
// changing its callers. preview() tests the range from VirusTotal to Browserling, which relies on
// the values having no gaps and on these two staying first and last.
enum Operation {
    VirusTotal = 0,
    Google = 1,
    DnsLookup = 2,
    ReverseDns = 3,
    AbuseIpdb = 4,
    UrlScan = 5,
    GreyNoise = 6,
    Shodan = 7,
    AlienVaultOtx = 8,
    HybridAnalysis = 9,
    Browserling = 10,
};

// One row of the service table. The origin has no trailing slash, since the search paths appended
// to it begin with one.
struct Service
{
    int operation;
    const char *provider;
    const char *origin;
    // What the service refuses to look up; null when it takes any text.
    const char *refusal;
};

// DnsLookup and ReverseDns have no row, as they open no page. A null refusal belongs to the
// operations for which searchFor() gives a search whatever the kind; a service that starts turning
// kinds away needs a message here too.
const Service Services[] = {
    {VirusTotal, "VirusTotal", "https://www.virustotal.com", nullptr},
    {Google, "Google", "https://www.google.com", nullptr},
    {AbuseIpdb, "AbuseIPDB", "https://www.abuseipdb.com",
     QT_TRANSLATE_NOOP("SecurityInvestigator",
                       "Enter an IP address, domain, subnet, ASN, or HTTP(S) URL for AbuseIPDB.")},
    {UrlScan, "URLScan", "https://urlscan.io",
     QT_TRANSLATE_NOOP("SecurityInvestigator",
                       "Enter an HTTP(S) URL, domain, IP address or subnet, ASN, or SHA-256 hash "
                       "for URLScan.")},
    {GreyNoise, "GreyNoise", "https://viz.greynoise.io",
     QT_TRANSLATE_NOOP("SecurityInvestigator", "Enter a routable IPv4 address for GreyNoise.")},
    {Shodan, "Shodan", "https://www.shodan.io", nullptr},
    {AlienVaultOtx, "AlienVault OTX", "https://otx.alienvault.com",
     QT_TRANSLATE_NOOP("SecurityInvestigator",
                       "Enter an HTTP(S) URL, domain, IP address, MD5, SHA-1, or SHA-256 hash "
                       "for AlienVault OTX.")},
    {HybridAnalysis, "Hybrid Analysis", "https://www.hybrid-analysis.com", nullptr},
    {Browserling, "Browserling", "https://www.browserling.com",
     QT_TRANSLATE_NOOP("SecurityInvestigator",
                       "Enter an HTTP(S) URL without user information for Browserling.")},
};

// Text is the fallback when no recogniser takes the input. A new kind also needs its name at the
// same position in kindName(), which indexes an array by the enum's value.
enum class Kind { Text, IPv4, IPv6, Subnet, Asn, Domain, WebAddress, Md5, Sha1, Sha256, Sha512 };

// What a text was taken for; host is set for a web address only.
struct Detected
{
    Kind kind = Kind::Text;
    QString value;
    QString host;
};

// A search at a service: address is the part after the origin.
struct Search
{
    // query is the subject of the search and searchQuery the expression given to the service. They
    // differ where a service has its own syntax: for a domain at Shodan they are "example.com" and
    // "hostname:example.com".
    QString query;
    QString searchQuery;
    QString address;
};

QString tr(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// Null for the two DNS operations and for unknown numbers. searchPreview() dereferences the result
// unchecked and relies on preview() having sorted those out first.
const Service *serviceFor(int operation)
{
    for (const Service &service : Services) {
        if (service.operation == operation)
            return &service;
    }
    return nullptr;
}

const Service *serviceNamed(const QString &provider)
{
    for (const Service &service : Services) {
        if (provider == QLatin1String(service.provider))
            return &service;
    }
    return nullptr;
}

// The origins in force, keyed by provider name and filled with the public ones. The constructor
// takes no lock because it runs while the static in originTable() is being initialised, before
// another thread can reach the table.
struct OriginTable
{
    QReadWriteLock lock;
    QHash<QString, QString> origins;

    OriginTable()
    {
        for (const Service &service : Services)
            origins.insert(QLatin1String(service.provider), QLatin1String(service.origin));
    }
};

OriginTable &originTable()
{
    // Built on first use; C++ makes the initialisation of a local static happen once even when
    // several threads arrive together.
    static OriginTable table;
    return table;
}

// "scheme://host[:port]" of a text that is an origin and nothing more; empty
// for anything else, and for plain http to a host that is not this machine.
QString originOf(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString path = url.path();
    if (!NetworkUtil::isCredentialSafeUrl(url) || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment() || !(path.isEmpty() || path == QLatin1String("/")))
        return {};
    return url.toString(QUrl::RemovePath | QUrl::FullyEncoded);
}

QString kindName(Kind kind)
{
    // In the order of Kind.
    static const char *const names[] = {"Text", "IPv4", "IPv6",  "CIDR",    "ASN",    "Domain",
                                        "URL",  "MD5",  "SHA-1", "SHA-256", "SHA-512"};
    return QLatin1String(names[int(kind)]);
}

// Every UTF-8 byte but the RFC 3986 unreserved ones as "%" and two upper-case
// hexadecimal digits, so that no value can end a path segment or parameter.
QString encoded(const QString &value)
{
    // For example "a/b c" becomes "a%2Fb%20c".
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

// Gives refusals and successes the same basic keys, so a reader of the map finds them in either
// case. It starts out as not valid, and the success paths have to set "valid" themselves.
QVariantMap startMap(int operation)
{
    return {
        {QStringLiteral("valid"), false},           {QStringLiteral("result"), QString()},
        {QStringLiteral("error"), QString()},       {QStringLiteral("query"), QString()},
        {QStringLiteral("searchQuery"), QString()}, {QStringLiteral("action"), QString()},
        {QStringLiteral("url"), QString()},         {QStringLiteral("provider"), QString()},
        {QStringLiteral("inputType"), QString()},   {QStringLiteral("operation"), operation},
    };
}

QVariantMap refused(QVariantMap map, const QString &error)
{
    map.insert(QStringLiteral("error"), error);
    return map;
}

// Merges the keys of limitError(), such as "errorCode", "actual" and "limit", into the map. The
// "error" insert must come after the merge, because it replaces the general wording with one that
// names the unit: "The DNS hostname is too long (260 characters; maximum 253)."
QVariantMap tooLarge(QVariantMap map, const QString &message, qint64 actual, qint64 limit,
                     const QString &unit)
{
    map.insert(SecurityLimits::limitError(message, actual, limit));
    map.insert(QStringLiteral("error"),
               tr("%1 (%2 %3; maximum %4).")
                   .arg(message, QString::number(actual), unit, QString::number(limit)));
    return map;
}

// Requires a host and refuses user information, so a password typed into a URL is not carried into
// a search address.
bool isAcceptedWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid()
           && (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
               || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
           && !url.host(QUrl::FullyDecoded).isEmpty() && url.userInfo().isEmpty();
}

// Expects lower-case ASCII, as the pattern has no upper-case letters. A label is 1 to 63 letters,
// digits or hyphens with no hyphen at either end; an empty label, as in "a..b", fails too.
bool hasValidLabels(const QString &name)
{
    static const QRegularExpression label(
        QStringLiteral("^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$"));
    const QList<QStringView> labels = QStringView(name).split(u'.');
    for (const QStringView part : labels) {
        // The length comes first, so the pattern never runs on more than 63.
        if (part.size() > 63 || !label.match(part).hasMatch())
            return false;
    }
    return true;
}

// The ASCII lower-case host name of an already trimmed and refanged text, or
// empty with the refusal in error.
QString normalisedHostName(const QString &refanged, QString &error)
{
    QString name = refanged;
    if (name.contains(QLatin1String("://"))) {
        const QUrl url(name, QUrl::StrictMode);
        if (!isAcceptedWebAddress(url)) {
            error = tr("Enter a valid HTTP(S) URL without user information, or a hostname.");
            return {};
        }
        name = url.host(QUrl::FullyDecoded);
    }
    // Removes one root dot: "example.com." is accepted as "example.com", whereas a second dot
    // would leave an empty last label and be refused.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty()) {
        error = tr("Enter a hostname.");
        return {};
    }
    if (!QHostAddress(name).isNull()) {
        error = tr("Enter a hostname; use Reverse DNS for an IP address.");
        return {};
    }
    // International names go to their ASCII form, "bücher.example" to "xn--bcher-kva.example".
    // toAce() gives an empty result for a name it cannot convert, hence the test for empty below.
    name = QString::fromLatin1(QUrl::toAce(name)).toLower();
    if (name.isEmpty() || !hasValidLabels(name)) {
        error = tr("Enter a valid hostname.");
        return {};
    }
    return name;
}

// Returns the canonical spelling, so "2001:DB8:0::1" becomes "2001:db8::1". An address with a zone
// is not taken, because the zone has meaning on the local machine only.
std::optional<Detected> addressOf(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text) || !address.scopeId().isEmpty())
        return std::nullopt;
    const Kind kind = address.protocol() == QAbstractSocket::IPv4Protocol ? Kind::IPv4
                                                                          : Kind::IPv6;
    return Detected{kind, address.toString(), {}};
}

std::optional<Detected> subnetOf(const QString &text)
{
    // The slash is required because parseSubnet() also takes a bare or shortened address without
    // one.
    if (!text.contains(QLatin1Char('/')))
        return std::nullopt;
    // The platform's parser clears the host bits.
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
    if (subnet.first.isNull() || subnet.second < 0 || !subnet.first.scopeId().isEmpty())
        return std::nullopt;
    return Detected{Kind::Subnet,
                    subnet.first.toString() + QLatin1Char('/') + QString::number(subnet.second),
                    {}};
}

// The patterns below are anchored with bounded repeats: PCRE2 tries them at
// the start only and gives up within a few hundred steps, far from its limits.
std::optional<Detected> asnOf(const QString &text)
{
    static const QRegularExpression asn(QStringLiteral("^AS([0-9]{1,10})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = asn.match(text);
    // Ten digits can exceed 32 bits, so the number is read as 64-bit before the range test. No
    // match yields 0, which the same test rejects together with the reserved 0 and 4294967295.
    // Leading zeros vanish: "as00123" becomes "AS123".
    const quint64 number = match.hasMatch() ? match.captured(1).toULongLong() : 0;
    if (number < 1 || number > 4294967294ULL)
        return std::nullopt;
    return Detected{Kind::Asn, QStringLiteral("AS") + QString::number(number), {}};
}

// Has two ways to say no. std::nullopt lets detectKind() try the next recogniser, while a default
// Detected counts as an answer of Kind::Text and ends the chain, which is what a host with a zone
// gets. On success value holds the whole encoded URL and host the canonical address, or the
// lower-case ASCII name, for services that look up hosts only.
std::optional<Detected> webAddressOf(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!isAcceptedWebAddress(url))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded);
    QHostAddress address;
    QString canonicalHost;
    if (address.setAddress(host)) {
        // A zone names an interface of this machine, nothing a service can look up.
        if (!address.scopeId().isEmpty())
            return Detected{};
        canonicalHost = address.toString();
    } else {
        canonicalHost = QString::fromLatin1(QUrl::toAce(host)).toLower();
    }
    if (canonicalHost.isEmpty())
        return std::nullopt;
    return Detected{Kind::WebAddress, url.toString(QUrl::FullyEncoded), canonicalHost};
}

std::optional<Detected> hashOf(const QString &text)
{
    static const QRegularExpression hash(
        QStringLiteral("^(?:[0-9a-fA-F]{32}|[0-9a-fA-F]{40}|[0-9a-fA-F]{64}|[0-9a-fA-F]{128})$"));
    if (!hash.match(text).hasMatch())
        return std::nullopt;
    // The pattern admits just four lengths, so the length alone decides and the last branch can
    // only be 128 digits.
    const Kind kind = text.size() == 32   ? Kind::Md5
                      : text.size() == 40 ? Kind::Sha1
                      : text.size() == 64 ? Kind::Sha256
                                          : Kind::Sha512;
    return Detected{kind, text.toLower(), {}};
}

// The refusal text is dropped, since failing here just means another kind. An empty name has no
// dot either, so one test covers both a refused name and a single label such as "localhost", which
// stays plain text.
std::optional<Detected> domainOf(const QString &text)
{
    QString error;
    const QString name = normalisedHostName(text, error);
    if (!name.contains(QLatin1Char('.')))
        return std::nullopt;
    return Detected{Kind::Domain, name, {}};
}

// The kind of a trimmed, refanged text: the first recogniser that takes it.
Detected detectKind(const QString &refanged)
{
    using Recogniser = std::optional<Detected> (*)(const QString &);
    static const Recogniser recognisers[] = {addressOf,    subnetOf, asnOf,
                                             webAddressOf, hashOf,   domainOf};
    if (refanged.isEmpty())
        return {};
    for (const Recogniser recognise : recognisers) {
        if (const std::optional<Detected> detected = recognise(refanged))
            return *detected;
    }
    return {};
}

bool isRoutableIpv4(const QString &value)
{
    static const QList<QPair<QHostAddress, int>> reserved = [] {
        const char *const blocks[] = {
            "0.0.0.0/8",      "10.0.0.0/8",     "100.64.0.0/10", "127.0.0.0/8",
            "169.254.0.0/16", "172.16.0.0/12",  "192.0.0.0/24",  "192.0.2.0/24",
            "192.88.99.0/24", "192.168.0.0/16", "198.18.0.0/15", "198.51.100.0/24",
            "203.0.113.0/24", "224.0.0.0/4",    "240.0.0.0/4",
        };
        QList<QPair<QHostAddress, int>> subnets;
        for (const char *block : blocks)
            subnets.append(QHostAddress::parseSubnet(QLatin1String(block)));
        return subnets;
    }();
    const QHostAddress address(value);
    // Two relay anycast addresses of 192.0.0.0/24 that do carry traffic.
    if (address == QHostAddress(QStringLiteral("192.0.0.9"))
        || address == QHostAddress(QStringLiteral("192.0.0.10")))
        return true;
    for (const QPair<QHostAddress, int> &block : reserved) {
        if (address.isInSubnet(block))
            return false;
    }
    return true;
}

// For searches that send the value as it is. The path is fixed text and goes in unencoded; only
// the value is encoded.
Search plain(const QString &value, const QString &path)
{
    return {value, value, path + encoded(value)};
}

// For searches with a filter prefix. The prefix is encoded with the value, so
// "hostname:example.com" ends as "hostname%3Aexample.com".
Search queried(const QString &query, const QString &searchQuery, const QString &path)
{
    return {query, searchQuery, path + encoded(searchQuery)};
}

QString escapedForUrlScan(const QString &value)
{
    static const QString special = QStringLiteral("+-=&|><!(){}[]^\"~*?:\\/");
    QString escaped;
    // Room for the worst case, in which each character gains a backslash.
    escaped.reserve(value.size() * 2);
    for (const QChar character : value) {
        if (special.contains(character))
            escaped += QLatin1Char('\\');
        escaped += character;
    }
    return escaped;
}

// Only the value is escaped; the colon after the field name and the OR must remain syntax. An
// empty result means that the kind is not supported, and urlScanSearch() turns it into a refusal.
QString urlScanQuery(const Detected &detected)
{
    const QString escaped = escapedForUrlScan(detected.value);
    switch (detected.kind) {
    case Kind::WebAddress:
        return QStringLiteral("task.url.keyword:") + escaped
               + QStringLiteral(" OR page.url.keyword:") + escaped;
    case Kind::Domain:
        return QStringLiteral("domain:") + escaped;
    case Kind::IPv4:
    case Kind::IPv6:
    case Kind::Subnet:
        return QStringLiteral("ip:") + escaped;
    case Kind::Asn:
        return QStringLiteral("asn:") + escaped;
    case Kind::Sha256:
        // Needs no escaping, as hashOf() lets through hexadecimal digits only.
        return QStringLiteral("hash:") + detected.value;
    default:
        return {};
    }
}

std::optional<Search> abuseIpdbSearch(const Detected &detected)
{
    switch (detected.kind) {
    case Kind::Subnet:
        return plain(detected.value, QStringLiteral("/check-block/"));
    case Kind::IPv4:
    case Kind::IPv6:
    case Kind::Asn:
    case Kind::Domain:
        return plain(detected.value, QStringLiteral("/check/"));
    case Kind::WebAddress:
        return plain(detected.host, QStringLiteral("/check/"));
    default:
        return std::nullopt;
    }
}

std::optional<Search> urlScanSearch(const Detected &detected)
{
    const QString query = urlScanQuery(detected);
    if (query.isEmpty())
        return std::nullopt;
    // This escaped the value for the query syntax already; the percent-encoding on top is for the
    // URL, giving "/search/#domain%3Aexample.com" for a domain.
    return Search{detected.value, query, QStringLiteral("/search/#") + encoded(query)};
}

Search shodanSearch(const Detected &detected, const QString &refanged)
{
    const QString search = QStringLiteral("/search?query=");
    switch (detected.kind) {
    case Kind::IPv4:
    case Kind::IPv6:
        return plain(detected.value, QStringLiteral("/host/"));
    case Kind::WebAddress:
        if (!QHostAddress(detected.host).isNull())
            return plain(detected.host, QStringLiteral("/host/"));
        return queried(detected.host, QStringLiteral("hostname:") + detected.host, search);
    case Kind::Domain:
        return queried(detected.value, QStringLiteral("hostname:") + detected.value, search);
    case Kind::Subnet:
        return queried(detected.value, QStringLiteral("net:") + detected.value, search);
    case Kind::Asn:
        return queried(detected.value, QStringLiteral("asn:") + detected.value, search);
    // Hashes and plain text become a free search of the refanged text, so this function has a
    // result for every kind.
    default:
        return plain(refanged, search);
    }
}

std::optional<Search> alienVaultSearch(const Detected &detected)
{
    switch (detected.kind) {
    case Kind::IPv4:
        return plain(detected.value, QStringLiteral("/indicator/IPv4/"));
    case Kind::WebAddress:
        return plain(detected.value, QStringLiteral("/indicator/url/"));
    case Kind::Md5:
    case Kind::Sha1:
    case Kind::Sha256:
        return plain(detected.value, QStringLiteral("/indicator/file/"));
    // These two go to the pulse search, not to an indicator page like the kinds above. Subnets, AS
    // numbers, SHA-512 hashes and plain text are left to the refusal.
    case Kind::IPv6:
    case Kind::Domain:
        return plain(detected.value, QStringLiteral("/browse/global/pulses?q="));
    default:
        return std::nullopt;
    }
}

// The search of the operation, or none when the service does not take the kind.
std::optional<Search> searchFor(int operation, const Detected &detected, const QString &refanged)
{
    switch (operation) {
    // VirusTotal, Google and Hybrid Analysis get the refanged text, not the canonical value, so
    // the user's spelling is kept and the detected kind affects only "inputType".
    case VirusTotal:
        return plain(refanged, QStringLiteral("/gui/search/"));
    case Google:
        return plain(refanged, QStringLiteral("/search?q="));
    case AbuseIpdb:
        return abuseIpdbSearch(detected);
    case UrlScan:
        return urlScanSearch(detected);
    case GreyNoise:
        if (detected.kind == Kind::IPv4 && isRoutableIpv4(detected.value))
            return plain(detected.value, QStringLiteral("/ip/"));
        return std::nullopt;
    case Shodan:
        return shodanSearch(detected, refanged);
    case AlienVaultOtx:
        return alienVaultSearch(detected);
    case HybridAnalysis:
        return plain(refanged, QStringLiteral("/search?query="));
    case Browserling:
        if (detected.kind == Kind::WebAddress)
            return plain(detected.value, QStringLiteral("/b/"));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Requires an operation that has a row in Services; preview() guarantees it.
QVariantMap searchPreview(const QString &text, int operation, const SecurityLimits::Policy &policy)
{
    const Service &service = *serviceFor(operation);
    const QString provider = QLatin1String(service.provider);
    QVariantMap map = startMap(operation);
    map.insert(QStringLiteral("provider"), provider);
    // Measured on the raw text before trimming and refanging, so an oversized selection is refused
    // before that work is done. Surrounding blanks therefore count, and a size equal to the limit
    // passes.
    const qint64 size = SecurityLimits::utf8Size(text);
    if (size > policy.externalSearchBytes)
        return tooLarge(map, tr("The external search input is too large"), size,
                        policy.externalSearchBytes, tr("UTF-8 bytes"));
    const QString refanged = SecurityAnalyzer::refangText(text.trimmed());
    if (refanged.isEmpty())
        return refused(map, tr("Enter text to investigate."));
    const Detected detected = detectKind(refanged);
    const std::optional<Search> search = searchFor(operation, detected, refanged);
    if (!search)
        return refused(map, tr(service.refusal));
    // The origin is read anew for each preview, so a change through setServiceOrigin() shows in
    // the next one; maps already returned keep their old URL.
    const QString url = SecurityInvestigator::serviceOrigin(provider) + search->address;
    map.insert(QStringLiteral("valid"), true);
    map.insert(QStringLiteral("inputType"), kindName(detected.kind));
    map.insert(QStringLiteral("query"), search->query);
    map.insert(QStringLiteral("searchQuery"), search->searchQuery);
    map.insert(QStringLiteral("action"), QStringLiteral("open"));
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("result"), url);
    return map;
}

// Marks the map as something to run, where a search is something to open. The "reverse" key exists
// only in a ready DNS map, and "url", "provider" and "searchQuery" stay empty.
QVariantMap dnsReady(QVariantMap map, const QString &query, bool reverse, const QString &result)
{
    map.insert(QStringLiteral("valid"), true);
    map.insert(QStringLiteral("query"), query);
    map.insert(QStringLiteral("action"), QStringLiteral("run"));
    map.insert(QStringLiteral("reverse"), reverse);
    map.insert(QStringLiteral("result"), result);
    return map;
}

QVariantMap hostNamePreview(const QString &text, const SecurityLimits::Policy &policy)
{
    const QVariantMap map = startMap(DnsLookup);
    QString error;
    const QString name = normalisedHostName(SecurityAnalyzer::refangText(text.trimmed()), error);
    if (name.isEmpty())
        return refused(map, error);
    // A policy value of 0 is raised to 1 and one of 1000 lowered to 253, the longest DNS name in
    // text form. The limit applies to the normalised name, so a long URL with a short host passes,
    // and an international name is counted in its longer ASCII form.
    const int limit = qBound(1, policy.dnsHostnameCharacters, 253);
    if (name.size() > limit)
        return tooLarge(map, tr("The DNS hostname is too long"), name.size(), limit,
                        tr("characters"));
    return dnsReady(map, name, false, tr("Ready to resolve %1.").arg(name));
}

// Unlike the host name preview this does not refang, so "192[.]0[.]2[.]1" is refused.
QVariantMap addressPreview(const QString &text, const SecurityLimits::Policy &policy)
{
    const QVariantMap map = startMap(ReverseDns);
    const QString trimmed = text.trimmed();
    // 45 characters fit the longest spelling of an IPv6 address, with an IPv4 tail: six groups of
    // four digits, six colons and fifteen characters. The length is tested before the text is
    // parsed.
    const int limit = qBound(1, policy.reverseDnsAddressCharacters, 45);
    if (trimmed.size() > limit)
        return tooLarge(map, tr("The reverse DNS address is too long"), trimmed.size(), limit,
                        tr("characters"));
    QHostAddress address;
    if (!address.setAddress(trimmed) || !address.scopeId().isEmpty())
        return refused(map, tr("Enter a valid IPv4 or IPv6 address."));
    const QString canonical = address.toString();
    return dnsReady(map, canonical, true,
                    tr("Ready to perform a reverse DNS lookup for %1.").arg(canonical));
}

} // namespace

namespace SecurityInvestigator {

QVariantMap preview(const QString &text, int operation, const SecurityLimits::Policy &policy)
{
    // The DNS operations are bounded here by the transform limit, before any trimming or parsing;
    // searches have their own byte limit in searchPreview().
    if (operation == DnsLookup || operation == ReverseDns) {
        const qint64 size = SecurityLimits::utf8Size(text);
        if (size > policy.transformHashBytes)
            return tooLarge(startMap(operation), tr("The DNS input is too large"), size,
                            policy.transformHashBytes, tr("UTF-8 bytes"));
    }
    // Must stay ahead of the dispatch: past it, a number other than the two DNS ones is sure to
    // have a row in Services, which searchPreview() dereferences.
    if (operation < VirusTotal || operation > Browserling)
        return refused(startMap(operation), tr("Unsupported investigation operation."));
    if (operation == DnsLookup)
        return hostNamePreview(text, policy);
    if (operation == ReverseDns)
        return addressPreview(text, policy);
    return searchPreview(text, operation, policy);
}

QVariantMap preview(const QString &text, int operation)
{
    return preview(text, operation, SecurityLimits::defaults());
}

QString serviceOrigin(const QString &provider)
{
    OriginTable &table = originTable();
    const QReadLocker locker(&table.lock);
    // The returned copy is made while the read lock is still held, so a concurrent
    // setServiceOrigin() cannot change it midway. An unknown provider gives an empty string.
    return table.origins.value(provider);
}

// Reads the constant table, so it needs no lock and is unaffected by setServiceOrigin().
QString defaultServiceOrigin(const QString &provider)
{
    const Service *service = serviceNamed(provider);
    return service ? QLatin1String(service->origin) : QString();
}

bool setServiceOrigin(const QString &provider, const QString &origin)
{
    const QString accepted = originOf(origin);
    // Both checks finish before the write lock is taken, so a refusal leaves the table untouched.
    // Demanding a known provider also keeps the table's keys to the names in Services.
    if (!serviceNamed(provider) || accepted.isEmpty())
        return false;
    OriginTable &table = originTable();
    const QWriteLocker locker(&table.lock);
    table.origins.insert(provider, accepted);
    return true;
}

} // namespace SecurityInvestigator
