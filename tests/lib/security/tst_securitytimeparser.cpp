/*
 * Compares the time conversions and current-time formats with readings obtained through
 * TimeZoneOracle, so that Qt's own zone arithmetic is not the only judge. The local zone is
 * ambient state: convert() selects it with useZone() before each transform(), it stays selected
 * until the next call, and cleanupTestCase() finally sets UTC. The _data methods compute most
 * expected texts in advance and pass the zone along in the row, so the test method has to select
 * that zone again before it converts or formats. Unix numbers come first, then dates and times,
 * then clock changes, and last the formats, which are fed back into the conversions.
 */
#include "security/securitytimeparser.h"

#include "timezoneoracle.h"

#include <QTest>
#include <QTimeZone>

using SecurityTimeParser::formatCurrentTime;
using SecurityTimeParser::transform;

// The time conversions' answers: their keys, the Unix readings against
// date(1) under each TZ, the bounds of both units, date and time answers with
// their ambiguities, and the current-time formats read back.
class TestSecurityTimeParser : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void keys_data();
    void keys();
    void failures_data();
    void failures();
    void localeSelection_data();
    void localeSelection();
    void unixAgainstDate_data();
    void unixAgainstDate();
    void unixAmbiguity();
    void dateTimeAnswers_data();
    void dateTimeAnswers();
    void foldAnswers_data();
    void foldAnswers();
    void currentTime_data();
    void currentTime();
    void currentTimeReadBack_data();
    void currentTimeReadBack();
};

namespace {

// Rome and New York change by an hour, Lord Howe by half an hour; Kolkata has a half-hour offset
// and no clock changes, and UTC has neither. Rows are built for each zone, so an entry added here
// multiplies most of the tables.
const QList<QByteArray> Zones = {"Europe/Rome", "America/New_York", "Australia/Lord_Howe",
                                 "Asia/Kolkata", "UTC"};

// The keys of every answer, in the order of their description.
const QStringList CommonKeys =
    QStringLiteral("valid result error inputKind interpretation detectedFormat locale "
                   "localeRelevant timeZone zoneSource dateOrder dateOrderAmbiguous "
                   "unixUnitAmbiguous timeTransitionAmbiguous ambiguous ambiguityKinds "
                   "candidates alternatives errorCode recommended suggestedOperation")
        .split(u' ');

// Operations 0 to 3 read a Unix number: 0 and 1 as seconds, 2 and 3 as milliseconds, the even ones
// writing local time and the odd ones UTC. Operations 4 to 7 read a date and time and write
// seconds, milliseconds, UTC text and local text. The default locale puts the month first, which
// decides how a date such as 03/04/2024 is read; the date order override stays 0 throughout these
// tests.
QVariantMap convert(const QString &text, int operation, const QByteArray &zone,
                    const QString &locale = QStringLiteral("en_US"), int dateOrderOverride = 0)
{
    // Has to come first: transform() takes no zone argument and works with the one in force.
    TimeZoneOracle::useZone(zone);
    return transform(text, operation, locale, dateOrderOverride);
}

// The answer of a failure: every key at its default but the error's.
QVariantMap failureAnswer(const QString &locale, const QString &error, const QString &code)
{
    // Order matters: insert() replaces the value of a key already present, so the empty strings go
    // in for every key first and the flags, lists and number then overwrite theirs.
    QVariantMap answer;
    for (const QString &key : CommonKeys)
        answer.insert(key, QString());
    for (const char *flag : {"valid", "localeRelevant", "dateOrderAmbiguous", "unixUnitAmbiguous",
                             "timeTransitionAmbiguous", "ambiguous", "recommended"})
        answer.insert(QString::fromLatin1(flag), false);
    // The list types count: variants holding a QStringList and a QVariantList are unequal even
    // when both are empty.
    answer.insert(QStringLiteral("ambiguityKinds"), QStringList());
    answer.insert(QStringLiteral("candidates"), QVariantList());
    // -1 stands for no suggestion, since 0 is a real operation.
    answer.insert(QStringLiteral("suggestedOperation"), -1);
    answer.insert(QStringLiteral("locale"), locale);
    answer.insert(QStringLiteral("error"), error);
    answer.insert(QStringLiteral("errorCode"), code);
    return answer;
}

// Rounds down where C++ division rounds towards zero, so that instants before 1970 fall into the
// right second. For -1 by 1000 the quotient is 0, and 0 * 1000 > -1 lowers it to -1; for -1000 the
// product is exact and -1 stays. The divisor must be positive.
qint64 floorDivide(qint64 value, qint64 by)
{
    const qint64 quotient = value / by;
    return quotient * by > value ? quotient - 1 : quotient;
}

// What date(1) writes for the instant in milliseconds, as the display text of
// local time (with its offset) or of UTC.
QString dateDisplay(qint64 milliseconds, const QByteArray &zone, bool utc)
{
    // The seconds are rounded down so that the rest is never negative: -1 ms splits into second -1
    // and 999 ms, shown as 1969-12-31 23:59:59.999 UTC.
    const qint64 seconds = floorDivide(milliseconds, 1000);
    // Padded to three digits, as 45 ms has to read .045 and not .45.
    const QString fraction =
        QStringLiteral("%1").arg(milliseconds - seconds * 1000, 3, 10, QChar(u'0'));
    // The fraction is placed in the format as plain digits because the instant is handed over in
    // whole seconds.
    const QString format = QStringLiteral("%Y-%m-%d %H:%M:%S.") + fraction
                           + (utc ? QStringLiteral(" UTC") : QStringLiteral(" %:z"));
    return TimeZoneOracle::dateText(seconds, format, utc ? QByteArray("UTC") : zone);
}

// These texts are compared word for word, so rewording a message means changing it here as well.
const QString Unsupported = QStringLiteral("Unsupported time conversion.");
const QString EnterValue = QStringLiteral("Enter a date/time or Unix timestamp.");
const QString WholeNumber = QStringLiteral("Enter a signed whole-number Unix timestamp.");
// Two different refusals: this one is for digits that do not fit a signed 64-bit number, the next
// for a number that fits but whose instant cannot be shown as a date.
const QString OutsideRange = QStringLiteral("Unix timestamp is outside the supported range.");
const QString OutsideDates = QStringLiteral("Unix timestamp is outside the supported date range.");
const QString EnterDateTime = QStringLiteral("Enter a supported date/time value.");

} // namespace

void TestSecurityTimeParser::cleanupTestCase()
{
    // Qt Test runs this once, after the last test, when the zone of the last row is still
    // selected.
    TimeZoneOracle::useZone("UTC");
}

void TestSecurityTimeParser::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("dateTimeSuccess");

    // The flag is not the same as validity: this row succeeds, but a Unix answer has no output
    // zone key.
    QTest::newRow("unix success") << "1700000000" << 1 << false;
    QTest::newRow("unix failure") << "12.5" << 0 << false;
    QTest::newRow("unsupported") << "1700000000" << 8 << false;
    QTest::newRow("empty") << "  " << 4 << false;
    for (int operation = 4; operation <= 7; ++operation)
        QTest::addRow("date/time %d", operation) << "2024-03-05T10:15:30Z" << operation << true;
    QTest::newRow("date/time failure") << "not a date" << 4 << false;
    // keys() converts in Europe/Rome, where clocks went from 02:00 to 03:00 that night, so 02:30
    // did not occur.
    QTest::newRow("date/time gap") << "2024-03-31 02:30" << 6 << false;
}

// Every answer holds the common keys; a date/time success also its output zone.
void TestSecurityTimeParser::keys()
{
    QFETCH(QString, text);
    QFETCH(int, operation);
    QFETCH(bool, dateTimeSuccess);

    QStringList expected = CommonKeys;
    if (dateTimeSuccess)
        expected.append(QStringLiteral("outputTimeZone"));
    // QVariantMap returns its keys sorted, so the expected list has to be sorted too, and only
    // after the extra key has been added.
    expected.sort();
    const QVariantMap answer = convert(text, operation, "Europe/Rome");
    QCOMPARE(answer.keys(), expected);
    // Operation 1 stands for the single successful Unix row; a further successful row with another
    // Unix operation would need this condition widened.
    QCOMPARE(answer.value(QStringLiteral("valid")).toBool(), dateTimeSuccess || operation == 1);
}

void TestSecurityTimeParser::failures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("errorCode");

    const QString unixRange = QStringLiteral("unix-out-of-range");
    // The operation is judged although the text is a good number: 8 and -1 lie just outside 0 to
    // 7.
    QTest::newRow("operation 8") << "1700000000" << 8 << Unsupported << QString();
    QTest::newRow("operation -1") << "1700000000" << -1 << Unsupported << QString();
    // Text made only of white space counts as empty.
    QTest::newRow("blank text") << " \t\n" << 0 << EnterValue << QString();
    QTest::newRow("decimal point") << "1700000000.5" << 0 << WholeNumber << QString();
    QTest::newRow("exponent") << "17e8" << 1 << WholeNumber << QString();
    // Blanks inside the number are not skipped, unlike those that make up the row above.
    QTest::newRow("inner blank") << "1700 000000" << 2 << WholeNumber << QString();
    QTest::newRow("two signs") << "+-5" << 3 << WholeNumber << QString();
    QTest::newRow("twenty digits") << "12345678901234567890" << 3 << OutsideRange << QString();
    // This is 2^63, one more than the largest signed 64-bit number.
    QTest::newRow("just beyond 64 bits")
        << "9223372036854775808" << 2 << OutsideRange << QString();
    // The text fits 64 bits, but times 1000 it gives 9223372036854776000, past the largest value
    // ...775807. The highest second accepted is therefore 9223372036854775, which the table of
    // unixAgainstDate() covers.
    QTest::newRow("seconds beyond bound") << "9223372036854776" << 1 << OutsideDates << unixRange;
    QTest::newRow("seconds below bound") << "-9223372036854776" << 0 << OutsideDates << unixRange;
    // Still readable as a 64-bit number, so the refusal concerns the date and carries the range
    // code.
    QTest::newRow("smallest milliseconds")
        << "-9223372036854775808" << 3 << OutsideDates << unixRange;
    // Rome is ahead of UTC, so the local clock reading of this instant would pass the 64-bit
    // range. Operation 3 accepts the same number in UTC, and this refusal carries no code.
    QTest::newRow("largest milliseconds in local time")
        << "9223372036854775807" << 2 << OutsideDates << QString();
    QTest::newRow("unrecognised date") << "next tuesday" << 4 << EnterDateTime << QString();
    // The form is recognised but February 2024 has 29 days; the message is the same as for text
    // that is no date.
    QTest::newRow("impossible date") << "2024-02-30" << 5 << EnterDateTime << QString();
    // The fourth digit is refused, not rounded away, with a code that sets it apart from an
    // unrecognised date.
    QTest::newRow("fraction") << "2024-03-05T10:15:30.1234Z" << 6
                              << QStringLiteral(
                                     "Fractional seconds may contain at most three digits.")
                              << QStringLiteral("fractional-precision");
    QTest::newRow("gap")
        << "2024-03-31 02:30" << 7
        << QStringLiteral(
               "The selected local time does not exist because of a daylight-saving transition.")
        << QStringLiteral("dst-gap");
}

// A failure carries its message and code and leaves every other key at its default.
void TestSecurityTimeParser::failures()
{
    QFETCH(QString, text);
    QFETCH(int, operation);
    QFETCH(QString, error);
    QFETCH(QString, errorCode);

    const QVariantMap answer = convert(text, operation, "Europe/Rome");
    // The expected tag comes from QLocale because the answer holds the BCP 47 form, which need not
    // repeat the en_US passed in.
    QCOMPARE(answer,
             failureAnswer(QLocale(QStringLiteral("en_US")).bcp47Name(), error, errorCode));
}

void TestSecurityTimeParser::localeSelection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sameAs");

    // An ambiguous numeric date shows which locale decided it.
    QTest::newRow("underscore") << "en_US"
                                << "en_US";
    QTest::newRow("dash") << "en-US"
                          << "en_US";
    // Surrounding blanks are dropped and the dash is accepted in place of the underscore.
    QTest::newRow("blanks around") << "  en-GB "
                                   << "en_GB";
    QTest::newRow("german") << "de-DE"
                            << "de_DE";
    QTest::newRow("japanese") << "ja_JP"
                              << "ja_JP";
    QTest::newRow("C") << "C"
                       << "C";
    QTest::newRow("c lower case") << "c"
                                  << "C";
    // An empty sameAs stands for the system locale. QLocale by itself would turn an unknown name
    // into the C locale, so the fallback has to be made explicitly.
    QTest::newRow("unrecognised") << "xx_YY" << QString();
    QTest::newRow("empty") << QString() << QString();
}

// The name picks the locale; an unrecognised or empty one the system locale.
void TestSecurityTimeParser::localeSelection()
{
    QFETCH(QString, name);
    QFETCH(QString, sameAs);

    const QLocale expected = sameAs.isEmpty() ? QLocale::system() : QLocale(sameAs);
    // March 4 or April 3: both readings are valid dates, so the locale has to decide.
    const QVariantMap answer = convert(QStringLiteral("03/04/2024"), 4, "UTC", name);
    // Operation 9 does not exist; the failure still has to name the chosen locale.
    const QVariantMap failure = convert(QStringLiteral("x"), 9, "UTC", name);
    QCOMPARE(answer.value("locale").toString(), expected.bcp47Name());
    QCOMPARE(failure.value("locale").toString(), expected.bcp47Name());
    // Only a short format that begins with the month selects month first. Japanese, which begins
    // with the year, is thus expected to read day first.
    QCOMPARE(answer.value("dateOrder").toString(),
             expected.dateFormat(QLocale::ShortFormat).startsWith(u'M')
                 ? QStringLiteral("MM/DD/YYYY")
                 : QStringLiteral("DD/MM/YYYY"));
}

void TestSecurityTimeParser::unixAgainstDate_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<bool>("ambiguous");

    // The largest 64-bit number divided by 1000 and rounded down: the highest count of seconds
    // whose milliseconds still fit.
    const qint64 bound = 9223372036854775LL;
    for (const QByteArray &zone : Zones) {
        // The zone is captured by reference, which holds because the lambda is used only within
        // this pass of the loop. Its name goes into the row's name to keep rows of different zones
        // apart.
        const auto row = [&zone](const char *name, const QString &text, int operation, qint64 ms,
                                 bool ambiguous) {
            QTest::addRow("%s %s op %d", zone.constData(), name, operation)
                << zone << text << operation << ms << ambiguous;
        };
        for (int operation : {0, 1}) {
            row("seconds", "1700000000", operation, 1700000000000LL, true);
            row("leading plus", "+1700000000", operation, 1700000000000LL, true);
            // The same text -1 means -1000 ms here and -1 ms in the loop below.
            row("negative", "-1", operation, -1000, true);
            // An instant in July 2024, while 1700000000 is in November 2023, so zones with
            // daylight saving are tried with both of their offsets.
            row("summer", "1720000000", operation, 1720000000000LL, true);
        }
        for (int operation : {2, 3}) {
            row("milliseconds", "1700000000123", operation, 1700000000123LL, true);
            row("negative", "-1", operation, -1, true);
            // One past the bound cannot be read as seconds any more, which leaves milliseconds as
            // the only reading, and the number is no longer ambiguous.
            row("beyond seconds bound", QString::number(bound + 1), operation, bound + 1, false);
            row("negative beyond bound", QString::number(-bound - 1), operation, -bound - 1,
                false);
        }
        // Run in UTC only: at the bound 807 ms are left below the 64-bit limit, too little to add
        // the offset of a zone ahead of UTC.
        row("seconds bound", QString::number(bound), 1, bound * 1000, true);
        row("negative seconds bound", QString::number(-bound), 1, -bound * 1000, true);
        row("largest milliseconds", "9223372036854775807", 3, std::numeric_limits<qint64>::max(),
            false);
    }
}

// The instant each unit gives is the one date(1) writes under the same TZ.
void TestSecurityTimeParser::unixAgainstDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(int, operation);
    QFETCH(qint64, milliseconds);
    QFETCH(bool, ambiguous);

    // Follows the numbering of the operations: odd ones write UTC, those below 2 read seconds.
    const bool utc = operation == 1 || operation == 3;
    const bool seconds = operation < 2;
    const QVariantMap answer = convert(text, operation, zone);
    QVERIFY2(answer.value("valid").toBool(), qPrintable(answer.value("error").toString()));
    QCOMPARE(answer.value("result").toString(), dateDisplay(milliseconds, zone, utc));
    QCOMPARE(answer.value("timeZone").toString(),
             utc ? QStringLiteral("UTC") : QString::fromUtf8(zone));
    QCOMPARE(answer.value("zoneSource").toString(),
             utc ? QStringLiteral("output-utc") : QStringLiteral("output-local"));
    QCOMPARE(answer.value("inputKind").toString(),
             seconds ? QStringLiteral("unixSeconds") : QStringLiteral("unixMilliseconds"));
    QCOMPARE(answer.value("detectedFormat").toString(),
             seconds ? QStringLiteral("Unix seconds") : QStringLiteral("Unix milliseconds"));
    QCOMPARE(answer.value("unixUnitAmbiguous").toBool(), ambiguous);
    QCOMPARE(answer.value("ambiguous").toBool(), ambiguous);
    // An answer is recommended only if the number has a single reading.
    QCOMPARE(answer.value("recommended").toBool(), !ambiguous);
    // The suggestion names the local-time operation of the unit, so operation 3 is answered with
    // 2. The unambiguous rows are all milliseconds, because a number that is valid as seconds is
    // valid as milliseconds too.
    QCOMPARE(answer.value("suggestedOperation").toInt(), ambiguous ? -1 : (seconds ? 0 : 2));
    QCOMPARE(answer.value("candidates").toList().size(), ambiguous ? 2 : 0);
    QCOMPARE(answer.value("dateOrder").toString(), QString());
}

// Both readings of a number named, in UTC whatever the operation.
void TestSecurityTimeParser::unixAmbiguity()
{
    for (const QByteArray &zone : Zones) {
        const QVariantMap answer = convert(QStringLiteral("1700000000"), 0, zone);
        QCOMPARE(answer.value("ambiguityKinds").toStringList(), QStringList{"unix-unit"});
        // Read as milliseconds, the number is 1700000 seconds: 19 days and 58400 seconds, hence
        // January 20 at 16:13:20.
        QCOMPARE(answer.value("alternatives").toString(),
                 QStringLiteral("Unix seconds = 2023-11-14 22:13:20.000 UTC; "
                                "Unix milliseconds = 1970-01-20 16:13:20.000 UTC"));
        const QVariantList candidates = answer.value("candidates").toList();
        QCOMPARE(candidates.size(), 2);
        // Epoch values are strings and the operation is a number; the whole map is compared, so
        // these types matter. Operations 0 and 2 write local time, yet the interpretation is given
        // in UTC and must be the same for every zone of the loop.
        const QVariantMap expectedSeconds = {{"kind", "unix-unit"},
                                             {"inputKind", "unixSeconds"},
                                             {"label", "Unix seconds"},
                                             {"operation", 0},
                                             {"interpretation", "2023-11-14 22:13:20.000 UTC"},
                                             {"epochSeconds", "1700000000"},
                                             {"epochMilliseconds", "1700000000000"}};
        const QVariantMap expectedMillis = {{"kind", "unix-unit"},
                                            {"inputKind", "unixMilliseconds"},
                                            {"label", "Unix milliseconds"},
                                            {"operation", 2},
                                            {"interpretation", "1970-01-20 16:13:20.000 UTC"},
                                            {"epochSeconds", "1700000"},
                                            {"epochMilliseconds", "1700000000"}};
        QCOMPARE(candidates.at(0).toMap(), expectedSeconds);
        QCOMPARE(candidates.at(1).toMap(), expectedMillis);
        // Operation 0 was asked for, so seconds is the reading used even though both are listed.
        QCOMPARE(answer.value("interpretation").toString(), QStringLiteral("Unix seconds"));
    }
}

void TestSecurityTimeParser::dateTimeAnswers_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("outputTimeZone");
    QTest::addColumn<QString>("timeZone");
    QTest::addColumn<QString>("zoneSource");
    QTest::addColumn<QString>("alternatives");

    const QString iso = QStringLiteral("2024-03-05T10:15:30.250Z");
    // The instant of the text above; operation 4 drops the .250 and gives 1709633730.
    const qint64 isoMs = 1709633730250LL;
    const QString utc = QStringLiteral("UTC");
    const QString explicitUtc = QStringLiteral("explicit-utc");
    const QString offset = QStringLiteral("explicit-offset");
    for (const QByteArray &zone : Zones) {
        const QString zoneId = QString::fromUtf8(zone);
        // The two zones differ in role: output is the zone the result is written in, empty when
        // the result is a number, and timeZone is the one the text was read in, with source
        // telling how it was found.
        const auto row = [&zone](const char *name, const QString &text, int operation,
                                 const QString &result, const QString &output,
                                 const QString &timeZone, const QString &source,
                                 const QString &alternatives = {}) {
            QTest::addRow("%s %s op %d", zone.constData(), name, operation)
                << zone << text << operation << result << output << timeZone << source
                << alternatives;
        };
        row("iso", iso, 4, QString::number(isoMs / 1000), QString(), utc, explicitUtc);
        row("iso", iso, 5, QString::number(isoMs), QString(), utc, explicitUtc);
        // Unix seconds count down before the epoch, as date(1) writes them.
        row("before the epoch", QStringLiteral("1969-12-31T23:59:59.500Z"), 4,
            TimeZoneOracle::run(QStringLiteral("date"),
                                {QStringLiteral("-d"), QStringLiteral("1969-12-31T23:59:59.500Z"),
                                 QStringLiteral("+%s")},
                                zone),
            QString(), utc, explicitUtc);
        row("iso", iso, 6, QStringLiteral("2024-03-05 10:15:30.250 UTC"), utc, utc, explicitUtc);
        // Read in UTC but written in the local zone, so the two zone columns differ except in the
        // UTC rows.
        row("iso", iso, 7, dateDisplay(isoMs, zone, false), zoneId, utc, explicitUtc);
        // 10:00 less 5 h 30 min is 04:30 UTC.
        row("offset", QStringLiteral("2024-03-05 10:00 +05:30"), 6,
            QStringLiteral("2024-03-05 04:30:00.000 UTC"), utc, QStringLiteral("UTC+05:30"),
            offset);
        // Qt 6.4 has no zone for an offset beyond 14 hours: the offset names it.
        row("wide offset", QStringLiteral("2024-03-05 10:00 -16:00"), 6,
            QStringLiteral("2024-03-06 02:00:00.000 UTC"), utc, QStringLiteral("-16:00"), offset);
        // The same instant as the +05:30 row, this time named by its zone. It is expected as
        // milliseconds, so there is no output zone.
        row("named zone", QStringLiteral("2024-03-05 10:00 Asia/Kolkata"), 5,
            QString::number(
                QDateTime(QDate(2024, 3, 5), QTime(4, 30), Qt::UTC).toMSecsSinceEpoch()),
            QString(), QStringLiteral("Asia/Kolkata"), QStringLiteral("explicit-zone"));
        // The result follows the month-first reading of the default locale; the other reading,
        // April 3, is only reported.
        row("ambiguous date", QStringLiteral("03/04/2024 10:00 UTC"), 6,
            QStringLiteral("2024-03-04 10:00:00.000 UTC"), utc, utc, explicitUtc,
            QStringLiteral("DD/MM = 2024-04-03; MM/DD = 2024-03-04"));
        // With no zone in the text the local one is assumed, so operation 7 gives back the same
        // clock time with the offset added.
        row("local", QStringLiteral("2024-03-05 10:15:30.250"), 7,
            dateDisplay(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 30, 250), QTimeZone(zone))
                            .toMSecsSinceEpoch(),
                        zone, false),
            zoneId, zoneId, QStringLiteral("assumed-local"));
    }
}

// A date and time converted by each operation, with the zones of input and output.
void TestSecurityTimeParser::dateTimeAnswers()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(int, operation);
    QFETCH(QString, result);
    QFETCH(QString, outputTimeZone);
    QFETCH(QString, timeZone);
    QFETCH(QString, zoneSource);
    QFETCH(QString, alternatives);

    const QVariantMap answer = convert(text, operation, zone);
    QVERIFY2(answer.value("valid").toBool(), qPrintable(answer.value("error").toString()));
    QCOMPARE(answer.value("result").toString(), result);
    QCOMPARE(answer.value("outputTimeZone").toString(), outputTimeZone);
    QCOMPARE(answer.value("timeZone").toString(), timeZone);
    QCOMPARE(answer.value("zoneSource").toString(), zoneSource);
    QCOMPARE(answer.value("inputKind").toString(), QStringLiteral("dateTime"));
    // Always 4 for a date and time, whichever operation was asked for and even when the date is
    // ambiguous; a Unix number with two readings gets -1 instead.
    QCOMPARE(answer.value("suggestedOperation").toInt(), 4);
    QCOMPARE(answer.value("alternatives").toString(), alternatives);
    // Rows carry no separate flag: a non-empty alternatives text marks the ambiguous ones, and in
    // this table the date order is the only cause.
    const bool ambiguous = !alternatives.isEmpty();
    QCOMPARE(answer.value("ambiguityKinds").toStringList(),
             ambiguous ? QStringList{"date-order"} : QStringList());
    QCOMPARE(answer.value("dateOrderAmbiguous").toBool(), ambiguous);
    QCOMPARE(answer.value("ambiguous").toBool(), ambiguous);
    QCOMPARE(answer.value("recommended").toBool(), !ambiguous);
    QCOMPARE(answer.value("unixUnitAmbiguous").toBool(), false);
    QCOMPARE(answer.value("errorCode").toString(), QString());
}

void TestSecurityTimeParser::foldAnswers_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("earlier");
    QTest::addColumn<qint64>("later");
    QTest::addColumn<QString>("dateAlternatives");

    // The folds and gaps zdump lists for the zones, probed in their middle,
    // written year first and month first (US English).
    for (const QByteArray &zone : Zones) {
        for (const TimeZoneOracle::Transition &change :
             TimeZoneOracle::transitions(zone, 2023, 2026)) {
            // The clock readings affected lie between the instant plus the smaller offset and the
            // instant plus the larger one, for a gap and for a fold alike.
            const int low = qMin(change.offsetBefore, change.offsetAfter);
            const int width = qAbs(change.offsetAfter - change.offsetBefore);
            // The local clock reading half-way through. Rome, 2024-03-31, changes at 01:00 UTC
            // from 3600 to 7200: 01:00 + 1 h + 30 min gives 02:30, inside the skipped hour. For
            // Lord Howe the width is 1800 seconds, so the probe lies 15 minutes in.
            const QDateTime wall = change.instant.addSecs(low + width / 2);
            // Clocks that go back lower the offset and repeat a stretch of time; otherwise the
            // stretch is skipped.
            const bool fold = change.offsetAfter < change.offsetBefore;
            const qint64 wallMs = wall.toMSecsSinceEpoch();
            // The reading is counted as if it were UTC, so subtracting an offset gives the real
            // instant. Rome, 2024-10-27 at 02:30: less 2 h is 00:30 UTC, less 1 h is 01:30 UTC.
            // The offset before the change is the larger one, so it gives the earlier instant. A
            // gap has neither and is marked by -1, which no fold of these years can reach.
            const qint64 earlier = fold ? wallMs - change.offsetBefore * 1000LL : -1;
            const qint64 later = fold ? wallMs - change.offsetAfter * 1000LL : -1;
            const QDate date = wall.date();
            // The date as a day-first reader would see it. 03/10/2024 becomes October 3 and is
            // ambiguous; 10/27/2024 would need a month 27, which makes the swapped date invalid
            // and leaves a single reading.
            const QDate swapped(date.year(), date.day(), date.month());
            const QString dateAlternatives =
                swapped.isValid() && swapped != date
                    ? QStringLiteral("DD/MM = %1; MM/DD = %2")
                          .arg(swapped.toString(u"yyyy-MM-dd"), date.toString(u"yyyy-MM-dd"))
                    : QString();
            const QString name = QString::fromUtf8(zone) + wall.toString(u" yyyy-MM-dd HH:mm");
            // Year first leaves no doubt about the order, so the same clock time is expected
            // without date alternatives.
            QTest::addRow("%s year first", qPrintable(name))
                << zone << wall.toString(u"yyyy-MM-dd HH:mm") << earlier << later << QString();
            QTest::addRow("%s month first", qPrintable(name))
                << zone << wall.toString(u"MM/dd/yyyy HH:mm") << earlier << later
                << dateAlternatives;
        }
    }
}

// Seconds of the earlier instant of a fold, both instants as candidates and in
// the alternatives after any date-order reading; a gap refused with its code.
void TestSecurityTimeParser::foldAnswers()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(qint64, earlier);
    QFETCH(qint64, later);
    QFETCH(QString, dateAlternatives);

    const QVariantMap answer = convert(text, 4, zone);
    // Marks a gap; the remaining checks would have no instants to compare.
    if (earlier < 0) {
        QCOMPARE(answer.value("errorCode").toString(), QStringLiteral("dst-gap"));
        QVERIFY(!answer.value("valid").toBool());
        return;
    }
    QVERIFY(answer.value("valid").toBool());
    // The earlier instant is the one used when a local time occurs twice.
    QCOMPARE(answer.value("result").toString(), QString::number(earlier / 1000));
    QCOMPARE(answer.value("interpretation").toString(), dateDisplay(earlier, zone, false));
    QVERIFY(answer.value("timeTransitionAmbiguous").toBool());
    QStringList kinds = {QStringLiteral("dst-fold")};
    QStringList alternatives = {QStringLiteral("Before daylight-saving transition = %1 ms; "
                                               "After daylight-saving transition = %2 ms")
                                    .arg(earlier)
                                    .arg(later)};
    // The order is fixed: the date reading stands before the clock change in both the kinds and
    // the text.
    if (!dateAlternatives.isEmpty()) {
        kinds.prepend(QStringLiteral("date-order"));
        alternatives.prepend(dateAlternatives);
    }
    QCOMPARE(answer.value("ambiguityKinds").toStringList(), kinds);
    QCOMPARE(answer.value("alternatives").toString(), alternatives.join(QStringLiteral("; ")));
    // With two possible instants the answer is not recommended, even for a date written year
    // first.
    QCOMPARE(answer.value("recommended").toBool(), false);
    QCOMPARE(answer.value("suggestedOperation").toInt(), 4);
    const QVariantList candidates = answer.value("candidates").toList();
    // Still two when the date order is ambiguous as well: that doubt appears in the kinds and the
    // text but adds no candidates.
    QCOMPARE(candidates.size(), 2);
    const QVariantMap before = candidates.at(0).toMap();
    const QVariantMap after = candidates.at(1).toMap();
    QCOMPARE(before.value("choice").toString(), QStringLiteral("before-transition"));
    QCOMPARE(after.value("choice").toString(), QStringLiteral("after-transition"));
    QCOMPARE(before.value("epochMilliseconds").toString(), QString::number(earlier));
    QCOMPARE(after.value("epochMilliseconds").toString(), QString::number(later));
    QCOMPARE(after.value("epochSeconds").toString(), QString::number(later / 1000));
    QCOMPARE(after.value("interpretation").toString(), dateDisplay(later, zone, false));
    QCOMPARE(before.value("kind").toString(), QStringLiteral("dst-fold"));
    QCOMPARE(before.value("label").toString(),
             QStringLiteral("Before daylight-saving transition"));
    // The six entries are the ones read above from either candidate: kind, label, choice, both
    // epoch values and the interpretation. Unlike the candidates for a Unix unit, these name no
    // operation.
    QCOMPARE(before.size(), 6);
}

void TestSecurityTimeParser::currentTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");

    for (const QByteArray &zone : Zones) {
        // The 45 ms show whether the fraction is padded with zeros, and -1 whether instants before
        // 1970 are rounded down.
        for (const qint64 ms : {1709633730123LL, 1720000000045LL, -1LL}) {
            const qint64 seconds = floorDivide(ms, 1000);
            const QString fraction =
                QStringLiteral("%1").arg(ms - seconds * 1000, 3, 10, QChar(u'0'));
            // The position in this array is the format code, so entries must not be reordered. For
            // -1 ms, code 3 gives second -1, not 0, and code 4 gives -1 as well.
            const QString expected[] = {
                dateDisplay(ms, zone, false),
                dateDisplay(ms, zone, true),
                TimeZoneOracle::dateText(seconds, "%Y-%m-%dT%H:%M:%S." + fraction + 'Z', "UTC"),
                QString::number(seconds),
                QString::number(ms),
                TimeZoneOracle::dateText(seconds, "%Y-%m-%d %H:%M:%S %:z", zone),
                TimeZoneOracle::dateText(seconds, "%Y-%m-%d %H:%M:%S UTC", "UTC"),
                TimeZoneOracle::dateText(seconds, "%Y-%m-%dT%H:%M:%S." + fraction + "%:z", zone)};
            // The bound has to equal the length of the array.
            for (int format = 0; format < 8; ++format)
                QTest::addRow("%s %lld code %d", zone.constData(), qlonglong(ms), format)
                    << zone << ms << format << expected[format];
            // The codes just outside 0 to 7 give an empty text and no default format.
            QTest::addRow("%s %lld code 8", zone.constData(), qlonglong(ms))
                << zone << ms << 8 << QString();
            QTest::addRow("%s %lld code -1", zone.constData(), qlonglong(ms))
                << zone << ms << -1 << QString();
        }
    }
}

// Each format as date(1) writes the same instant, whatever zone the given
// date-time is in.
void TestSecurityTimeParser::currentTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, milliseconds);
    QFETCH(int, format);
    QFETCH(QString, expected);

    // Needed before toLocalTime() below as well as before the formatting, since both depend on the
    // zone in force.
    TimeZoneOracle::useZone(zone);
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    QCOMPARE(formatCurrentTime(utc, format), expected);
    // The same instant carried with a -7 h offset: only the instant may count, not the zone the
    // value is expressed in.
    QCOMPARE(formatCurrentTime(utc.toOffsetFromUtc(-7 * 3600), format), expected);
    QCOMPARE(formatCurrentTime(utc.toLocalTime(), format), expected);
    // An invalid date-time gives an empty text for every code.
    QCOMPARE(formatCurrentTime(QDateTime(), format), QString());
}

void TestSecurityTimeParser::currentTimeReadBack_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<int>("format");

    for (const QByteArray &zone : Zones) {
        QList<qint64> instants = {1709633730123LL, -1LL};
        // Both instants of each fold: the offset tells them apart.
        for (const TimeZoneOracle::Transition &change :
             TimeZoneOracle::transitions(zone, 2024, 2025)) {
            // The last millisecond under the old offset. For Rome in October 2024 it reads
            // 02:59:59.999 +02:00.
            instants.append(change.instant.toMSecsSinceEpoch() - 1);
            // Ten minutes and 987 ms after the change, still within even Lord Howe's half-hour
            // fold. For Rome it reads 02:10:00.987 +01:00, in the hour that the instant above
            // already passed through once.
            instants.append(change.instant.toMSecsSinceEpoch() + 600 * 1000 + 987);
        }
        // Reading through as_const keeps the loop from detaching the list.
        for (const qint64 ms : std::as_const(instants)) {
            // The formats with a blank between date and time. Codes 2 and 7 use the ISO form with
            // a T, and 3 and 4 are bare numbers.
            for (int format : {0, 1, 5, 6})
                QTest::addRow("%s %lld code %d", zone.constData(), qlonglong(ms), format)
                    << zone << ms << format;
        }
    }
}

// The display formats read back by the conversions to the same instant (to
// the second for the formats without milliseconds).
void TestSecurityTimeParser::currentTimeReadBack()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, milliseconds);
    QFETCH(int, format);

    // formatCurrentTime() runs before convert() selects the zone, so it has to be selected here
    // too.
    TimeZoneOracle::useZone(zone);
    const QString text =
        formatCurrentTime(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC), format);
    // Operation 5 gives milliseconds, which allows a direct comparison with the instant.
    const QVariantMap answer = convert(text, 5, zone);
    QVERIFY2(answer.value("valid").toBool(), qPrintable(text));
    const bool withMs = format == 0 || format == 1;
    // Without milliseconds in the text the start of the second comes back: -1 is written as
    // 23:59:59 and read as -1000, where plain division would expect 0.
    QCOMPARE(answer.value("result").toLongLong(),
             withMs ? milliseconds : floorDivide(milliseconds, 1000) * 1000);
    const bool utc = format == 1 || format == 6;
    QCOMPARE(answer.value("detectedFormat").toString(),
             utc ? QStringLiteral("XAPT UTC Date/Time") : QStringLiteral("XAPT Local Date/Time"));
    // Local texts carry their offset, so the zone is read from the text and not assumed.
    QCOMPARE(answer.value("zoneSource").toString(),
             utc ? QStringLiteral("explicit-utc") : QStringLiteral("explicit-offset"));
    // Holds inside a fold too, because the written offset picks one of the two instants.
    QCOMPARE(answer.value("ambiguous").toBool(), false);
}

// Supplies a main() with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestSecurityTimeParser)
#include "tst_securitytimeparser.moc"
