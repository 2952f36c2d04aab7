/*
 * Turns selected text into a Unix timestamp or a readable date with time, and packs the outcome
 * into one flat map. transform() picks the locale, refuses bad operations and empty text, then
 * sends operations 0 to 3 to transformUnix and 4 to 7 to transformDateTime. Both start from
 * baseResult, so a refusal and a success carry the same keys, and both fill in the success keys
 * only after the value has been read and converted. Where a text has two readings, the answer
 * still holds a result but also lists the candidates and marks itself ambiguous. formatCurrentTime
 * stands apart and shares only the formatting helpers.
 */
#include "security/securitytimeparser.h"

#include "security/datetimerecognition.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace SecurityTimeParser {
namespace {

// The unit a bare number is read in; the operation chooses it, never the size of the number.
enum class Unit { Seconds, Milliseconds };

// The widest seconds value whose milliseconds still fit in 64 bits.
const qint64 MaxEpochSeconds = 9223372036854775LL;

const QString Valid = QStringLiteral("valid");
const QString Result = QStringLiteral("result");
const QString Error = QStringLiteral("error");
const QString ErrorCode = QStringLiteral("errorCode");
const QString Candidates = QStringLiteral("candidates");
const QString Alternatives = QStringLiteral("alternatives");
const QString EpochSeconds = QStringLiteral("epochSeconds");
const QString EpochMilliseconds = QStringLiteral("epochMilliseconds");
const QString Interpretation = QStringLiteral("interpretation");
const QString Label = QStringLiteral("label");

// Written by hand: Qt 6.4 has no "ttt". Seconds of an offset are not shown.
QString offsetText(const QDateTime &dateTime)
{
    const int offset = dateTime.offsetFromUtc();
    // The sign is split off first, because division and remainder of a negative offset would put a
    // minus in both parts. An offset of -12600 seconds gives 12600 / 3600 = 3 and 12600 % 3600 /
    // 60 = 30, shown as "-03:30".
    const int magnitude = qAbs(offset);
    return QStringLiteral("%1%2:%3")
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(magnitude / 3600, 2, 10, QChar(u'0'))
        .arg(magnitude % 3600 / 60, 2, 10, QChar(u'0'));
}

// The date-time in the pattern followed by its offset, or empty when invalid.
QString withOffset(const QDateTime &dateTime, const QString &pattern, const QString &separator)
{
    // Tested before formatting, so an invalid date-time gives an empty string and not a lone
    // separator and offset. Callers use that emptiness as their failure signal.
    if (!dateTime.isValid())
        return {};
    return dateTime.toString(pattern) + separator + offsetText(dateTime);
}

// Tells UTC from other zones by the time spec and not by the offset: a local time on a machine
// running at offset zero is shown with "+00:00", not with "UTC".
QString displayDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    if (dateTime.timeSpec() == Qt::UTC)
        return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"));
    return withOffset(dateTime, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral(" "));
}

// Names the zone by the best description at hand: "UTC", then the zone's identifier, then its
// numeric offset, and last a translated "Local time" when the date-time is invalid and has no
// offset to show.
QString zoneLabel(const QDateTime &dateTime)
{
    if (dateTime.timeSpec() == Qt::UTC)
        return QStringLiteral("UTC");
    const QString identifier = QString::fromUtf8(dateTime.timeZone().id());
    if (!identifier.isEmpty())
        return identifier;
    const QString offset = dateTime.isValid() ? offsetText(dateTime) : QString();
    return offset.isEmpty() ? QCoreApplication::translate("Controller", "Local time") : offset;
}

// The starting map of both conversions, filled with the values of a refusal. Keys that a path does
// not set keep these defaults, so a reader can look up any key without testing for it first. The
// -1 of "suggestedOperation" is no valid operation and means that none is suggested.
QVariantMap baseResult(const QLocale &locale)
{
    return {{Valid, false},
            {Result, QString()},
            {Error, QString()},
            {QStringLiteral("inputKind"), QString()},
            {Interpretation, QString()},
            {QStringLiteral("detectedFormat"), QString()},
            {QStringLiteral("locale"), locale.bcp47Name()},
            {QStringLiteral("localeRelevant"), false},
            {QStringLiteral("timeZone"), QString()},
            {QStringLiteral("zoneSource"), QString()},
            {QStringLiteral("dateOrder"), QString()},
            {QStringLiteral("dateOrderAmbiguous"), false},
            {QStringLiteral("unixUnitAmbiguous"), false},
            {QStringLiteral("timeTransitionAmbiguous"), false},
            {QStringLiteral("ambiguous"), false},
            {QStringLiteral("ambiguityKinds"), QStringList()},
            {Candidates, QVariantList()},
            {Alternatives, QString()},
            {ErrorCode, QString()},
            {QStringLiteral("recommended"), false},
            {QStringLiteral("suggestedOperation"), -1}};
}

// Works on its own copy of the answer and leaves the other keys as they were. "valid" is not
// touched, so the answer must not have been marked valid before. The code stays empty for refusals
// that are told apart by their message alone.
QVariantMap failure(QVariantMap answer, const QString &error, const QString &code = {})
{
    answer[Error] = error;
    answer[ErrorCode] = code;
    return answer;
}

// QLocale answers a name it doesn't know with the C locale. That result is taken only when "C" was
// really asked for, in either case; otherwise the system locale steps in, so a misspelt name
// doesn't silently switch the date rules to those of C.
QLocale selectedLocale(const QString &localeName)
{
    const QString name = localeName.trimmed().replace(u'-', u'_');
    if (name.isEmpty())
        return QLocale::system();
    const QLocale made(name);
    if (made.language() == QLocale::C && name.compare(u"C", Qt::CaseInsensitive) != 0)
        return QLocale::system();
    return made;
}

// The UTC date-time of the value in the unit; invalid outside its range.
QDateTime fromEpoch(qint64 value, Unit unit)
{
    // The range is tested before the call, since the date-time counts in milliseconds and the
    // value times 1000 has to fit in 64 bits. 9223372036854775 passes and 9223372036854776 gives
    // an invalid date-time.
    if (unit == Unit::Seconds)
        return value >= -MaxEpochSeconds && value <= MaxEpochSeconds
                   ? QDateTime::fromSecsSinceEpoch(value, Qt::UTC)
                   : QDateTime();
    // Qt leaves the lowest 64-bit value undefined as a millisecond count, so it is kept away from
    // the call. All other values go through.
    return value != std::numeric_limits<qint64>::min()
               ? QDateTime::fromMSecsSinceEpoch(value, Qt::UTC)
               : QDateTime();
}

// The fixed identifier of the unit for programs to compare; unitLabel gives the translated text
// for people.
QString unitKind(Unit unit)
{
    return unit == Unit::Seconds ? QStringLiteral("unixSeconds")
                                 : QStringLiteral("unixMilliseconds");
}

QString unitLabel(Unit unit)
{
    return unit == Unit::Seconds ? QCoreApplication::translate("Controller", "Unix seconds")
                                 : QCoreApplication::translate("Controller", "Unix milliseconds");
}

// Whole seconds rounded down, as Unix time counts them: an instant just before
// the epoch is -1, where QDateTime::toSecsSinceEpoch would give 0.
qint64 epochSeconds(const QDateTime &dateTime)
{
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch();
    // Integer division drops the fraction towards zero, which is upwards for negative values. For
    // -1500 ms it gives -1, and as -1000 is greater than -1500 the next line corrects it to -2;
    // for -2000 ms nothing is lost and -2 stands.
    const qint64 seconds = milliseconds / 1000;
    return seconds * 1000 > milliseconds ? seconds - 1 : seconds;
}

// The part that Unix and daylight-saving candidates have in common. The counts are stored as text,
// because a reader that turns them into a double would keep them exact only up to 2 to the power
// of 53.
QVariantMap epochKeys(const QDateTime &dateTime)
{
    return {{EpochSeconds, QString::number(epochSeconds(dateTime))},
            {EpochMilliseconds, QString::number(dateTime.toMSecsSinceEpoch())},
            {Interpretation, displayDateTime(dateTime)}};
}

// Expects a valid UTC date-time. The operation stored here is the one that would settle on this
// reading, so a caller can run it again without working out the number itself.
QVariantMap unixCandidate(const QDateTime &utc, Unit unit, int operation)
{
    QVariantMap candidate = epochKeys(utc);
    candidate[QStringLiteral("kind")] = QStringLiteral("unix-unit");
    candidate[QStringLiteral("inputKind")] = unitKind(unit);
    candidate[Label] = unitLabel(unit);
    candidate[QStringLiteral("operation")] = operation;
    return candidate;
}

// The two Unix readings as candidates and their alternatives line.
void setUnitCandidates(QVariantMap &answer, const QDateTime &seconds, const QDateTime &millis)
{
    // Both candidates are described in UTC and point to the operations with local output, 0 and 2,
    // whichever operation was asked for.
    const QVariantMap first = unixCandidate(seconds, Unit::Seconds, 0);
    const QVariantMap second = unixCandidate(millis, Unit::Milliseconds, 2);
    answer[Candidates] = QVariantList{first, second};
    // The four texts are given to a single arg() call, so a percent sign inside a translated label
    // is not taken for another placeholder.
    answer[Alternatives] = QStringLiteral("%1 = %2; %3 = %4")
                               .arg(first[Label].toString(), first[Interpretation].toString(),
                                    second[Label].toString(), second[Interpretation].toString());
}

// The keys of a Unix answer that succeeded, the instant in the output zone.
void setUnixAnswer(QVariantMap &answer, Unit unit, bool local, const QDateTime &instant,
                   bool ambiguous)
{
    // Expects the instant already converted to the output zone, since the result and the zone
    // label are both read from it. "interpretation" names the unit here, whereas in a candidate it
    // holds the date.
    const bool seconds = unit == Unit::Seconds;
    answer[Valid] = true;
    answer[Result] = displayDateTime(instant);
    answer[QStringLiteral("inputKind")] = unitKind(unit);
    answer[Interpretation] = unitLabel(unit);
    answer[QStringLiteral("detectedFormat")] = seconds ? QStringLiteral("Unix seconds")
                                                       : QStringLiteral("Unix milliseconds");
    answer[QStringLiteral("timeZone")] = zoneLabel(instant);
    answer[QStringLiteral("zoneSource")] = local ? QStringLiteral("output-local")
                                                 : QStringLiteral("output-utc");
    // Ambiguity drives four keys that have to agree: both flags, the list of kinds, and
    // "recommended", which is its opposite. An ambiguous answer also suggests no operation.
    answer[QStringLiteral("unixUnitAmbiguous")] = ambiguous;
    answer[QStringLiteral("ambiguous")] = ambiguous;
    answer[QStringLiteral("ambiguityKinds")] = ambiguous ? QStringList{QStringLiteral("unix-unit")}
                                                         : QStringList();
    answer[QStringLiteral("recommended")] = !ambiguous;
    answer[QStringLiteral("suggestedOperation")] = ambiguous ? -1 : (seconds ? 0 : 2);
}

// Reads the number in both units whichever was asked for, because only the comparison shows
// whether the text is ambiguous. With operation 1, "1700000000" gives 2023-11-14 22:13:20 UTC; as
// milliseconds it would be 1970-01-20 16:13:20 UTC, so the answer is valid, lists both readings
// and is flagged.
QVariantMap transformUnix(const QString &text, int operation, const QLocale &locale)
{
    // Expects text without surrounding white space, which transform() has removed. Without the
    // Unicode option "\d" takes ASCII digits only, so digits of other scripts are refused here.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d+$"));
    QVariantMap answer = baseResult(locale);
    // Checked once here rather than by PCRE2 on the whole text.
    if (!QStringView(text).isValidUtf16()
        || !wholeNumber
                .match(text, 0, QRegularExpression::NormalMatch,
                       QRegularExpression::DontCheckSubjectStringMatchOption)
                .hasMatch())
        return failure(answer, QCoreApplication::translate(
                                   "Controller", "Enter a signed whole-number Unix timestamp."));
    bool fits = false;
    // The pattern puts no bound on the number of digits, so the conversion has to report overflow:
    // 9223372036854775808 matches but is one more than 64 bits hold.
    const qint64 value = text.toLongLong(&fits);
    if (!fits)
        return failure(
            answer, QCoreApplication::translate("Controller",
                                                "Unix timestamp is outside the supported range."));
    const QDateTime seconds = fromEpoch(value, Unit::Seconds);
    const QDateTime millis = fromEpoch(value, Unit::Milliseconds);
    // The four operations are two choices in one number: 0 and 1 read seconds, 2 and 3
    // milliseconds; the even ones show local time and the odd ones UTC.
    const Unit unit = operation < 2 ? Unit::Seconds : Unit::Milliseconds;
    const bool local = operation == 0 || operation == 2;
    const QString outOfRange = QCoreApplication::translate(
        "Controller", "Unix timestamp is outside the supported date range.");
    const QDateTime picked = unit == Unit::Seconds ? seconds : millis;
    // Only the chosen unit decides on refusal. 9223372036854776 fails as seconds even though it is
    // a valid count of milliseconds, and the error code sets this case apart from text that is no
    // number at all.
    if (!picked.isValid())
        return failure(answer, outOfRange, QStringLiteral("unix-out-of-range"));
    const QDateTime instant = local ? picked.toLocalTime() : picked;
    // An instant close to the end of the range can be valid in UTC and lose its validity in local
    // time, so the converted value is tested again through its empty display text.
    if (displayDateTime(instant).isEmpty())
        return failure(answer, outOfRange);
    const bool ambiguous = seconds.isValid() && millis.isValid();
    if (ambiguous)
        setUnitCandidates(answer, seconds, millis);
    setUnixAnswer(answer, unit, local, instant, ambiguous);
    return answer;
}

// Describes one of the two instants that share a wall-clock time when clocks go back. If they go
// from 03:00 to 02:00, then 02:30 happens once at +02:00 and again at +01:00, and the two
// candidates lie 3600000 ms apart. There is no operation that selects one, so "choice" names the
// side.
QVariantMap foldCandidate(const QDateTime &instant, bool before)
{
    QVariantMap candidate = epochKeys(instant);
    candidate[QStringLiteral("kind")] = QStringLiteral("dst-fold");
    candidate[QStringLiteral("choice")] = before ? QStringLiteral("before-transition")
                                                 : QStringLiteral("after-transition");
    candidate[Label] =
        before ? QCoreApplication::translate("Controller", "Before daylight-saving transition")
               : QCoreApplication::translate("Controller", "After daylight-saving transition");
    return candidate;
}

// The converted value of a date/time operation and its output zone; an empty
// value when the conversion leaves no valid date-time.
std::pair<QString, QString> dateTimeValue(const QDateTime &instant, int operation)
{
    // Expects an operation from 4 to 7, as transform() ensures: 4 gives epoch seconds, 5
    // milliseconds, 6 UTC and everything else local time. A count since the epoch belongs to no
    // zone, so its output zone is empty.
    if (operation == 4)
        return {QString::number(epochSeconds(instant)), {}};
    if (operation == 5)
        return {QString::number(instant.toMSecsSinceEpoch()), {}};
    const QDateTime converted = operation == 6 ? instant.toUTC() : instant.toLocalTime();
    if (!converted.isValid())
        return {};
    return {displayDateTime(converted), zoneLabel(converted)};
}

// The fold's candidates and alternatives, and the ambiguity kinds of the outcome.
QStringList setDateAmbiguities(QVariantMap &answer, const ParsedDateTime &outcome)
{
    QStringList alternatives;
    QStringList kinds;
    // The parser's own text comes first and the line for a repeated hour after it, joined by "; "
    // when both are present.
    if (!outcome.alternatives.isEmpty())
        alternatives.append(outcome.alternatives);
    // An unclear order of day and month adds only its kind. The candidates are reserved for the
    // two instants of a repeated hour.
    if (outcome.dateOrderAmbiguous)
        kinds.append(QStringLiteral("date-order"));
    if (outcome.timeTransitionAmbiguous) {
        const QVariantMap before = foldCandidate(outcome.earlierCandidate, true);
        const QVariantMap after = foldCandidate(outcome.laterCandidate, false);
        answer[Candidates] = QVariantList{before, after};
        alternatives.append(QStringLiteral("%1 = %2 ms; %3 = %4 ms")
                                .arg(before[Label].toString(),
                                     before[EpochMilliseconds].toString(), after[Label].toString(),
                                     after[EpochMilliseconds].toString()));
        kinds.append(QStringLiteral("dst-fold"));
    }
    answer[Alternatives] = alternatives.join(QStringLiteral("; "));
    answer[QStringLiteral("ambiguityKinds")] = kinds;
    return kinds;
}

// Parses, converts, and only then describes the ambiguities, so a refusal at either of the first
// two steps leaves the candidates and alternatives empty.
QVariantMap transformDateTime(const QString &text, int operation, const QLocale &locale,
                              int dateOrderOverride)
{
    QVariantMap answer = baseResult(locale);
    const ParsedDateTime outcome = parseDateTime(text, locale, dateOrderOverride);
    // The parser's own message and code go out unchanged; the general sentence covers a refusal
    // that came without a message.
    if (!outcome.ok)
        return failure(answer,
                       outcome.errorMessage.isEmpty()
                           ? QCoreApplication::translate("Controller",
                                                         "Enter a supported date/time value.")
                           : outcome.errorMessage,
                       outcome.errorCode);
    const auto [result, outputZone] = dateTimeValue(outcome.dateTime, operation);
    if (result.isEmpty())
        return failure(answer,
                       QCoreApplication::translate("Controller",
                                                   "Date/time is outside the supported range."),
                       QStringLiteral("date-time-out-of-range"));
    const QStringList kinds = setDateAmbiguities(answer, outcome);
    answer[Valid] = true;
    answer[Result] = result;
    answer[QStringLiteral("inputKind")] = QStringLiteral("dateTime");
    // Shows the instant in the zone it was parsed with, as does "timeZone" below. The converted
    // value is in "result" and its zone in "outputTimeZone", so the user can check how the input
    // was understood.
    answer[Interpretation] = displayDateTime(outcome.dateTime);
    answer[QStringLiteral("detectedFormat")] = outcome.detectedFormat;
    // Replaces the locale set by baseResult with the one the parser reports.
    answer[QStringLiteral("locale")] = outcome.locale;
    answer[QStringLiteral("localeRelevant")] = outcome.localeRelevant;
    answer[QStringLiteral("zoneSource")] = outcome.zoneSource;
    answer[QStringLiteral("dateOrder")] = outcome.dateOrder;
    answer[QStringLiteral("dateOrderAmbiguous")] = outcome.dateOrderAmbiguous;
    answer[QStringLiteral("timeZone")] = zoneLabel(outcome.dateTime);
    answer[QStringLiteral("outputTimeZone")] = outputZone;
    answer[QStringLiteral("timeTransitionAmbiguous")] = outcome.timeTransitionAmbiguous;
    // Both flags come from the list of kinds, so a new kind of ambiguity added to
    // setDateAmbiguities is reflected here by itself.
    answer[QStringLiteral("ambiguous")] = !kinds.isEmpty();
    answer[QStringLiteral("recommended")] = kinds.isEmpty();
    // Suggested for ambiguous dates too, unlike in a Unix answer, which withholds it.
    answer[QStringLiteral("suggestedOperation")] = 4;
    return answer;
}

} // namespace

QVariantMap transform(const QString &text, int operation, const QString &localeName,
                      int dateOrderOverride)
{
    // Chosen before any check, because even a refusal reports its locale.
    const QLocale locale = selectedLocale(localeName);
    if (operation < 0 || operation > 7)
        return failure(baseResult(locale),
                       QCoreApplication::translate("Controller", "Unsupported time conversion."));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return failure(baseResult(locale),
                       QCoreApplication::translate("Controller",
                                                   "Enter a date/time or Unix timestamp."));
    // The date order matters only to the date parser; for a Unix number it is ignored.
    return operation < 4 ? transformUnix(trimmed, operation, locale)
                         : transformDateTime(trimmed, operation, locale, dateOrderOverride);
}

// Brings any input to UTC and derives local time from that, so the zone the caller's date-time was
// expressed in has no influence on the text.
QString formatCurrentTime(const QDateTime &dateTime, int format)
{
    if (!dateTime.isValid())
        return {};
    const QDateTime utc = dateTime.toUTC();
    const QDateTime local = utc.toLocalTime();
    switch (format) {
    case 0:
        return withOffset(local, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral(" "));
    case 1:
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"));
    case 2:
        // The quoted "Z" is copied literally and not computed, which is right only because the
        // value is in UTC.
        return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    case 3:
        return QString::number(epochSeconds(utc));
    case 4:
        return QString::number(utc.toMSecsSinceEpoch());
    case 5:
        // Formats 5 and 6 are 0 and 1 without the milliseconds.
        return withOffset(local, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral(" "));
    case 6:
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
    case 7:
        // The offset follows the time directly, as ISO 8601 writes it, hence the empty separator.
        return withOffset(local, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"), QString());
    default:
        return {};
    }
}

} // namespace SecurityTimeParser
