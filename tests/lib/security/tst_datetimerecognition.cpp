/*
 * Feeds written dates and times to parseDateTime and checks the outcome it returns: the instant,
 * the label of the recognised form, where the zone came from, and the ambiguity and error fields.
 * The parse helper is the way in for the parsing tests; it sets the system zone through
 * TimeZoneOracle and then parses, and that zone stays set until another call changes it. Expected
 * values are written by hand in the tables or come from outside Qt, from date(1) for instants and
 * from the oracle's transitions for gaps and folds. Most tests are a table and a check, run once
 * for each row.
 */
#include "security/datetimerecognition.h"

#include "timezoneoracle.h"

#include <QTest>
#include <QTimeZone>

using SecurityTimeParser::parseDateTime;
using SecurityTimeParser::ParsedDateTime;

// Recognition of dates and times written as text: each form and its labels,
// the time after a date, the day and month order, daylight-saving gaps and
// folds of the zones zdump lists, and tails of any length.
class TestDateTimeRecognition : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanupTestCase once after the last test, and calls a slot ending in _data to
    // fill the table of the test with the same name. Renaming one of a pair without the other
    // leaves the test without its rows.
    void cleanupTestCase();
    void explicitZones_data();
    void explicitZones();
    void assumedLocal_data();
    void assumedLocal();
    void refused_data();
    void refused();
    void numericOrder_data();
    void numericOrder();
    void transitions_data();
    void transitions();
    void longTail_data();
    void longTail();
    void dateOrderName();
};

namespace {

// The zone for tests that do not vary it.
const QByteArray Rome = "Europe/Rome";
// The set mixes different clock behaviour: Rome and New York shift by an hour, Lord Howe by half
// an hour, while Kolkata keeps +05:30 and UTC keeps zero all year.
const QList<QByteArray> Zones = {Rome, "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
                                 "UTC"};

// An override of 0 leaves the order of a numeric date to the locale, 1 forces day first and 2
// forces month first.
ParsedDateTime parse(const QString &text, const QByteArray &zone,
                     const QString &locale = QStringLiteral("en_US"), int dateOrderOverride = 0)
{
    // The zone has to be set before parsing, because a text without a zone is placed in the system
    // zone. It is not put back afterwards.
    TimeZoneOracle::useZone(zone);
    return parseDateTime(text, QLocale(locale), dateOrderOverride);
}

// The instant date(1) gives for the wall time in the zone, in milliseconds.
qint64 dateEpochMs(const QString &wall, const QByteArray &zone)
{
    // %s prints whole seconds and %3N the first three digits of the nanoseconds, so the two joined
    // read as milliseconds: 10:15:30.123 on 2024-03-05 in UTC gives 1709633730 and 123, hence
    // 1709633730123.
    const QString text = TimeZoneOracle::run(
        QStringLiteral("date"), {QStringLiteral("-d"), wall, QStringLiteral("+%s%3N")}, zone);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Output that is not a number becomes the smallest qint64, which matches no instant in the
    // tables, so the comparison fails. Zero would not do, since it is a valid instant.
    return ok ? value : std::numeric_limits<qint64>::min();
}

} // namespace

void TestDateTimeRecognition::cleanupTestCase()
{
    // The last parse leaves its zone set; this ends the run in UTC whichever test came last.
    TimeZoneOracle::useZone("UTC");
}

void TestDateTimeRecognition::explicitZones_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("zoneSource");

    const QString utc = QStringLiteral("explicit-utc");
    const QString offset = QStringLiteral("explicit-offset");
    const QString zone = QStringLiteral("explicit-zone");
    const QString iso = QStringLiteral("ISO 8601");
    // These two labels go with a space-separated date and time that has seconds and a zone.
    // Without seconds, as in 10:15 Z, the same date gets the YYYY-MM-DD label.
    const QString xaptLocal = QStringLiteral("XAPT Local Date/Time");
    const QString xaptUtc = QStringLiteral("XAPT UTC Date/Time");
    const QString dashes = QStringLiteral("YYYY-MM-DD");
    const auto row = [](const char *name, const char *text, const char *instant,
                        const QString &label, const QString &source) {
        // The text is decoded as UTF-8 because one row holds a no-break space; the expected
        // instants are plain ASCII.
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(instant) << label
                            << source;
    };

    row("iso Z", "2024-03-05T10:15:30Z", "2024-03-05T10:15:30.000Z", iso, utc);
    row("iso z", "2024-03-05T10:15:30z", "2024-03-05T10:15:30.000Z", iso, utc);
    row("iso offset", "2024-03-05T10:15:30+01:00", "2024-03-05T10:15:30.000+01:00", iso, offset);
    row("iso offset without colon", "2024-03-05T10:15:30-0530", "2024-03-05T10:15:30.000-05:30",
        iso, offset);
    row("iso milliseconds", "2024-03-05T10:15:30.123Z", "2024-03-05T10:15:30.123Z", iso, utc);
    // A comma works as the decimal mark, and a single digit counts tenths: ,5 is 500 milliseconds.
    row("iso one fraction digit", "2024-03-05T10:15:30,5Z", "2024-03-05T10:15:30.500Z", iso, utc);
    row("fixed local with ms", "2024-03-05 10:15:30.000 +01:00", "2024-03-05T10:15:30.000+01:00",
        xaptLocal, offset);
    // Clocks in Rome skip from 02:00 to 03:00 on this date, so 02:30 does not exist there. The
    // written offset has to win even while Rome is the system zone, with no gap reported.
    row("fixed local", "2024-03-31 02:30:00 -04:30", "2024-03-31T02:30:00.000-04:30", xaptLocal,
        offset);
    row("fixed utc with ms", "2024-03-05 10:15:30.250 UTC", "2024-03-05T10:15:30.250Z", xaptUtc,
        utc);
    row("fixed utc", "2024-03-05 10:15:30 UTC", "2024-03-05T10:15:30.000Z", xaptUtc, utc);
    row("zone Z", "2024-03-05 10:15 Z", "2024-03-05T10:15:00.000Z", dashes, utc);
    row("no-break space before zone", "2024-03-05 10:15\u00a0Z", "2024-03-05T10:15:00.000Z",
        dashes, utc);
    // A carriage return at the end is tolerated like a blank, whereas the refused table shows that
    // a line feed inside the text is not.
    row("tab and carriage return", "2024-03-05 10:15\tZ\r", "2024-03-05T10:15:00.000Z", dashes,
        utc);
    row("zone gmt", "2024-03-05 10:15 gmt", "2024-03-05T10:15:00.000Z", dashes, utc);
    row("offset +05:30", "2024-03-05 10:15 +05:30", "2024-03-05T10:15:00.000+05:30", dashes,
        offset);
    row("offset +0530", "2024-03-05 10:15 +0530", "2024-03-05T10:15:00.000+05:30", dashes, offset);
    row("offset UTC+05:30", "2024-03-05 10:15 UTC+05:30", "2024-03-05T10:15:00.000+05:30", dashes,
        offset);
    row("offset gmt-03:00", "2024-03-05 10:15 gmt-03:00", "2024-03-05T10:15:00.000-03:00", dashes,
        offset);
    // Sixteen hours is the edge in both directions; the refused table holds +16:01, one minute
    // beyond it.
    row("offset +16:00", "2024-03-05 10:15 +16:00", "2024-03-05T10:15:00.000+16:00", dashes,
        offset);
    row("offset -16:00", "2024-03-05 10:15 -1600", "2024-03-05T10:15:00.000-16:00", dashes,
        offset);
    row("zone identifier", "2024-03-05 10:15 Asia/Kolkata", "2024-03-05T10:15:00.000+05:30",
        dashes, zone);
    // The offset follows the date: Rome is at +02:00 in July, not at its winter +01:00.
    row("zone identifier in summer", "2024-07-05 10:15 Europe/Rome",
        "2024-07-05T10:15:00.000+02:00", dashes, zone);
    // The zone may stand on either side of the meridiem. In both rows pm adds twelve hours to 7:05
    // and gives 19:05.
    row("zone before meridiem", "2024-03-05 7:05 UTC pm", "2024-03-05T19:05:00.000Z", dashes, utc);
    row("zone after meridiem", "2024-03-05 7:05 p.m. UTC", "2024-03-05T19:05:00.000Z", dashes,
        utc);
    row("compact with zone", "20240305T10:15:30Z", "2024-03-05T10:15:30.000Z",
        QStringLiteral("YYYYMMDD"), utc);
    // The parse helper defaults to en_US, so 03/05 reads as 5 March.
    row("numeric with offset", "03/05/2024 10:15 +01:00", "2024-03-05T10:15:00.000+01:00",
        QStringLiteral("MM/DD/YYYY"), offset);
}

// Forms whose zone is written: the instant does not depend on the system zone.
void TestDateTimeRecognition::explicitZones()
{
    QFETCH(QString, text);
    QFETCH(QString, instant);
    QFETCH(QString, label);
    QFETCH(QString, zoneSource);

    // The same text is parsed under each system zone, and the outcome has to be identical. The
    // zone name is the failure message, as the row name does not tell which pass failed.
    for (const QByteArray &zone : Zones) {
        const ParsedDateTime outcome = parse(text, zone);
        QVERIFY2(outcome.matched && outcome.ok, zone.constData());
        // The compared string ends in Z or the offset, so the outcome must keep the offset as
        // written; the same instant converted to another zone would fail.
        QCOMPARE(outcome.dateTime.toString(Qt::ISODateWithMs), instant);
        QCOMPARE(outcome.detectedFormat, label);
        QCOMPARE(outcome.zoneSource, zoneSource);
        QVERIFY(!outcome.timeTransitionAmbiguous);
        QVERIFY(outcome.errorCode.isEmpty());
    }
}

void TestDateTimeRecognition::assumedLocal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("dateOrder");
    QTest::addColumn<bool>("localeRelevant");

    // In this table dateOrder names an order, not the separators used: texts with dashes, dots or
    // no separator at all expect this same string.
    const QString yearFirst = QStringLiteral("YYYY/MM/DD");
    const auto row = [](const char *name, const char *text, const char *locale, const char *wall,
                        const QString &label, const QString &order, bool relevant) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromLatin1(locale)
                            << QString::fromLatin1(wall) << label << order << relevant;
    };
    const QString iso = QStringLiteral("ISO 8601");
    const QString compact = QStringLiteral("YYYYMMDD");
    const QString longLabel = QStringLiteral("Locale long date/time");
    const QString dayFirst = QStringLiteral("DD/MM/YYYY");

    row("iso", "2024-03-05T10:15:30", "en_US", "2024-03-05 10:15:30.000", iso, yearFirst, false);
    row("iso ms", "2024-07-05T10:15:30.123", "en_US", "2024-07-05 10:15:30.123", iso, yearFirst,
        false);
    // A date without a time means midnight at its start.
    row("compact midnight", "20240305", "en_US", "2024-03-05 00:00:00.000", compact, yearFirst,
        false);
    row("compact with time", "20240305 10:00", "en_US", "2024-03-05 10:00:00.000", compact,
        yearFirst, false);
    row("dotted year first", "2024.3.5", "en_US", "2024-03-05 00:00:00.000",
        QStringLiteral("YYYY.MM.DD"), yearFirst, false);
    row("iso last second", "2024-03-05T23:59:59", "en_US", "2024-03-05 23:59:59.000", iso,
        yearFirst, false);
    row("pm", "2024-03-05 7:05 pm", "en_US", "2024-03-05 19:05:00.000",
        QStringLiteral("YYYY-MM-DD"), yearFirst, false);
    // Twelve is the special case of the 12-hour clock: 12:00 AM becomes 00:00, while 12:00 PM
    // stays 12:00 instead of gaining twelve hours.
    row("12 AM", "2024-03-05 12:00 AM", "en_US", "2024-03-05 00:00:00.000",
        QStringLiteral("YYYY-MM-DD"), yearFirst, false);
    row("12 PM", "2024-03-05 12:00 PM", "en_US", "2024-03-05 12:00:00.000",
        QStringLiteral("YYYY-MM-DD"), yearFirst, false);
    // The meridiem is also read in the locale's own words; here the marker means pm, so 7:05
    // becomes 19:05.
    row("japanese meridiem", "2024/03/05 7:05 午後", "ja_JP", "2024-03-05 19:05:00.000",
        QStringLiteral("YYYY/MM/DD"), yearFirst, false);
    row("fraction comma", "2024-03-05 10:15:30,5", "en_US", "2024-03-05 10:15:30.500",
        QStringLiteral("YYYY-MM-DD"), yearFirst, false);
    // In the locale's long form the closing UTC does not set the zone. The expected outcome is
    // still 10:15:30 in the system zone, with assumed-local as its source.
    row("long en_US", "Tuesday, March 5, 2024 10:15:30 AM UTC", "en_US", "2024-03-05 10:15:30.000",
        longLabel, QStringLiteral("MM/DD/YYYY"), true);
    row("long en_GB", "Tuesday, 5 March 2024 10:15:30 UTC", "en_GB", "2024-03-05 10:15:30.000",
        longLabel, dayFirst, true);
    row("long de_DE", "Dienstag, 5. März 2024 10:15:30 UTC", "de_DE", "2024-03-05 10:15:30.000",
        longLabel, dayFirst, true);
    // For locale forms dateOrder gives the locale's numeric order, so ja_JP reports day first
    // although the year leads in this text.
    row("long ja_JP", "2024年3月5日火曜日 10時15分30秒 UTC", "ja_JP", "2024-03-05 10:15:30.000",
        longLabel, dayFirst, true);
    row("long date only", "Tuesday, 5 March 2024", "en_GB", "2024-03-05 00:00:00.000", longLabel,
        dayFirst, true);
    row("short C", "5 Mar 2024 10:15:30", "C", "2024-03-05 10:15:30.000",
        QStringLiteral("Locale short date/time"), dayFirst, true);
}

// Wall times without a zone stand in the system zone: the instant is the one
// date(1) gives for the same wall time under each TZ.
void TestDateTimeRecognition::assumedLocal()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QString, wall);
    QFETCH(QString, label);
    QFETCH(QString, dateOrder);
    QFETCH(bool, localeRelevant);

    for (const QByteArray &zone : Zones) {
        const ParsedDateTime outcome = parse(text, zone, locale);
        QVERIFY2(outcome.ok, zone.constData());
        // The wall time alone proves little: a parser that took the text for UTC would pass here
        // under every system zone. The instant compared next shows which zone was applied.
        QCOMPARE(outcome.dateTime.toString(u"yyyy-MM-dd HH:mm:ss.zzz"), wall);
        QCOMPARE(outcome.dateTime.toMSecsSinceEpoch(), dateEpochMs(wall, zone));
        // The date-time has to carry the system zone's identifier, not just a matching offset.
        QCOMPARE(outcome.dateTime.timeZone().id(), QTimeZone::systemTimeZoneId());
        QCOMPARE(outcome.zoneSource, QStringLiteral("assumed-local"));
        QCOMPARE(outcome.detectedFormat, label);
        QCOMPARE(outcome.dateOrder, dateOrder);
        QCOMPARE(outcome.localeRelevant, localeRelevant);
        // The outcome names the locale in BCP 47 form, so the row's name, such as en_US, goes
        // through QLocale before it is compared.
        QCOMPARE(outcome.locale, QLocale(locale).bcp47Name());
    }
}

// The matched column separates two kinds of refusal: true means a known form was recognised but
// its content rejected, false that no form was recognised. Only the rows with too many fraction
// digits expect an error code.
void TestDateTimeRecognition::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QString>("errorCode");

    const QString precision = QStringLiteral("fractional-precision");
    const auto row = [](const char *name, const char *text, bool matched,
                        const QString &code = {}) {
        QTest::newRow(name) << QString::fromUtf8(text) << matched << code;
    };
    // Three fraction digits are the limit. A fourth is refused with its own code instead of being
    // rounded or cut off.
    row("iso four fraction digits", "2024-03-05T10:15:30.1234Z", true, precision);
    row("time four fraction digits", "2024-03-05 10:15:30.1234", true, precision);
    row("hour 24", "2024-03-05T24:00:00", true);
    row("compact month 13", "20241305", true);
    // The compact date takes a time only with colons; 20240305T10:15:30Z is accepted in the
    // explicit table.
    row("compact time without colon", "20240305T1000", true);
    row("two-digit year", "5/3/24", true);
    row("three-digit first number", "123/4/2024", true);
    row("impossible date", "2024-02-30", true);
    // Beside a meridiem the hour has to lie between 1 and 12, so both 13 PM and 0:30 AM are
    // refused.
    row("13 PM", "2024-03-05 13:00 PM", true);
    row("0:30 AM", "2024-03-05 0:30 AM", true);
    row("second meridiem", "2024-03-05 10:00 PM PM", true);
    row("offset +16:01", "2024-03-05 10:00 +16:01", true);
    row("offset minutes 60", "2024-03-05 10:00 +05:60", true);
    row("one-digit offset hours", "2024-03-05 10:00 +5:30", true);
    // Of zone names, identifiers such as Asia/Kolkata and the words UTC, GMT and Z are accepted in
    // these tables; the abbreviation CET is not.
    row("abbreviation", "2024-03-05 10:00 CET", true);
    row("unknown identifier", "2024-03-05 10:00 Mars/Base", true);
    row("two zones", "2024-03-05 10:00 UTC +01:00", true);
    row("line feed after the date", "2024-03-05 10:00 PM\nUTC", false);
    row("no four-digit run", "5 Mar 24 10:15", false);
    row("words", "tomorrow at noon", false);
    row("locale text without a date", "in 2024", false);
}

void TestDateTimeRecognition::refused()
{
    QFETCH(QString, text);
    QFETCH(bool, matched);
    QFETCH(QString, errorCode);

    const ParsedDateTime outcome = parse(text, Rome);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.matched, matched);
    QCOMPARE(outcome.errorCode, errorCode);
    // A message comes exactly when a code does; a plain refusal has neither.
    QCOMPARE(outcome.errorMessage.isEmpty(), errorCode.isEmpty());
    QVERIFY(!outcome.dateTime.isValid());
}

void TestDateTimeRecognition::numericOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("dateOrderOverride");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("alternatives");

    const QString dayFirst = QStringLiteral("DD/MM/YYYY");
    const QString monthFirst = QStringLiteral("MM/DD/YYYY");
    // The day-first reading is named first whatever the locale or the override.
    const QString both = QStringLiteral("DD/MM = 2024-04-03; MM/DD = 2024-03-04");
    const QDate march4(2024, 3, 4);
    const QDate april3(2024, 4, 3);
    const QDate april13(2024, 4, 13);

    for (const char *locale : {"en_US", "en_GB", "de_DE", "ja_JP"}) {
        const bool usFirst = QByteArray(locale) == "en_US";
        const QString name = QString::fromLatin1(locale);
        QTest::addRow("%s ambiguous", locale)
            << "03/04/2024" << name << 0 << (usFirst ? march4 : april3)
            << (usFirst ? monthFirst : dayFirst) << both;
        // The dots do not reach the label, which is written with slashes for each separator.
        // Forcing an order picks the reading, yet the date still counts as ambiguous and both
        // readings are named.
        QTest::addRow("%s day first forced", locale)
            << "03.04.2024" << name << 1 << april3 << dayFirst << both;
        QTest::addRow("%s month first forced", locale)
            << "03-04-2024 10:00" << name << 2 << march4 << monthFirst << both;
        // Thirteen cannot be a month, so the day-first reading is taken even in en_US, and nothing
        // is ambiguous.
        QTest::addRow("%s only day first valid", locale)
            << "13/04/2024" << name << 0 << april13 << dayFirst << QString();
        // Both orders give 4 April, so there is no second reading to name; only the label follows
        // the locale.
        QTest::addRow("%s equal readings", locale)
            << "04/04/2024" << name << 0 << QDate(2024, 4, 4) << (usFirst ? monthFirst : dayFirst)
            << QString();
        // A forced order does not fall back to the other one: month 13 is refused. The invalid
        // date stands for that refusal in the check.
        QTest::addRow("%s only day first, forced month first", locale)
            << "13/04/2024" << name << 2 << QDate() << QString() << QString();
    }
}

// A numeric date with the year last reads in the locale's order unless
// overridden; the other reading is named when both are valid and differ.
void TestDateTimeRecognition::numericOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(int, dateOrderOverride);
    QFETCH(QDate, date);
    QFETCH(QString, label);
    QFETCH(QString, alternatives);

    const ParsedDateTime outcome = parse(text, Rome, locale, dateOrderOverride);
    QVERIFY(outcome.matched);
    QCOMPARE(outcome.ok, date.isValid());
    if (!date.isValid())
        return;
    QCOMPARE(outcome.dateTime.date(), date);
    QCOMPARE(outcome.detectedFormat, label);
    QCOMPARE(outcome.dateOrder, label);
    QVERIFY(outcome.localeRelevant);
    QCOMPARE(outcome.dateOrderAmbiguous, !alternatives.isEmpty());
    QCOMPARE(outcome.alternatives, alternatives);
}

void TestDateTimeRecognition::transitions_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("wall");
    QTest::addColumn<qint64>("earlier");
    QTest::addColumn<qint64>("later");

    // Each gap and fold of the zones in three years, probed in its middle.
    for (const QByteArray &zone : Zones) {
        // Zones without clock changes in this span, UTC and Asia/Kolkata, add no rows.
        for (const TimeZoneOracle::Transition &change :
             TimeZoneOracle::transitions(zone, 2023, 2026)) {
            // A gap and a fold both start at the transition's wall time under the smaller offset
            // and last for the difference. In Rome on 2024-03-31 the change is at 01:00 UTC with
            // offsets 3600 and 7200, so 01:00 plus 3600 plus 1800 seconds gives 02:30, the middle
            // of the gap from 02:00 to 03:00.
            const int low = qMin(change.offsetBefore, change.offsetAfter);
            const int width = qAbs(change.offsetAfter - change.offsetBefore);
            const QDateTime wallAsUtc = change.instant.addSecs(low + width / 2);
            // This counts the wall time as if it were UTC, so subtracting an offset gives the real
            // instant. In Rome's autumn fold, 02:30 less two hours is 00:30 UTC, and less one hour
            // is 01:30 UTC.
            const qint64 wallSeconds = wallAsUtc.toSecsSinceEpoch();
            const bool fold = change.offsetAfter < change.offsetBefore;
            // Seconds can be dropped because the middle falls on a whole minute: 30 minutes into
            // an hour's shift, 15 into Lord Howe's.
            const QString wall = wallAsUtc.toString(u"yyyy-MM-dd HH:mm");
            // In a gap the wall time has no instant, and -1 marks that. Real instants of these
            // years are positive, so the test needs only the sign.
            QTest::addRow("%s %s %s", zone.constData(), fold ? "fold" : "gap", qPrintable(wall))
                << zone << wall << (fold ? (wallSeconds - change.offsetBefore) * 1000 : -1)
                << (fold ? (wallSeconds - change.offsetAfter) * 1000 : -1);
        }
    }
    // The examples of Rome, whose transitions the table above also holds.
    const qint64 foldEarlier =
        QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    // These rows are written out by hand, so they hold even if the oracle returned no transitions.
    QTest::newRow("Rome fold example")
        << Rome << "2024-10-27 02:30" << foldEarlier << foldEarlier + 3600 * 1000;
    // The cast matters: the columns are qint64, and Qt Test rejects a plain int streamed into
    // them.
    QTest::newRow("Rome gap example") << Rome << "2024-03-31 02:30" << qint64(-1) << qint64(-1);
}

// A wall time in a gap is refused with its code; one in a fold resolves to the
// earlier instant and names both.
void TestDateTimeRecognition::transitions()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, wall);
    QFETCH(qint64, earlier);
    QFETCH(qint64, later);

    // In the system zone, and in the zone named after the time under another.
    const QString named = wall + u' ' + QString::fromUtf8(zone);
    // Both parses run before the first check, so the system zone is already the second one's while
    // the first outcome is examined. The other zone is chosen to differ from the named one, so
    // that reading the text in the system zone would show.
    for (const auto &[outcome, source] :
         {std::pair{parse(wall, zone), QStringLiteral("assumed-local")},
          {parse(named, zone == "UTC" ? "Asia/Kolkata" : "UTC"),
           QStringLiteral("explicit-zone")}}) {
        QVERIFY(outcome.matched);
        if (earlier < 0) {
            QVERIFY(!outcome.ok);
            QCOMPARE(outcome.errorCode, QStringLiteral("dst-gap"));
            QVERIFY(!outcome.errorMessage.isEmpty());
            // Continuing instead of returning lets the second outcome be checked too.
            continue;
        }
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.zoneSource, source);
        QVERIFY(outcome.timeTransitionAmbiguous);
        QCOMPARE(outcome.dateTime.toMSecsSinceEpoch(), earlier);
        QCOMPARE(outcome.earlierCandidate.toMSecsSinceEpoch(), earlier);
        QCOMPARE(outcome.laterCandidate.toMSecsSinceEpoch(), later);
        for (const QDateTime &candidate : {outcome.earlierCandidate, outcome.laterCandidate})
            QCOMPARE(candidate.toString(u"yyyy-MM-dd HH:mm"), wall);
        // Both candidates show the same wall time, and an instant is the wall time less its
        // offset, so the earlier one has the larger offset: +02:00 before +01:00 in Rome.
        QVERIFY(outcome.earlierCandidate.offsetFromUtc() > outcome.laterCandidate.offsetFromUtc());
    }
}

void TestDateTimeRecognition::longTail_data()
{
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("ok");

    // 16,384 and 1,048,576 blanks, with the same endings for each length.
    for (const qsizetype blanks : {qsizetype(16 * 1024), qsizetype(1024 * 1024)}) {
        const QString run(blanks, u' ');
        QTest::addRow("%lld blanks then x", qlonglong(blanks)) << run + u'x' << false;
        // The cast makes the argument fit %lld on platforms where qsizetype is narrower.
        QTest::addRow("%lld blanks then UTC", qlonglong(blanks))
            << run + QStringLiteral("UTC") << true;
        QTest::addRow("%lld blanks around PM", qlonglong(blanks))
            << run + QStringLiteral("PM") + run << true;
        QTest::addRow("%lld blanks then two zones", qlonglong(blanks))
            << run + QStringLiteral("UTC") + run + u'Z' << false;
    }
}

// However long the blanks after the time, the tail is read, not given up on.
void TestDateTimeRecognition::longTail()
{
    QFETCH(QString, tail);
    QFETCH(bool, ok);

    const ParsedDateTime outcome = parse(QStringLiteral("2024-03-05 10:00") + tail, Rome);
    // A refused tail still counts as matched, since the date before it was recognised.
    QVERIFY(outcome.matched);
    QCOMPARE(outcome.ok, ok);
    // The remainder serves both accepted tails: with UTC the hour is 10, with PM it is 22, and 22
    // % 12 is also 10.
    if (ok)
        QCOMPARE(outcome.dateTime.time().hour() % 12, 10);
}

void TestDateTimeRecognition::dateOrderName()
{
    // Here 0 names the year-first order, while as an override it means that the locale decides.
    // Numbers outside 0 to 2 give an empty name.
    QCOMPARE(SecurityTimeParser::dateOrderName(0), QStringLiteral("YYYY/MM/DD"));
    QCOMPARE(SecurityTimeParser::dateOrderName(1), QStringLiteral("DD/MM/YYYY"));
    QCOMPARE(SecurityTimeParser::dateOrderName(2), QStringLiteral("MM/DD/YYYY"));
    QVERIFY(SecurityTimeParser::dateOrderName(3).isEmpty());
    QVERIFY(SecurityTimeParser::dateOrderName(-1).isEmpty());
}

// Runs the tests on a core application, without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDateTimeRecognition)
#include "tst_datetimerecognition.moc"
