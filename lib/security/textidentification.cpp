/*
 * Works out which kinds of data a text could be and decodes JSON Web Tokens into a readable
 * report. For identification, the trimmed and refanged text goes through a series of recognisers,
 * the kinds that fit become scored candidates, and the sorted list is turned into a result map
 * whose first entry is the primary type. Decoding splits the token, checks the encoding and JSON
 * of its parts, and formats them. Both paths share one token reader, and both report trouble
 * through an error message in the returned map. Nothing is kept between calls.
 */
#include "security/textidentification.h"

#include "security/securityanalyzer.h"
#include "security/securityrecognisers.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>

namespace SecurityAnalyzer {
namespace {

// Must stay equal to the context written out in the QT_TRANSLATE_NOOP marks: lookups use this
// value, and a differing one would find no translation and show the source text.
const char *const Context = "SecurityAnalyzer";

// QT_TRANSLATE_NOOP only marks a literal, so the lookup happens here, at call time. That is how
// labels in a constexpr table can still appear in the language installed when the text is
// analysed.
QString translated(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// Sets the message only; the other keys stay as baseResult() made them.
QVariantMap failure(const QString &message)
{
    QVariantMap result = baseResult();
    result.insert(QStringLiteral("error"), message);
    return result;
}

// --- Kinds and their ranking -------------------------------------------------

enum Kind { Jwt, Json, Url, Ipv4, Ipv6, Email, HashDigest, Domain, Hex, Base64, Plain };

struct KindRow
{
    // Untranslated source text, to be passed through translated() before it is shown.
    const char *label;
    // Serves twice: it ranks the candidates and, through confidenceWord(), picks the word shown
    // beside them. Changing a score can therefore change both.
    int score;
};

// Indexed by Kind, which is also the kind's order among equal scores.
constexpr std::array<KindRow, Plain + 1> Kinds{{
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "JWT"), 100},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "JSON"), 95},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "URL"), 90},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "IPv4 address"), 88},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "IPv6 address"), 88},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "Email address"), 86},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "Hash"), 70},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "Domain"), 60},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "Hexadecimal data"), 30},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "Base64 data"), 20},
    {QT_TRANSLATE_NOOP("SecurityAnalyzer", "Plain text"), 0},
}};

// One kind that fits the text. The label is already translated and may carry an algorithm name, so
// ties are broken by the kind's number in order, not by the label.
struct TypeCandidate
{
    QString label;
    int score;
    int order;
};

TypeCandidate candidate(Kind kind)
{
    return {translated(Kinds[kind].label), Kinds[kind].score, kind};
}

// Keeps the score and order of the plain hash kind; only the label grows, to the form "Hash
// (name)".
TypeCandidate hashCandidate(const QString &algorithm)
{
    TypeCandidate hash = candidate(HashDigest);
    hash.label += QStringLiteral(" (") + algorithm + u')';
    return hash;
}

// A strict ordering, as std::sort requires: two equal candidates are never before each other. In
// the present table only the two address kinds share a score, 88, and one text yields at most one
// of them.
bool ranksBefore(const TypeCandidate &left, const TypeCandidate &right)
{
    if (left.score != right.score)
        return left.score > right.score;
    return left.order < right.order;
}

// The lower bounds are inclusive. With the present table an e-mail address (86) is High, a hash
// (70) and a domain (60) are Medium, and hexadecimal data (30) is Low.
QString confidenceWord(int score)
{
    if (score >= 85)
        return translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "High"));
    if (score >= 60)
        return translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Medium"));
    return translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Low"));
}

// --- JSON Web Token ----------------------------------------------------------

struct JwtParts
{
    // The header and payload are held parsed, while the signature keeps its Base64URL text. The
    // parts are complete only after readJwt() has returned an empty message; a refusal can leave
    // them partly filled.
    QJsonDocument header;
    QJsonDocument payload;
    QString signature;
};

QString segmentCountError()
{
    return translated(QT_TRANSLATE_NOOP("SecurityAnalyzer",
                                        "A JWT must contain exactly three non-empty segments."));
}

// Splits at "." keeping empty parts; empty unless there are three non-empty ones.
QStringList jwtSegments(const QString &token)
{
    // Counting first spares a long run of dots its split.
    if (token.count(u'.') != 2)
        return {};
    // Two dots give exactly three parts, so only emptiness is left to check: "a..c" splits into
    // "a", "" and "c" and is refused.
    const QStringList segments = token.split(u'.');
    const bool anyEmpty = std::any_of(segments.cbegin(), segments.cend(),
                                      [](const QString &segment) { return segment.isEmpty(); });
    return anyEmpty ? QStringList() : segments;
}

// The first message that applies to the token, or an empty one when it reads.
QString readJwt(const QString &token, JwtParts &parts)
{
    const QStringList segments = jwtSegments(token);
    if (segments.isEmpty())
        return segmentCountError();
    static const char *const notBase64Url[] = {
        QT_TRANSLATE_NOOP("SecurityAnalyzer", "The JWT header is not valid Base64URL data."),
        QT_TRANSLATE_NOOP("SecurityAnalyzer", "The JWT payload is not valid Base64URL data."),
        QT_TRANSLATE_NOOP("SecurityAnalyzer", "The JWT signature is not valid Base64URL data."),
    };
    QByteArray decoded[3];
    // The index pairs each segment with its message, so the first bad segment decides which one is
    // returned. The signature's bytes are decoded only to check the encoding and are not used
    // afterwards.
    for (int index = 0; index < 3; ++index) {
        if (!decodeStrictBase64Url(segments.at(index), &decoded[index]))
            return translated(notBase64Url[index]);
    }
    // Both are parsed before either is judged, as the messages' order is fixed.
    QJsonParseError headerError;
    QJsonParseError payloadError;
    parts.header = QJsonDocument::fromJson(decoded[0], &headerError);
    parts.payload = QJsonDocument::fromJson(decoded[1], &payloadError);
    // The object test is needed besides the parse error, because an array such as [1] parses
    // without error.
    if (headerError.error != QJsonParseError::NoError || !parts.header.isObject())
        return translated(
            QT_TRANSLATE_NOOP("SecurityAnalyzer", "The JWT header is not a valid JSON object."));
    if (payloadError.error != QJsonParseError::NoError || !parts.payload.isObject())
        return translated(
            QT_TRANSLATE_NOOP("SecurityAnalyzer", "The JWT payload is not a valid JSON object."));
    parts.signature = segments.at(2);
    return {};
}

// Indented output ends with a line break; trimming it keeps the blank lines of the report under
// the control of its format string.
QString indentedJson(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed();
}

QVariantMap jwtResult(const JwtParts &parts)
{
    const QString header = indentedJson(parts.header);
    const QString payload = indentedJson(parts.payload);
    const QString warning =
        translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Signature not verified."));
    // One substitution step: "%1" inside a claim stays as written.
    const QString report =
        QStringLiteral("%1\n%2\n\n%3\n%4\n\n%5\n%6\n\n%7")
            .arg(translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Header:")), header,
                 translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Payload:")), payload,
                 translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Signature:")),
                 parts.signature, warning);
    QVariantMap result = baseResult();
    result.insert(QStringLiteral("valid"), true);
    result.insert(QStringLiteral("result"), report);
    result.insert(QStringLiteral("header"), header);
    result.insert(QStringLiteral("payload"), payload);
    result.insert(QStringLiteral("signature"), parts.signature);
    result.insert(QStringLiteral("warning"), warning);
    return result;
}

// --- Whole-text recognisers --------------------------------------------------

bool isAsciiLetter(QChar character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z');
}

// Compares ASCII ranges because QChar's own letter and digit tests would also accept characters
// such as "é".
bool isAsciiLetterOrDigit(QChar character)
{
    return isAsciiLetter(character) || (character >= u'0' && character <= u'9');
}

bool isHexDigit(QChar character)
{
    return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f')
        || (character >= u'A' && character <= u'F');
}

// 1 to 63 letters, digits and hyphens, a letter or digit at both ends.
bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63)
        return false;
    // front() and back() need a non-empty label, which the length test above guarantees.
    if (!isAsciiLetterOrDigit(label.front()) || !isAsciiLetterOrDigit(label.back()))
        return false;
    return std::all_of(label.begin(), label.end(), isLabelCharacter);
}

// The domain body of the e-mail pattern, walked label by label rather than
// matched: a backtracking match keeps a frame per label and, some tens of
// thousands of labels on, stops on its stack limit, which reads as no match.
bool isDomainBody(QStringView text)
{
    const qsizetype lastDot = text.lastIndexOf(u'.');
    if (lastDot < 0)
        return false;
    const QStringView lastLabel = text.mid(lastDot + 1);
    if (!isLabel(lastLabel) || !isAsciiLetter(lastLabel.front()))
        return false;
    // tokenize() keeps empty parts, so "a..com" yields an empty label here and fails.
    for (const QStringView label : text.left(lastDot).tokenize(u'.')) {
        if (!isLabel(label))
            return false;
    }
    return true;
}

// The whole text as local-part characters, "@" and a domain body.
bool isEmailAddress(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');
    // Covers both a missing "@" (-1) and an empty local part (0).
    if (at < 1)
        return false;
    const QStringView local = text.left(at);
    return std::all_of(local.begin(), local.end(), isLocalPartCharacter)
        && isDomainBody(text.mid(at + 1));
}

// Two digits make a byte, so an odd count such as "abc" is refused.
bool isHexText(QStringView text)
{
    return text.size() >= 2 && text.size() % 2 == 0
        && std::all_of(text.begin(), text.end(), isHexDigit);
}

// The top level has to be an object or an array; a bare number such as 42 does not count as JSON.
bool isJsonDocument(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && !document.isNull();
}

bool isJwt(const QString &text)
{
    JwtParts parts;
    return readJwt(text.trimmed(), parts).isEmpty();
}

void addAddressKind(const QString &prepared, QList<TypeCandidate> &found)
{
    QHostAddress address;
    if (address.setAddress(prepared))
        found << candidate(address.protocol() == QAbstractSocket::IPv4Protocol ? Ipv4 : Ipv6);
}

// A digest is also hexadecimal data, so a text whose length matches an algorithm gets two
// candidates, scored 70 and 30.
void addHexKinds(const QString &prepared, QList<TypeCandidate> &found)
{
    if (!isHexText(prepared))
        return;
    const QString algorithm = hashAlgorithmName(prepared.size());
    if (!algorithm.isEmpty())
        found << hashCandidate(algorithm);
    found << candidate(Hex);
}

// The tests do not exclude one another, so one text can collect several kinds. The order of the
// tests does not affect the outcome, since the caller sorts the list.
QList<TypeCandidate> candidatesOf(const QString &prepared)
{
    QList<TypeCandidate> found;
    if (isJwt(prepared))
        found << candidate(Jwt);
    if (isJsonDocument(prepared))
        found << candidate(Json);
    if (extractWebUrl(prepared))
        found << candidate(Url);
    addAddressKind(prepared, found);
    if (isEmailAddress(refangText(prepared.trimmed())))
        found << candidate(Email);
    addHexKinds(prepared, found);
    if (isDomainName(prepared))
        found << candidate(Domain);
    if (decodeStrictBase64(prepared))
        found << candidate(Base64);
    // The fallback keeps the list from being empty, which identificationResult() relies on.
    if (found.isEmpty())
        found << candidate(Plain);
    return found;
}

QVariantMap matchEntry(const TypeCandidate &match, const QString &confidence, bool primary)
{
    return {{QStringLiteral("type"), match.label},
            {QStringLiteral("score"), match.score},
            {QStringLiteral("confidence"), confidence},
            {QStringLiteral("primary"), primary}};
}

// Expects a sorted, non-empty list, as it takes the first entry as primary. A domain (60) followed
// by Base64 data (20) gives "Primary: Domain (Medium)", a blank line, "Also plausible:" and "-
// Base64 data (Low)".
QVariantMap identificationResult(const QList<TypeCandidate> &ranked)
{
    QStringList types;
    QVariantList matches;
    QStringList lines;
    for (qsizetype index = 0; index < ranked.size(); ++index) {
        const TypeCandidate &current = ranked.at(index);
        const QString confidence = confidenceWord(current.score);
        types << current.label;
        matches << matchEntry(current, confidence, index == 0);
        if (index == 0) {
            lines << translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Primary: %1 (%2)"))
                         .arg(current.label, confidence);
            continue;
        }
        // The heading is written once, before the second candidate, so a text with a single kind
        // gets only the primary line.
        if (index == 1)
            lines << QString()
                  << translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Also plausible:"));
        lines << QStringLiteral("- %1 (%2)").arg(current.label, confidence);
    }
    QVariantMap result = baseResult();
    result.insert(QStringLiteral("valid"), true);
    result.insert(QStringLiteral("result"), lines.join(u'\n'));
    result.insert(QStringLiteral("types"), types);
    result.insert(QStringLiteral("matches"), matches);
    result.insert(QStringLiteral("primaryType"), types.constFirst());
    result.insert(QStringLiteral("primaryConfidence"), confidenceWord(ranked.constFirst().score));
    return result;
}

} // namespace

QVariantMap identifyText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return failure(translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Enter text to analyze.")));
    QList<TypeCandidate> candidates = candidatesOf(refangText(trimmed));
    std::sort(candidates.begin(), candidates.end(), ranksBefore);
    return identificationResult(candidates);
}

// Only trims the token; unlike identifyText() it does not pass the text through refangText()
// first.
QVariantMap decodeJwt(const QString &text)
{
    const QString token = text.trimmed();
    if (token.isEmpty())
        return failure(translated(QT_TRANSLATE_NOOP("SecurityAnalyzer", "Enter a JWT to decode.")));
    JwtParts parts;
    const QString error = readJwt(token, parts);
    if (!error.isEmpty())
        return failure(error);
    return jwtResult(parts);
}

} // namespace SecurityAnalyzer
