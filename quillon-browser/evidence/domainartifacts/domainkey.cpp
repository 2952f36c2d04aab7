/*
 * Turns the URL text of a captured page into a domain key, and a key into a folder name. The host
 * is preferred, then the domain Util::getDomain finds, then a hash of the URL text, so a page
 * always gets a non-empty key. A normalised key that passes the folder check is used as it is; any
 * other is hashed behind an underscore, a character the check refuses, so the two kinds of name
 * cannot collide.
 */
#include "evidence/domainartifacts/domainkey.h"

#include "foundation/util.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

constexpr qsizetype MaxFolderNameLength = 253;
constexpr qsizetype MaxLabelLength = 63;

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isFolderNameCharacter(QChar character)
{
    return (character >= QLatin1Char('a') && character <= QLatin1Char('z'))
           || (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
           || character == QLatin1Char('-') || character == QLatin1Char('.');
}

bool isLetterOrDigit(QChar character)
{
    return isFolderNameCharacter(character) && character != QLatin1Char('-')
           && character != QLatin1Char('.');
}

// Looks at the length and the two ends only ("-a" and "a-" fail); the characters between are
// checked by isSafeDomainFolderName beforehand. The empty test must come first, as front() and
// back() need a character.
bool isSafeLabel(const QString &label)
{
    return !label.isEmpty() && label.size() <= MaxLabelLength && isLetterOrDigit(label.front())
           && isLetterOrDigit(label.back());
}

// Names that Windows opens as devices whatever follows the first dot.
bool isDeviceName(const QString &label)
{
    static const QStringList devices = {QStringLiteral("con"), QStringLiteral("prn"),
                                        QStringLiteral("aux"), QStringLiteral("nul")};
    if (devices.contains(label))
        return true;
    const bool numberedPort =
        label.startsWith(QLatin1String("com")) || label.startsWith(QLatin1String("lpt"));
    // "com1" to "com9" and "lpt1" to "lpt9" match; "com0" and "com10" do not.
    return numberedPort && label.size() == 4 && label.at(3) >= QLatin1Char('1')
           && label.at(3) <= QLatin1Char('9');
}

} // namespace

QString urlWithoutBlobPrefix(const QString &url)
{
    static const QLatin1String blob("blob:");
    const QString trimmed = url.trimmed();
    return trimmed.startsWith(blob, Qt::CaseInsensitive) ? trimmed.mid(blob.size()) : trimmed;
}

QString normalizeDomainKey(const QString &domain)
{
    QString text = domain.trimmed().toLower();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // toAce gives an empty result for a text it cannot convert; the plain text is then kept, so
    // that the key is not lost.
    const QByteArray ace = QUrl::toAce(text);
    return ace.isEmpty() ? text : QString::fromLatin1(ace).toLower();
}

QString hostKeyOfUrl(const QString &url)
{
    return normalizeDomainKey(
        QUrl(urlWithoutBlobPrefix(url), QUrl::TolerantMode).host(QUrl::FullyEncoded));
}

QString whoisDomainOfUrl(const QString &url)
{
    const QString host = hostKeyOfUrl(url);
    return host.isEmpty() ? normalizeDomainKey(Util::getDomain(urlWithoutBlobPrefix(url))) : host;
}

QString domainKeyOfUrl(const QString &url)
{
    const QString domain = whoisDomainOfUrl(url);
    return domain.isEmpty() ? QStringLiteral("no-domain-") + sha256Hex(url.trimmed()) : domain;
}

// Only a to z, 0 to 9, '-' and '.' pass, so a name that passes is relative
// and holds no separator.
bool isSafeDomainFolderName(const QString &name)
{
    if (name.isEmpty() || name.size() > MaxFolderNameLength)
        return false;
    if (!std::all_of(name.cbegin(), name.cend(), isFolderNameCharacter))
        return false;
    // Empty parts are kept by split, so "a..b" yields an empty label and is refused.
    const QStringList labels = name.split(QLatin1Char('.'));
    if (!std::all_of(labels.cbegin(), labels.cend(), isSafeLabel))
        return false;
    // Only the first label counts: "con.example" is refused, "example.con" passes.
    return !isDeviceName(labels.first());
}

QString domainCacheFolderName(const QString &domainKey)
{
    const QString normalized = normalizeDomainKey(domainKey);
    if (isSafeDomainFolderName(normalized))
        return normalized;
    // A key of dots alone normalises to nothing, so its trimmed text is hashed instead and "." and
    // ".." still get different folders.
    return QStringLiteral("_domain-")
           + sha256Hex(normalized.isEmpty() ? domainKey.trimmed() : normalized);
}
