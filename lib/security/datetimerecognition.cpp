#include "security/datetimerecognition.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace SecurityTimeParser {
namespace {

const QString AssumedLocal = QStringLiteral("assumed-local");
const QString ExplicitUtc = QStringLiteral("explicit-utc");
const QString ExplicitOffset = QStringLiteral("explicit-offset");
const QString ExplicitZone = QStringLiteral("explicit-zone");

// The widest fixed offset a zone token or a display format may name.
const int MaxOffsetSeconds = 16 * 3600;

// The zone a wall time is read in. A fixed offset is kept apart from QTimeZone,
// which in Qt 6.4 refuses offsets beyond 14 hours.
struct WallZone
{
    QString source = AssumedLocal;
    QTimeZone zone;
    int offsetSeconds = 0;
};

struct ParsedTimePart
{
    bool ok = false;
    QTime time = QTime(0, 0);
    WallZone zone;
    QString errorCode;
    QString errorMessage;
};

// How a date was read: what resolveDateTime copies into the outcome.
struct Reading
{
    QString label;
    int order = 0;
    bool localeRelevant = false;
    bool dateOrderAmbiguous = false;
    QString alternatives;
};

// Every subject is the text that parseDateTime checked once for valid UTF-16,
// or a part of it: PCRE2's own check of the whole subject before each match
// would cost more than the matching on a large selection.
QRegularExpressionMatch matchValid(const QRegularExpression &pattern, const QString &subject)
{
    return pattern.match(subject, 0, QRegularExpression::NormalMatch,
                         QRegularExpression::DontCheckSubjectStringMatchOption);
}

WallZone systemZone()
{
    WallZone wall;
    wall.zone = QTimeZone::systemTimeZone();
    if (!wall.zone.isValid())
        wall.zone = QTimeZone::utc();
    return wall;
}

template <typename Outcome>
void setFractionalPrecision(Outcome &outcome)
{
    outcome.errorCode = QStringLiteral("fractional-precision");
    outcome.errorMessage = QCoreApplication::translate(
        "Controller", "Fractional seconds may contain at most three digits.");
}

ParsedDateTime matchedOnly()
{
    ParsedDateTime outcome;
    outcome.matched = true;
    return outcome;
}

// The signed offset of sign, hours and minutes; false beyond the widest offset.
bool readOffset(const QString &sign, const QString &hours, const QString &minutes, int *seconds)
{
    const int minute = minutes.toInt();
    const int total = hours.toInt() * 3600 + minute * 60;
    if (minute >= 60 || total > MaxOffsetSeconds)
        return false;
    *seconds = sign == u'-' ? -total : total;
    return true;
}

// The instants whose wall time in the zone is the date and time asked for,
// earliest first: none in a gap, two in a fold. The offsets tried are those in
// force within three days of the wall time, which covers any transition.
QList<QDateTime> exactInstants(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const QDateTime wallAsUtc(date, time, Qt::UTC);
    if (!wallAsUtc.isValid())
        return {};
    const qint64 wallMs = wallAsUtc.toMSecsSinceEpoch();
    const QDateTime from = wallAsUtc.addDays(-3);
    QList<int> offsets = {zone.offsetFromUtc(from), zone.offsetFromUtc(wallAsUtc)};
    for (const QTimeZone::OffsetData &transition : zone.transitions(from, wallAsUtc.addDays(3)))
        offsets.append(transition.offsetFromUtc);
    QList<QDateTime> found;
    for (int offset : std::as_const(offsets)) {
        const QDateTime candidate =
            QDateTime::fromMSecsSinceEpoch(wallMs - qint64(offset) * 1000, zone);
        if (candidate.isValid() && candidate.date() == date && candidate.time() == time
            && !found.contains(candidate))
            found.append(candidate);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void setGap(ParsedDateTime &outcome)
{
    outcome.errorCode = QStringLiteral("dst-gap");
    outcome.errorMessage = QCoreApplication::translate(
        "Controller",
        "The selected local time does not exist because of a daylight-saving transition.");
}

// The instant of the wall time; a fold sets both candidates, a gap the error.
bool resolveInZone(const QDate &date, const QTime &time, const WallZone &wall,
                   ParsedDateTime &outcome)
{
    if (wall.source == ExplicitUtc) {
        outcome.dateTime = QDateTime(date, time, Qt::UTC);
        return outcome.dateTime.isValid();
    }
    if (wall.source == ExplicitOffset) {
        outcome.dateTime = QDateTime(date, time, Qt::OffsetFromUTC, wall.offsetSeconds);
        return outcome.dateTime.isValid();
    }
    if (!wall.zone.isValid() || !QDateTime(date, time, Qt::UTC).isValid())
        return false;
    const QList<QDateTime> instants = exactInstants(date, time, wall.zone);
    if (instants.isEmpty()) {
        setGap(outcome);
        return false;
    }
    outcome.dateTime = instants.first();
    if (instants.size() > 1) {
        outcome.timeTransitionAmbiguous = true;
        outcome.earlierCandidate = instants.first();
        outcome.laterCandidate = instants.last();
    }
    return true;
}

ParsedDateTime resolveDateTime(const QDate &date, const QTime &time, const WallZone &wall,
                               const QLocale &locale, const Reading &reading)
{
    ParsedDateTime outcome = matchedOnly();
    if (!date.isValid() || !time.isValid() || !resolveInZone(date, time, wall, outcome))
        return outcome;
    outcome.ok = true;
    outcome.detectedFormat = reading.label;
    outcome.dateOrder = dateOrderName(reading.order);
    outcome.locale = locale.bcp47Name();
    outcome.zoneSource = wall.source;
    outcome.localeRelevant = reading.localeRelevant;
    outcome.dateOrderAmbiguous = reading.dateOrderAmbiguous;
    outcome.alternatives = reading.alternatives;
    return outcome;
}

QString normalizeMeridiem(const QString &text)
{
    return text.trimmed().toUpper().remove(u'.');
}

bool parseZoneToken(const QString &token, WallZone &wall)
{
    static const QRegularExpression offsetPattern(
        QStringLiteral("^(?:UTC|GMT)?([+-])(\\d{2}):?(\\d{2})$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression identifierPattern(
        QStringLiteral("^[A-Za-z_+-]+(?:/[A-Za-z0-9_+-]+)+$"));
    const QString trimmed = token.trimmed();
    const QString upper = trimmed.toUpper();
    if (upper == u"Z" || upper == u"UTC" || upper == u"GMT") {
        wall = {ExplicitUtc, QTimeZone::utc(), 0};
        return true;
    }
    if (const QRegularExpressionMatch m = matchValid(offsetPattern, trimmed); m.hasMatch()) {
        int seconds = 0;
        if (!readOffset(m.captured(1), m.captured(2), m.captured(3), &seconds))
            return false;
        wall = {ExplicitOffset, QTimeZone(), seconds};
        return true;
    }
    if (!matchValid(identifierPattern, trimmed).hasMatch())
        return false;
    const QTimeZone named(trimmed.toUtf8());
    if (!named.isValid())
        return false;
    wall = {ExplicitZone, named, 0};
    return true;
}

bool isPatternSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The tail after the time, as "\s*(.*?)\s*$" would capture it, in linear time:
// trimmed of the blanks "\s" means (ASCII only), and refused when a line feed,
// which "." does not match, remains inside.
bool readTail(QStringView rest, QString *tail)
{
    qsizetype begin = 0;
    qsizetype end = rest.size();
    while (begin < end && isPatternSpace(rest[begin]))
        ++begin;
    while (end > begin && isPatternSpace(rest[end - 1]))
        --end;
    const QStringView middle = rest.sliced(begin, end - begin);
    if (middle.contains(u'\n'))
        return false;
    *tail = middle.toString();
    return true;
}

// Meridiem and zone tokens after the time; false for a second zone or a refused one.
bool readTailTokens(const QString &tail, const QLocale &locale, int *meridiem, WallZone &wall)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString am = normalizeMeridiem(locale.amText());
    const QString pm = normalizeMeridiem(locale.pmText());
    bool zoneSeen = false;
    for (const QString &token : tail.trimmed().split(blanks, Qt::SkipEmptyParts)) {
        const QString normalized = normalizeMeridiem(token);
        if (*meridiem == 0 && (normalized == u"AM" || (!am.isEmpty() && normalized == am))) {
            *meridiem = 1;
        } else if (*meridiem == 0
                   && (normalized == u"PM" || (!pm.isEmpty() && normalized == pm))) {
            *meridiem = 2;
        } else {
            if (zoneSeen || !parseZoneToken(token, wall))
                return false;
            zoneSeen = true;
        }
    }
    return true;
}

// Hours after the meridiem (0 none, 1 AM, 2 PM); -1 when out of its range.
int meridiemHour(int hour, int meridiem)
{
    if (meridiem == 0)
        return hour;
    if (hour < 1 || hour > 12)
        return -1;
    return hour % 12 + (meridiem == 2 ? 12 : 0);
}

ParsedTimePart parseTimePart(const QString &remainder, const QLocale &locale)
{
    static const QRegularExpression head(
        QStringLiteral("^(?:T|\\s+)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"));
    ParsedTimePart part;
    part.zone = systemZone();
    if (remainder.trimmed().isEmpty()) {
        part.ok = true;
        return part;
    }
    const QRegularExpressionMatch m = matchValid(head, remainder);
    QString tail;
    if (!m.hasMatch() || !readTail(QStringView(remainder).sliced(m.capturedEnd()), &tail))
        return part;
    const QString fraction = m.captured(4);
    if (fraction.size() > 3) {
        setFractionalPrecision(part);
        return part;
    }
    int meridiem = 0;
    if (!readTailTokens(tail, locale, &meridiem, part.zone))
        return part;
    const int hour = meridiemHour(m.captured(1).toInt(), meridiem);
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.leftJustified(3, u'0').toInt();
    part.time = QTime(hour, m.captured(2).toInt(), m.captured(3).toInt(), milliseconds);
    part.ok = hour >= 0 && part.time.isValid();
    return part;
}

ParsedDateTime finishWithTimePart(const QDate &date, const QString &remainder,
                                  const QLocale &locale, const Reading &reading)
{
    if (!date.isValid())
        return matchedOnly();
    const ParsedTimePart part = parseTimePart(remainder, locale);
    if (part.ok)
        return resolveDateTime(date, part.time, part.zone, locale, reading);
    ParsedDateTime outcome = matchedOnly();
    outcome.errorCode = part.errorCode;
    outcome.errorMessage = part.errorMessage;
    return outcome;
}

// One display format read back: date, time in timeFormat, then the zone part.
ParsedDateTime readFixedFormat(const QRegularExpressionMatch &m, const QString &timeFormat,
                               const QLocale &locale)
{
    const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(m.captured(2), timeFormat);
    ParsedDateTime outcome;
    const bool utc = m.lastCapturedIndex() == 2;
    int offset = 0;
    if (!utc && !readOffset(m.captured(3), m.captured(4), m.captured(5), &offset))
        return outcome;
    outcome.dateTime = utc ? QDateTime(date, time, Qt::UTC)
                           : QDateTime(date, time, Qt::OffsetFromUTC, offset);
    if (!date.isValid() || !time.isValid() || !outcome.dateTime.isValid())
        return {};
    outcome.matched = outcome.ok = true;
    outcome.detectedFormat = utc ? QStringLiteral("XAPT UTC Date/Time")
                                 : QStringLiteral("XAPT Local Date/Time");
    outcome.zoneSource = utc ? ExplicitUtc : ExplicitOffset;
    outcome.dateOrder = dateOrderName(0);
    outcome.locale = locale.bcp47Name();
    return outcome;
}

// The offset ("+01:00") is read here rather than by Qt 6.4's "t", which also
// takes zone abbreviations.
ParsedDateTime parseFixedFormats(const QString &text, const QLocale &locale)
{
    static const QRegularExpression withOffset(
        QStringLiteral("^(\\S+) (\\S+) ([+-])(\\d{2}):(\\d{2})$"));
    static const QRegularExpression withUtc(QStringLiteral("^(\\S+) (\\S+) UTC$"));
    const QString withMs = QStringLiteral("HH:mm:ss.zzz");
    const QString withoutMs = QStringLiteral("HH:mm:ss");
    const QRegularExpressionMatch offsetMatch = matchValid(withOffset, text);
    const QRegularExpressionMatch utcMatch = matchValid(withUtc, text);
    for (const auto &[m, format] : {std::pair{&offsetMatch, withMs},
                                    {&offsetMatch, withoutMs},
                                    {&utcMatch, withMs},
                                    {&utcMatch, withoutMs}}) {
        if (!m->hasMatch())
            continue;
        const ParsedDateTime outcome = readFixedFormat(*m, format, locale);
        if (outcome.ok)
            return outcome;
    }
    return {};
}

ParsedDateTime parseIso8601(const QString &text, const QLocale &locale)
{
    static const QRegularExpression start(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T"));
    static const QRegularExpression fraction(QStringLiteral("T\\d{2}:\\d{2}:\\d{2}[.,](\\d+)"));
    static const QRegularExpression offset(QStringLiteral("[+-]\\d{2}:?\\d{2}$"));
    if (!matchValid(start, text).hasMatch() || text.contains(QStringLiteral("T24:")))
        return {};
    if (matchValid(fraction, text).captured(1).size() > 3) {
        ParsedDateTime outcome = matchedOnly();
        setFractionalPrecision(outcome);
        return outcome;
    }
    const bool utc = text.endsWith(u'Z', Qt::CaseInsensitive);
    const bool explicitZone = utc || matchValid(offset, text).hasMatch();
    const QString working = explicitZone ? text : text + u'Z';
    QDateTime read = QDateTime::fromString(working, Qt::ISODateWithMs);
    if (!read.isValid())
        read = QDateTime::fromString(working, Qt::ISODate);
    if (!read.isValid())
        return {};
    if (!explicitZone)
        return resolveDateTime(read.date(), read.time(), systemZone(), locale,
                               {QStringLiteral("ISO 8601"), 0, false, false, {}});
    ParsedDateTime outcome = matchedOnly();
    outcome.ok = true;
    outcome.dateTime = read;
    outcome.detectedFormat = QStringLiteral("ISO 8601");
    outcome.dateOrder = dateOrderName(0);
    outcome.locale = locale.bcp47Name();
    outcome.zoneSource = utc ? ExplicitUtc : ExplicitOffset;
    return outcome;
}

ParsedDateTime parseCompactDate(const QString &text, const QLocale &locale)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(.*)$"));
    const QRegularExpressionMatch m = matchValid(pattern, text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return finishWithTimePart(date, m.captured(4), locale,
                              {QStringLiteral("YYYYMMDD"), 0, false, false, {}});
}

int localeDateOrder(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = format.indexOf(u'M');
    const qsizetype day = format.indexOf(u'd');
    const qsizetype year = format.indexOf(u'y');
    const bool yearLeads = year >= 0 && year < month && year < day;
    return month >= 0 && day >= 0 && month < day && !yearLeads ? 2 : 1;
}

// A day and month of either order with the year last.
ParsedDateTime readDayMonthYear(int first, int second, int year, const QString &remainder,
                                const QLocale &locale, int dateOrderOverride)
{
    const QDate dayFirst(year, second, first);
    const QDate monthFirst(year, first, second);
    Reading reading;
    reading.localeRelevant = true;
    reading.dateOrderAmbiguous = dayFirst.isValid() && monthFirst.isValid()
                                 && dayFirst != monthFirst;
    reading.order = dateOrderOverride == 1 || dateOrderOverride == 2 ? dateOrderOverride
                                                                     : localeDateOrder(locale);
    QDate chosen = reading.order == 1 ? dayFirst : monthFirst;
    if (!chosen.isValid() && dateOrderOverride == 0) {
        reading.order = 3 - reading.order;
        chosen = reading.order == 1 ? dayFirst : monthFirst;
    }
    if (!chosen.isValid())
        return matchedOnly();
    if (reading.dateOrderAmbiguous)
        reading.alternatives =
            QStringLiteral("DD/MM = %1; MM/DD = %2")
                .arg(dayFirst.toString(u"yyyy-MM-dd"), monthFirst.toString(u"yyyy-MM-dd"));
    reading.label = dateOrderName(reading.order);
    return finishWithTimePart(chosen, remainder, locale, reading);
}

ParsedDateTime parseNumericDate(const QString &text, const QLocale &locale, int dateOrderOverride)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4})(.*)$"));
    const QRegularExpressionMatch m = matchValid(pattern, text);
    if (!m.hasMatch())
        return {};
    const QString a = m.captured(1);
    const int b = m.captured(3).toInt();
    const QString c = m.captured(4);
    if (a.size() == 4) {
        const QString label = QStringLiteral("YYYY%1MM%1DD").arg(m.captured(2));
        return finishWithTimePart(QDate(a.toInt(), b, c.toInt()), m.captured(5), locale,
                                  {label, 0, false, false, {}});
    }
    if (a.size() == 3 || c.size() != 4)
        return matchedOnly();
    return readDayMonthYear(a.toInt(), b, c.toInt(), m.captured(5), locale, dateOrderOverride);
}

// The date and time as written in one of the locale's formats, or an invalid pair.
std::pair<QDate, QTime> readLocaleFormat(const QString &text, const QLocale &locale,
                                         QLocale::FormatType type)
{
    // Read as UTC so that no local gap or fold moves the fields.
    const QDateTime pinned = locale.toDateTime(text + QStringLiteral(" UTC"),
                                               locale.dateTimeFormat(type) + QStringLiteral(" t"));
    if (pinned.isValid())
        return {pinned.date(), pinned.time()};
    const QDate date = locale.toDate(text, locale.dateFormat(type));
    return {date, date.isValid() ? QTime(0, 0) : QTime()};
}

ParsedDateTime parseLocaleDateTime(const QString &text, const QLocale &locale)
{
    static const QRegularExpression fourDigits(QStringLiteral("(?:^|\\D)\\d{4}(?:\\D|$)"));
    if (!matchValid(fourDigits, text).hasMatch())
        return {};
    const std::pair<QLocale::FormatType, QString> formats[] = {
        {QLocale::ShortFormat, QStringLiteral("Locale short date/time")},
        {QLocale::LongFormat, QStringLiteral("Locale long date/time")}};
    for (const auto &[type, label] : formats) {
        const auto [date, time] = readLocaleFormat(text, locale, type);
        if (date.isValid() && time.isValid())
            return resolveDateTime(date, time, systemZone(), locale,
                                   {label, localeDateOrder(locale), true, false, {}});
    }
    return {};
}

} // namespace

ParsedDateTime parseDateTime(const QString &text, const QLocale &locale, int dateOrderOverride)
{
    // A lone surrogate matches none of the forms.
    if (!QStringView(text).isValidUtf16())
        return {};
    const auto decided = [](const ParsedDateTime &outcome) {
        return outcome.matched || outcome.ok;
    };
    ParsedDateTime outcome = parseFixedFormats(text, locale);
    if (!decided(outcome))
        outcome = parseIso8601(text, locale);
    if (!decided(outcome))
        outcome = parseCompactDate(text, locale);
    if (!decided(outcome))
        outcome = parseNumericDate(text, locale, dateOrderOverride);
    return decided(outcome) ? outcome : parseLocaleDateTime(text, locale);
}

QString dateOrderName(int order)
{
    switch (order) {
    case 0:
        return QStringLiteral("YYYY/MM/DD");
    case 1:
        return QStringLiteral("DD/MM/YYYY");
    case 2:
        return QStringLiteral("MM/DD/YYYY");
    default:
        return {};
    }
}

} // namespace SecurityTimeParser
