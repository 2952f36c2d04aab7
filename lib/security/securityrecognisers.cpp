#include "security/securityrecognisers.h"

#include "security/securityanalyzer.h"

#include <QHostAddress>
#include <QLatin1StringView>
#include <QUrl>

namespace SecurityAnalyzer {
namespace {

bool isAsciiLetter(QChar character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z');
}

bool isAsciiLetterOrDigit(QChar character)
{
    return isAsciiLetter(character) || (character >= u'0' && character <= u'9');
}

// A closing bracket and how many of it and of its opening partner the
// candidate holds. Only closers are ever removed, so the counts are taken once
// and the trimming stays linear however many brackets trail.
struct BracketCount
{
    QChar close;
    qsizetype surplus;
};

BracketCount countBrackets(const QString &text, QChar open, QChar close)
{
    return {close, text.count(close) - text.count(open)};
}

// One pass over the bracket pairs, each tried on what the previous left.
bool dropUnbalancedClosers(QString &text, BracketCount (&counts)[3])
{
    bool changed = false;
    for (BracketCount &count : counts) {
        if (count.surplus > 0 && text.endsWith(count.close)) {
            text.chop(1);
            --count.surplus;
            changed = true;
        }
    }
    return changed;
}

// 1 to 63 letters, digits and hyphens, a letter or digit at both ends; the
// last label of a name must also begin with a letter.
bool isLabel(QStringView label, bool last)
{
    if (label.isEmpty() || label.size() > 63)
        return false;
    if (!isAsciiLetterOrDigit(label.front()) || !isAsciiLetterOrDigit(label.back()))
        return false;
    if (last && !isAsciiLetter(label.front()))
        return false;
    for (QChar character : label) {
        if (!isLabelCharacter(character))
            return false;
    }
    return true;
}

bool isBase64Character(char character, QLatin1StringView signs)
{
    return isAsciiLetterOrDigit(QLatin1Char(character)) || signs.contains(QLatin1Char(character));
}

// The alphabet's characters throughout, then at most maxPadding "=".
bool isAlphabetText(const QByteArray &bytes, QLatin1StringView signs, int maxPadding)
{
    qsizetype end = bytes.size();
    while (end > 0 && bytes.size() - end < maxPadding && bytes.at(end - 1) == '=')
        --end;
    if (end == 0)
        return false;
    for (qsizetype index = 0; index < end; ++index) {
        if (!isBase64Character(bytes.at(index), signs))
            return false;
    }
    return true;
}

// Decodes, then insists that encoding the bytes again gives the input back,
// which refuses non-zero spare bits in the last character.
bool decodeCanonical(QByteArray input, QByteArray::Base64Options alphabet, QByteArray *bytes)
{
    const auto decoding =
        QByteArray::fromBase64Encoding(input, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoding)
        return false;
    while (input.endsWith('='))
        input.chop(1);
    if (decoding.decoded.toBase64(alphabet | QByteArray::OmitTrailingEquals) != input)
        return false;
    if (bytes)
        *bytes = decoding.decoded;
    return true;
}

} // namespace

QVariantMap baseResult()
{
    return {{QStringLiteral("valid"), false},
            {QStringLiteral("result"), QString()},
            {QStringLiteral("error"), QString()}};
}

QString trimUrlTail(const QString &candidate)
{
    static const QString punctuation = QStringLiteral(".,;!?");
    QString text = candidate;
    while (!text.isEmpty() && punctuation.contains(text.back()))
        text.chop(1);
    BracketCount counts[] = {countBrackets(text, u'(', u')'), countBrackets(text, u'[', u']'),
                             countBrackets(text, u'{', u'}')};
    while (dropUnbalancedClosers(text, counts)) {
    }
    return text;
}

bool extractWebUrl(const QString &candidate, QString *url, QString *host)
{
    const QUrl parsed(trimUrlTail(refangText(candidate.trimmed())), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const QString decodedHost = parsed.host(QUrl::FullyDecoded);
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || decodedHost.isEmpty())
        return false;
    if (url)
        *url = parsed.toString(QUrl::FullyEncoded);
    if (host)
        *host = decodedHost.toLower();
    return true;
}

// A walk over the labels rather than a pattern: linear, and no engine limit
// can end it.
bool isDomainBody(QStringView text)
{
    const QList<QStringView> labels = text.split(u'.');
    if (labels.size() < 2)
        return false;
    for (qsizetype index = 0; index < labels.size(); ++index) {
        if (!isLabel(labels.at(index), index == labels.size() - 1))
            return false;
    }
    return true;
}

bool isDomainName(const QString &text)
{
    const QString name = refangText(text.trimmed());
    if (name.size() > 253 || !isDomainBody(name))
        return false;
    QHostAddress address;
    return !address.setAddress(name);
}

bool decodeStrictBase64(const QString &text, QByteArray *bytes)
{
    const QByteArray input = text.toLatin1();
    if (input.size() < 4 || input.size() % 4 == 1
        || !isAlphabetText(input, QLatin1StringView("+/"), 2))
        return false;
    return decodeCanonical(input, QByteArray::Base64Encoding, bytes);
}

bool decodeStrictBase64Url(const QString &text, QByteArray *bytes)
{
    const QByteArray input = text.toLatin1();
    if (input.size() % 4 == 1 || !isAlphabetText(input, QLatin1StringView("_-"), 0))
        return false;
    return decodeCanonical(input, QByteArray::Base64UrlEncoding, bytes);
}

QString hashAlgorithmName(qsizetype length)
{
    switch (length) {
    case 32:
        return QStringLiteral("MD5");
    case 40:
        return QStringLiteral("SHA-1");
    case 64:
        return QStringLiteral("SHA-256");
    case 128:
        return QStringLiteral("SHA-512");
    default:
        return {};
    }
}

bool isLocalPartCharacter(QChar character)
{
    static const QString signs = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
    return isAsciiLetterOrDigit(character) || signs.contains(character);
}

bool isLabelCharacter(QChar character)
{
    return isAsciiLetterOrDigit(character) || character == u'-';
}

} // namespace SecurityAnalyzer
