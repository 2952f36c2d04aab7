/*
 * Decides which URLs, ids and names are acceptable and reduces a URL to a comparable form.
 * normalizeUrl checks the address, asks platformForHost for the site and keeps only the query
 * items that facebookIdentifierQuery selects. The token, digit and username tests are applied to
 * the pieces of the result, and sameTarget compares two finished classifications. Nothing here
 * throws or reports a reason: a refusal is an empty string or false.
 */
#include "socialmetadata/socialpostmetadata.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

const int MaximumUrlLength = 8192;
const int MaximumTokenLength = 256;
const int MaximumDigits = 128;
const int MaximumFacebookName = 64;
const int MaximumInstagramName = 30;

// Limited to ASCII on purpose of comparison by range; QChar's own letter and digit tests would
// also admit other scripts.
bool isTokenCharacter(const QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
           || c == QLatin1Char('.') || c == QLatin1Char('-');
}

// QUrl reports -1 when the URL names no port. The port isn't matched to the scheme, so 80 passes
// with https too.
bool isWebPort(const int port)
{
    return port == -1 || port == 80 || port == 443;
}

} // namespace

// Wraps the pattern so that it has to match the whole text and not just a part of it. optimize()
// compiles it at once, which pays off because the callers keep the result in static variables.
QRegularExpression SocialPostMetadata::anchoredPattern(const char *pattern)
{
    QRegularExpression expression(
        QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    expression.optimize();
    return expression;
}

bool SocialPostMetadata::isSafeToken(const QString &text)
{
    if (text.isEmpty() || text.size() > MaximumTokenLength)
        return false;
    for (const QChar c : text) {
        if (!isTokenCharacter(c))
            return false;
    }
    return true;
}

// Ids stay text and are never converted to a number, so 128 digits can't overflow.
bool SocialPostMetadata::isDigits(const QString &text)
{
    if (text.isEmpty() || text.size() > MaximumDigits)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Refusing a leading zero rules out 0 itself and leaves one spelling per number: "10" passes,
// "010" doesn't.
bool SocialPostMetadata::isPositiveDecimal(const QString &text)
{
    return isDigits(text) && !text.startsWith(QLatin1Char('0'));
}

QString SocialPostMetadata::platformForHost(const QString &host)
{
    const QString lower = host.toLower();
    for (const char *platform : {"facebook", "instagram", "tiktok"}) {
        const QString domain = QLatin1String(platform) + QLatin1String(".com");
        if (lower == domain || lower.endsWith(QLatin1Char('.') + domain))
            return QLatin1String(platform);
    }
    return QString();
}

bool SocialPostMetadata::isValidUsername(const QString &name, const QString &platform)
{
    // Both patterns need a valid first and last character, which keeps dots off the ends. Their
    // repeat counts match the size limits: 1 + 62 + 1 is 64, and 1 + 28 + 1 is 30. Change them
    // together.
    static const QRegularExpression facebook =
        anchoredPattern("[A-Za-z0-9](?:[A-Za-z0-9.]{0,62}[A-Za-z0-9])?");
    static const QRegularExpression instagram =
        anchoredPattern("[A-Za-z0-9_](?:[A-Za-z0-9_.]{0,28}[A-Za-z0-9_])?");
    if (platform == QLatin1String("tiktok"))
        return isSafeToken(name);
    // The patterns allow dots in the middle, so two in a row need this test of their own.
    if (name.contains(QLatin1String("..")))
        return false;
    // A name of digits only would look like a numeric id, so it isn't accepted as a username.
    if (platform == QLatin1String("facebook"))
        return !isDigits(name) && name.size() <= MaximumFacebookName
               && facebook.match(name).hasMatch();
    if (platform == QLatin1String("instagram"))
        return name.size() <= MaximumInstagramName && instagram.match(name).hasMatch();
    return false;
}

// Returns an empty string for a refused URL. Otherwise scheme, host and path are kept, the
// fragment goes, and the query is reduced to the Facebook identifiers or removed.
QString SocialPostMetadata::normalizeUrl(const QString &url, bool keepIdentifiers)
{
    if (url.size() > MaximumUrlLength)
        return QString();
    QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const QString platform = platformForHost(parsed.host(QUrl::FullyDecoded));
    if (!parsed.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || !parsed.userInfo().isEmpty() || platform.isEmpty() || !isWebPort(parsed.port()))
        return QString();
    QString identifiers; // null: no query at all
    // Contradicting identifiers refuse the whole URL, since it would be unclear which target it
    // names.
    if (keepIdentifiers && platform == QLatin1String("facebook")
        && !facebookIdentifierQuery(QUrlQuery(parsed), &identifiers))
        return QString();
    // A null string removes the query along with its "?", while an empty one that isn't null would
    // leave the "?" behind.
    parsed.setQuery(identifiers);
    parsed.setFragment(QString());
    return parsed.toString(QUrl::FullyEncoded);
}

// Writes the items in the fixed order of the key list, so parameter order doesn't matter:
// "id=7&x=1&story_fbid=5" becomes "story_fbid=5&id=7".
bool SocialPostMetadata::facebookIdentifierQuery(const QUrlQuery &source, QString *query)
{
    QStringList items;
    for (const char *key : {"story_fbid", "v", "id"}) {
        const QStringList values = source.allQueryItemValues(QLatin1String(key),
                                                             QUrl::FullyDecoded);
        for (const QString &value : values) {
            // Repeats of one value collapse into a single item; two different values for a key
            // fail, and the output is then left untouched.
            if (value != values.first())
                return false;
        }
        // Written encoded, so that a delimiter inside the value stays part of it.
        if (!values.isEmpty())
            items.append(QLatin1String(key) + QLatin1Char('=')
                         + QString::fromLatin1(QUrl::toPercentEncoding(values.first())));
    }
    if (!items.isEmpty())
        *query = items.join(QLatin1Char('&'));
    return true;
}

// Both arguments have the form that classifyUrl returns. Status and platform must agree before any
// id is compared, as equal ids on two platforms mean nothing.
bool SocialPostMetadata::sameTarget(const QJsonObject &a, const QJsonObject &b)
{
    const QString status = a.value(QStringLiteral("status")).toString();
    const QString platform = a.value(QStringLiteral("platform")).toString();
    if (status != b.value(QStringLiteral("status")).toString() || platform.isEmpty()
        || platform != b.value(QStringLiteral("platform")).toString())
        return false;
    const auto text = [](const QJsonObject &object, const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    if (status == QLatin1String("profile")) {
        // Ids decide when both sides have one, even if the usernames differ. If one side has only
        // an id and the other only a username, the result is false.
        if (!text(a, "id").isEmpty() && !text(b, "id").isEmpty())
            return text(a, "id") == text(b, "id");
        return !text(a, "username").isEmpty() && !text(b, "username").isEmpty()
               && text(a, "username").compare(text(b, "username"), Qt::CaseInsensitive) == 0;
    }
    // Share links and unsupported addresses never match, not even themselves, because they name no
    // known post.
    if (status != QLatin1String("direct"))
        return false;
    // Compared exactly, as letter case counts in a shortcode. Testing one side for emptiness is
    // enough, since equality then covers the other.
    const char *key = platform == QLatin1String("instagram") ? "shortcode" : "id";
    return !text(a, key).isEmpty() && text(a, key) == text(b, key);
}
