/*
 * Offers the security operations on selected text, most of which answer with a map of "valid",
 * "result" and "error". The text transforms, decoding, hashing and time conversion first pass
 * transformGateRefusal, which measures the text against the current limits. Analysis, preview and
 * CSV export skip that gate and hand the limits to the code they call. The limits, the copy and
 * paste switches, the download folder and the tool address are the shared state, changed through
 * setters that mostly announce the change. Decoding is strict throughout: what is malformed or not
 * UTF-8 is refused with a message, not repaired.
 */
#include "security/securitytools.h"

#include "security/securityanalyzer.h"
#include "security/securityindicatorsexport.h"
#include "security/securityinvestigator.h"
#include "security/securitytimeparser.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringDecoder>

#include <iterator>
#include <optional>

namespace {

const int ExtractIndicators = 0;
// The highest operation transformedText knows. It has to grow with that switch, or
// securityTextTransformResult refuses the new operation.
const int LastTextTransform = 3;

// The values are the operation numbers that callers pass to securityDecodeEncodeTransform, so
// changing the order changes what existing calls do.
enum DecodeEncode { Base64Decode, Base64Encode, UrlDecode, UrlEncode, HexDecode, HexEncode };

QVariantMap emptyResult()
{
    return {{QStringLiteral("valid"), false},
            {QStringLiteral("result"), QString()},
            {QStringLiteral("error"), QString()}};
}

QVariantMap success(const QString &text)
{
    QVariantMap result = emptyResult();
    result.insert(QStringLiteral("valid"), true);
    result.insert(QStringLiteral("result"), text);
    return result;
}

// Keeps "result" present and empty, so a caller that reads it without checking "valid" gets no
// partial output.
QVariantMap failure(const QString &message)
{
    QVariantMap result = emptyResult();
    result.insert(QStringLiteral("error"), message);
    return result;
}

// The clipboard proper of a GUI application; null without one, where asking
// QGuiApplication would build a clipboard with no platform behind it.
QClipboard *systemClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// Drops white space of every kind Unicode knows, line breaks and no-break spaces included, whereas
// simplified() in operation 2 leaves single spaces between words.
QString withoutSpaces(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            kept.append(c);
    }
    return kept;
}

// Operations outside 0 to 3 leave the text as it is.
QString transformedText(const QString &text, int operation)
{
    switch (operation) {
    case 0:
        return SecurityAnalyzer::defangText(text);
    case 1:
        return SecurityAnalyzer::refangText(text);
    case 2:
        return text.simplified();
    case 3:
        return withoutSpaces(text);
    default:
        return text;
    }
}

// The whole byte string as UTF-8, or nothing on any invalid or truncated
// sequence. A leading byte order mark is kept: it is part of the decoded data.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes the one call final: a sequence cut off at the end counts as an error and is
    // not held back for more input. Without it, a lone first byte of a two-byte character could
    // pass unnoticed.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The last step of all three decoders. Bytes that are no text are refused with the caller's
// message, so they never reach the user as replacement characters.
QVariantMap decodedText(const QByteArray &bytes, const QString &notUtf8)
{
    const std::optional<QString> text = strictUtf8(bytes);
    return text ? success(*text) : failure(notUtf8);
}

// The standard alphabet only, so "-" and "_" of the URL variant are refused. "=" is accepted at
// any position here; the decoder judges whether it stands where padding may.
bool isBase64Character(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
           || u == u'+' || u == u'/' || u == u'=';
}

bool isHexDigit(char16_t u)
{
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// Gives -1 for a byte that is no hexadecimal digit, a value no digit has, so callers test for a
// negative result.
int hexValue(char byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    return -1;
}

// The text's characters other than white space, as long as each passes accepts.
std::optional<QByteArray> keptCharacters(const QString &text, bool (*accepts)(QChar))
{
    QByteArray kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // Lets wrapped Base64 and spaced hexadecimal such as "48 65" through without counting the
        // gaps.
        if (c.isSpace())
            continue;
        if (!accepts(c))
            return std::nullopt;
        // The cast keeps only the low byte, so a test passed as accepts must admit nothing beyond
        // that range. Both tests in use admit ASCII only.
        kept.append(char(c.unicode()));
    }
    return kept;
}

// Lets padded and unpadded input compare equal to an encoding made without padding.
QByteArray withoutTrailingEquals(QByteArray text)
{
    while (text.endsWith('='))
        text.chop(1);
    return text;
}

// Accepts one spelling for each byte string, padding aside. "TQ==" and "TQ" both decode to "M".
// "TR==" decodes to "M" as well, but "M" encodes to "TQ", so it is refused as not canonical.
QVariantMap decodeBase64(const QString &text)
{
    const QString notValid = SecurityTools::tr("Selected text is not valid Base64.");
    const std::optional<QByteArray> kept = keptCharacters(text, isBase64Character);
    if (!kept)
        return failure(notValid);
    // By default Qt skips characters it can't decode; the abort option turns them, and misplaced
    // padding, into an error status that the next test reads.
    const auto decoded =
        QByteArray::fromBase64Encoding(*kept, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return failure(notValid);
    // Non-zero spare bits or a lone last character decode, but to something
    // that encodes differently: refused, so one text has one reading.
    if (decoded.decoded.toBase64(QByteArray::OmitTrailingEquals) != withoutTrailingEquals(*kept))
        return failure(SecurityTools::tr("Selected text is not valid canonical Base64."));
    return decodedText(decoded.decoded,
                       SecurityTools::tr("Decoded Base64 data is not valid UTF-8 text."));
}

// Percent escapes only; a "+" stays a "+".
QVariantMap decodeUrl(const QString &text)
{
    // Characters outside ASCII that stand unescaped become their UTF-8 bytes and pass through, so
    // a text may mix them with escapes.
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            decoded.append(bytes.at(i));
            continue;
        }
        // Both digits must lie inside the text. "%4" has 2 bytes, and 0 + 2 >= 2 refuses it; "%41"
        // has 3 and goes on.
        if (i + 2 >= bytes.size())
            return failure(
                SecurityTools::tr("URL-encoded text contains an incomplete percent escape."));
        const int high = hexValue(bytes.at(i + 1));
        const int low = hexValue(bytes.at(i + 2));
        if (high < 0 || low < 0)
            return failure(
                SecurityTools::tr("URL-encoded text contains an invalid percent escape."));
        // Collects bytes, not characters, since one character may span several escapes: "%C3"
        // gives 12 * 16 + 3 = 195, "%A9" gives 169, and only together are they an "é". That is why
        // UTF-8 is checked once at the end.
        decoded.append(char(high * 16 + low));
        // Passes the two digits, and the loop's own step passes the percent sign. Decoded output
        // is not read again, so "%2541" becomes "%41" and not "A".
        i += 2;
    }
    return decodedText(decoded, SecurityTools::tr("URL-decoded data is not valid UTF-8 text."));
}

// Everything is checked before the conversion, because QByteArray::fromHex skips characters it
// doesn't know and would hide the mistake. A "0x" prefix is refused for its "x". Digits pair up
// after white space is removed, so "4 8" reads as "48".
QVariantMap decodeHex(const QString &text)
{
    const std::optional<QByteArray> digits =
        keptCharacters(text, [](QChar c) { return isHexDigit(c.unicode()); });
    if (!digits)
        return failure(SecurityTools::tr("Selected text contains a non-hexadecimal character."));
    if (digits->size() % 2 != 0)
        return failure(
            SecurityTools::tr("Hexadecimal text must contain an even number of digits."));
    return decodedText(QByteArray::fromHex(*digits),
                       SecurityTools::tr("Decoded hexadecimal data is not valid UTF-8 text."));
}

// Encoding works on the UTF-8 bytes of the text and can't fail, so only the decoders and an
// unknown operation return a failure. URL encoding writes a space as "%20" and a plus as "%2B",
// which decodeUrl turns back exactly.
QVariantMap decodedOrEncoded(const QString &text, int operation)
{
    switch (operation) {
    case Base64Decode:
        return decodeBase64(text);
    case Base64Encode:
        return success(QString::fromLatin1(text.toUtf8().toBase64()));
    case UrlDecode:
        return decodeUrl(text);
    case UrlEncode:
        return success(QString::fromLatin1(QUrl::toPercentEncoding(text)));
    case HexDecode:
        return decodeHex(text);
    case HexEncode:
        return success(QString::fromLatin1(text.toUtf8().toHex()));
    default:
        return failure(SecurityTools::tr("Unsupported decode or encode operation."));
    }
}

std::optional<QCryptographicHash::Algorithm> hashAlgorithm(int operation)
{
    // The position in the array is the operation number: 0 is MD5 and 3 is SHA-512. New algorithms
    // belong at the end, and the range check follows the array's size.
    static const QCryptographicHash::Algorithm Algorithms[] = {
        QCryptographicHash::Md5, QCryptographicHash::Sha1, QCryptographicHash::Sha256,
        QCryptographicHash::Sha512};
    if (operation < 0 || operation >= int(std::size(Algorithms)))
        return std::nullopt;
    return Algorithms[operation];
}

} // namespace

SecurityTools::SecurityTools(QObject *parent)
    : QObject(parent)
{
}

// Pending requests are recorded in two tables, one with the request ids as its keys and the other
// with them as its values, hence the two different calls.
SecurityTools::~SecurityTools()
{
    // Cancelling edits the tables, so walk a copy of their ids. Reverse
    // lookups would be dropped with their context anyway; aborting them also
    // spares the resolver.
    const QList<int> pending = m_pendingLookups.keys() + m_pendingReverseIds.values();
    for (const int requestId : pending)
        cancelSecurityDnsLookup(requestId);
}

bool SecurityTools::canCopy() const
{
    return m_canCopy;
}

// Signals only a real change, so a binding that writes the same value back doesn't start another
// round.
void SecurityTools::setCanCopy(bool canCopy)
{
    if (m_canCopy == canCopy)
        return;
    m_canCopy = canCopy;
    emit canCopyChanged();
}

bool SecurityTools::canPaste() const
{
    return m_canPaste;
}

void SecurityTools::setCanPaste(bool canPaste)
{
    if (m_canPaste == canPaste)
        return;
    m_canPaste = canPaste;
    emit canPasteChanged();
}

bool SecurityTools::cyberChefAvailable() const
{
    return !m_cyberChefUrl.trimmed().isEmpty();
}

QString SecurityTools::cyberChefUrl() const
{
    return m_cyberChefUrl;
}

// Compares after trimming, so the same address with spaces around it causes no signal. An empty
// address is allowed and makes cyberChefAvailable false.
void SecurityTools::setCyberChefUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed == m_cyberChefUrl)
        return;
    m_cyberChefUrl = trimmed;
    emit cyberChefUrlChanged();
}

QVariantMap SecurityTools::textLimits() const
{
    return {{QStringLiteral("transformHashBytes"), m_policy.transformHashBytes},
            {QStringLiteral("analyzeBytes"), m_policy.analyzeBytes},
            {QStringLiteral("externalSearchBytes"), m_policy.externalSearchBytes},
            {QStringLiteral("dnsHostnameCharacters"), m_policy.dnsHostnameCharacters},
            {QStringLiteral("reverseDnsAddressCharacters"), m_policy.reverseDnsAddressCharacters},
            {QStringLiteral("whoisHostnameCharacters"), m_policy.whoisHostnameCharacters}};
}

void SecurityTools::configureLimits(const QJsonObject &config)
{
    // Replaces the whole policy. A limit set by an earlier call and absent from this configuration
    // returns to its default.
    m_policy = SecurityLimits::fromStartupConfig(config);
    // Always announced: bindings re-read the limits after every configuration.
    emit textLimitsChanged();
}

void SecurityTools::setDownloadPath(const QString &path)
{
    // An empty path stays empty after cleaning, and securityIndicatorsExportDefaultUrl then passes
    // over it.
    m_downloadPath = QDir::cleanPath(path.trimmed());
}

void SecurityTools::clearClipboard()
{
    if (QClipboard *clipboard = systemClipboard())
        clipboard->clear(QClipboard::Clipboard);
}

// Returns whether the text was handed to the clipboard. It refuses when copying is switched off or
// the application has no clipboard; clearClipboard does not depend on that switch.
bool SecurityTools::setClipboardText(const QString &text)
{
    if (!m_canCopy)
        return false;
    QClipboard *clipboard = systemClipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return true;
}

// Has only a string to answer with, so a text over the limit gives an empty one, the same as a
// transform that leaves nothing. Callers that need the reason use securityTextTransformResult,
// which also refuses an unknown operation where this method returns the text unchanged.
QString SecurityTools::securityTextTransform(const QString &text, int operation) const
{
    if (!transformGateRefusal(text).isEmpty())
        return {};
    return transformedText(text, operation);
}

QVariantMap SecurityTools::securityTextTransformResult(const QString &text, int operation) const
{
    // The cast covers both ends with one comparison: -1 becomes 4294967295 and is greater than 3.
    // The operation is checked before the size, so an unknown one is reported as such even for a
    // text that is too long.
    if (uint(operation) > uint(LastTextTransform)) {
        QVariantMap result = failure(tr("Unsupported text transformation."));
        result.insert(QStringLiteral("errorCode"), QStringLiteral("unsupported_operation"));
        return result;
    }
    const QVariantMap refusal = transformGateRefusal(text);
    if (!refusal.isEmpty())
        return refusal;
    return success(transformedText(text, operation));
}

// Informs without refusing, so a caller can disable actions in advance. The size is measured once
// and each limit is inclusive: with the default limits, 3000 bytes may be transformed and analysed
// but not sent to an external search, which ends at 2048.
QVariantMap SecurityTools::securitySelectedTextLimitStatus(const QString &text) const
{
    const qint64 size = SecurityLimits::utf8Size(text);
    return {{QStringLiteral("inputBytes"), size},
            {QStringLiteral("transformHashAllowed"), size <= m_policy.transformHashBytes},
            {QStringLiteral("analyzeAllowed"), size <= m_policy.analyzeBytes},
            {QStringLiteral("externalSearchAllowed"), size <= m_policy.externalSearchBytes},
            {QStringLiteral("transformHashLimitBytes"), m_policy.transformHashBytes},
            {QStringLiteral("analyzeLimitBytes"), m_policy.analyzeBytes},
            {QStringLiteral("externalSearchLimitBytes"), m_policy.externalSearchBytes}};
}

QVariantMap SecurityTools::securityDecodeEncodeTransform(const QString &text, int operation) const
{
    const QVariantMap refusal = transformGateRefusal(text);
    if (!refusal.isEmpty())
        return refusal;
    return decodedOrEncoded(text, operation);
}

// Hashes the UTF-8 bytes of the text and returns lower-case hexadecimal, 32 digits for MD5. An
// empty text is hashed like any other. The size is checked before the algorithm, so a text that is
// too long is reported first.
QVariantMap SecurityTools::securityHashTransform(const QString &text, int operation) const
{
    const QVariantMap refusal = transformGateRefusal(text);
    if (!refusal.isEmpty())
        return refusal;
    const std::optional<QCryptographicHash::Algorithm> algorithm = hashAlgorithm(operation);
    if (!algorithm)
        return failure(tr("Unsupported hash algorithm."));
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), *algorithm);
    return success(QString::fromLatin1(digest.toHex()));
}

QVariantMap SecurityTools::securityTimeTransform(const QString &text, int operation,
                                                 const QString &localeName,
                                                 int dateOrderOverride) const
{
    // A refusal here has the keys of limitError and not the full set of a time answer, so "valid"
    // has to be read before the others.
    const QVariantMap refusal = transformGateRefusal(text);
    if (!refusal.isEmpty())
        return refusal;
    return SecurityTimeParser::transform(text, operation, localeName, dateOrderOverride);
}

QString SecurityTools::securityCurrentTime(int format) const
{
    return SecurityTimeParser::formatCurrentTime(QDateTime::currentDateTimeUtc(), format);
}

QVariantMap SecurityTools::securityAnalyzeTransform(const QString &text, int operation) const
{
    // The text is not measured here; the policy goes along with the call.
    return SecurityAnalyzer::transform(text, operation, m_policy);
}

// Takes the first folder that exists, beginning with the configured one, and proposes a file name
// in it. The result is an empty URL when none of the four exists.
QUrl SecurityTools::securityIndicatorsExportDefaultUrl() const
{
    const QStringList candidates = {
        m_downloadPath, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation)};
    for (const QString &folder : candidates) {
        // Absolute, so that the save, which takes absolute paths only, accepts it.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QUrl::fromLocalFile(
                QDir(folder).absoluteFilePath(QStringLiteral("indicators.csv")));
    }
    return {};
}

// Analyses the text again instead of taking ready-made CSV, so the file always matches the text
// and the current limits. A failed analysis is reported before the destination is looked at.
QVariantMap SecurityTools::securitySaveIndicatorsCsv(const QString &text,
                                                     const QUrl &destination) const
{
    const QVariantMap analysis = SecurityAnalyzer::transform(text, ExtractIndicators, m_policy);
    if (!analysis.value(QStringLiteral("valid")).toBool())
        return failure(analysis.value(QStringLiteral("error")).toString());
    // Saving needs a file path, which only a local URL can give.
    if (!destination.isValid() || !destination.isLocalFile())
        return failure(tr("Choose a local CSV file."));
    QVariantMap saved = SecurityIndicatorsExport::saveUtf8Csv(
        analysis.value(QStringLiteral("csv")).toString(), destination.toLocalFile());
    // The count is added only to a successful save, so its presence means that so many indicators
    // were written.
    if (saved.value(QStringLiteral("valid")).toBool())
        saved.insert(QStringLiteral("count"), analysis.value(QStringLiteral("count")));
    return saved;
}

QVariantMap SecurityTools::securityInvestigationPreview(const QString &text, int operation) const
{
    return SecurityInvestigator::preview(text, operation, m_policy);
}

// An empty map means the text may pass, which is why callers test isEmpty() and not "valid". The
// limit counts UTF-8 bytes and is inclusive: under the default of 4194304, a text of 2097153 "é"
// is refused, as each takes two bytes and the total is 4194306.
QVariantMap SecurityTools::transformGateRefusal(const QString &text) const
{
    const qint64 size = SecurityLimits::utf8Size(text);
    if (size <= m_policy.transformHashBytes)
        return {};
    return SecurityLimits::limitError(tr("Selected text is too large"), size,
                                      m_policy.transformHashBytes);
}
