/*
 * Pins down how `TimeStamp` writes and parses stamps, in three groups: the compact UTC form used
 * in file names, the fixed GUI forms, and the forms that follow the display zone. Slots ending in
 * `_data` fill a table and Qt Test runs the slot of the same name once for each row. The display
 * zone is shared by the whole process, so `cleanup()` puts it back to UTC after every run. Slots
 * run in declaration order, and the check of the starting zone depends on being first.
 */
#include "foundation/timestamp.h"
#include "foundation/systemvars.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

namespace {

// The zone is given explicitly, since a `QDateTime` built without one would be in local time and
// shift once `initTestCase()` changes TZ.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// Reference instant for most tests: 15:21:29.692 UTC, which is 17:21 in Rome and 20:51 in Kolkata.
// The three distinct hours show which zone a function used.
const QDateTime Sample = utc(2022, 10, 29, 15, 21, 29, 692);

} // namespace

class TestTimestamp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test and `cleanup()` after each one, including each
    // data row.
    void initTestCase();
    void cleanup();

    void displayZoneStartsAsUtc();
    void rawUtcRoundTrip();
    void forFileName_data();
    void forFileName();
    void fromFileName_data();
    void fromFileName();
    void fromRawUtcCarriesUtc();
    void fixedFormats_data();
    void fixedFormats();
    void formatMilliseconds_data();
    void formatMilliseconds();
    void durationForGui_data();
    void durationForGui();
    void setDisplayTimeZone_data();
    void setDisplayTimeZone();
    void forGuiDisplayInZone();
    void localeFormatsInDisplayZone();
};

void TestTimestamp::initTestCase()
{
    // A local zone away from UTC, so that a parse in local time shows up.
    qputenv("TZ", "Asia/Kolkata");
    // The C library takes up a changed TZ only through this call. It has to come before any
    // conversion to local time.
    tzset();
}

void TestTimestamp::cleanup()
{
    TimeStamp::SetDisplayTimeZone(QStringLiteral("UTC"));
}

// Has to stay the first test slot. After any other one `cleanup()` would already have set UTC, and
// the value the program starts with would no longer be what is checked.
void TestTimestamp::displayZoneStartsAsUtc()
{
    QCOMPARE(TimeStamp::DisplayTimeZoneId(), QStringLiteral("UTC"));
    QCOMPARE(TimeStamp::DisplayTimeZoneName(), QStringLiteral("UTC"));
    QCOMPARE(TimeStamp::ForGUIDisplay(Sample, true),
             QStringLiteral("2022-10-29 15:21:29.692 UTC"));
}

void TestTimestamp::rawUtcRoundTrip()
{
    // Stamps carry whole milliseconds, so the window is widened by one on either side of the call.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const QString raw = TimeStamp::RawUTC();
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    // Eight date digits, a hyphen and nine time digits: 8 + 1 + 9 = 18.
    QCOMPARE(raw.size(), 18);
    const QDateTime parsed = TimeStamp::FromRawUTC(raw);
    QVERIFY(parsed.isValid());
    QVERIFY2(parsed >= before && parsed <= after, qPrintable(raw));
    // Without a stamp argument `ForFileName()` supplies one itself, and the result must be
    // readable by `FromFileName()`.
    QVERIFY(TimeStamp::FromFileName(QStringLiteral("E-"),
                                    TimeStamp::ForFileName(QStringLiteral("E-")))
                .isValid());
    // A given instant is written in UTC whatever zone it is held in.
    const QDateTime kolkata = Sample.toTimeZone(QTimeZone("Asia/Kolkata"));
    // The Kolkata clock shows 20:51 here, so a stamp written from the held zone would start its
    // time part with 2051 instead of 1521.
    QCOMPARE(TimeStamp::RawUTC(kolkata), QStringLiteral("20221029-152129692"));
    QCOMPARE(TimeStamp::FromRawUTC(TimeStamp::RawUTC(kolkata)), Sample);
}

void TestTimestamp::forFileName_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("acquisition") << "A-" << "20221029-152129692" << "A-20221029-152129692UTC";
    QTest::newRow("empty prefix") << "" << "20221029-152129692" << "20221029-152129692UTC";
    // Prefix and stamp both hold text that `QString::arg()` would treat as a placeholder. With
    // chained `arg()` calls, a "%2" brought in by the prefix could be replaced by a later
    // argument.
    QTest::newRow("percent stays literal") << "%2-" << "%1x" << "%2-%1xUTC";
}

void TestTimestamp::forFileName()
{
    QFETCH(QString, prefix);
    QFETCH(QString, stamp);
    QFETCH(QString, expected);
    QCOMPARE(TimeStamp::ForFileName(prefix, stamp), expected);
}

void TestTimestamp::fromFileName_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime invalid;
    QTest::newRow("identifier") << "A-" << "A-20221029-152129692UTC" << Sample;
    // The prefix is removed as often as it is repeated at the front: "A-A-2022..." loses both and
    // parses like "A-2022...".
    QTest::newRow("every prefix removed") << "A-" << "A-A-20221029-152129692UTC" << Sample;
    QTest::newRow("end of day") << "E-" << "E-20221231-235959999UTC"
                                << utc(2022, 12, 31, 23, 59, 59, 999);
    // From here on the rows must be refused. The whole name has to be prefix, stamp and "UTC", so
    // a file suffix, a path or a trailing blank is enough to make the result invalid.
    QTest::newRow("file suffix") << "E-" << "E-20221029-152129692UTC.png" << invalid;
    QTest::newRow("path") << "A-" << "../A-20221029-152129692UTC" << invalid;
    QTest::newRow("trailing blank") << "A-" << "A-20221029-152129692UTC " << invalid;
    QTest::newRow("other prefix") << "A-" << "C-20221029-152129692UTC" << invalid;
    QTest::newRow("month 13") << "A-" << "A-20221329-152129692UTC" << invalid;
    QTest::newRow("hour 24") << "A-" << "A-20221029-242129692UTC" << invalid;
    QTest::newRow("short millis") << "A-" << "A-20221029-15212969UTC" << invalid;
    // The sign keeps the length right: "+0221029" has eight characters. A check of length followed
    // by a lenient number conversion would let it through.
    QTest::newRow("sign") << "A-" << "A-+0221029-152129692UTC" << invalid;
    // These characters count as digits in Unicode, so a test such as `QChar::isDigit()` would
    // accept them; the stamp takes ASCII digits only.
    QTest::newRow("non-ASCII digits") << "A-" << QString::fromUtf8("A-٢٠٢٢1029-152129692UTC")
                                      << invalid;
    QTest::newRow("empty") << "A-" << "" << invalid;
}

void TestTimestamp::fromFileName()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = TimeStamp::FromFileName(prefix, name);
    // Validity is compared first, and the instant only for rows that expect one, so refused names
    // are judged by `isValid()` alone.
    QCOMPARE(parsed.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(parsed, expected);
}

void TestTimestamp::fromRawUtcCarriesUtc()
{
    const QDateTime parsed = TimeStamp::FromRawUTC(QStringLiteral("20221029-152129692"));
    // A stamp parsed as local time would show the Kolkata offset here, 5.5 hours or 19800 seconds.
    QCOMPARE(parsed.offsetFromUtc(), 0);
    QCOMPARE(TimeStamp::ForGUIUTC(parsed, true), QStringLiteral("2022-10-29 15:21:29.692 UTC"));
    QCOMPARE(TimeStamp::ForGUI(parsed), QStringLiteral("2022-10-29 15:21:29.692"));
    // In a regular expression `$` also matches just before a final line feed, so a pattern ending
    // that way would accept this text.
    QVERIFY(!TimeStamp::FromRawUTC(QStringLiteral("20221029-152129692\n")).isValid());
}

void TestTimestamp::fixedFormats_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    // Same instant as `Sample`, held at UTC+2. `ForGUI()` prints the clock of the zone it is held
    // in, 17:21, while `ForGUIUTC()` converts back to 15:21.
    const QDateTime rome = Sample.toTimeZone(QTimeZone("Europe/Rome"));
    QTest::newRow("gui") << "ForGUI" << Sample << "2022-10-29 15:21:29.692";
    QTest::newRow("gui own zone") << "ForGUI" << rome << "2022-10-29 17:21:29.692";
    QTest::newRow("short") << "ForGUIShort" << Sample << "29/10/22 15:21";
    QTest::newRow("utc") << "ForGUIUTC" << rome << "2022-10-29 15:21:29.692";
    QTest::newRow("utc suffix") << "ForGUIUTCSuffix" << rome << "2022-10-29 15:21:29.692 UTC";
}

// The table names the function as text. Names other than "ForGUI" and "ForGUIShort" go to
// `ForGUIUTC()`, where the ending "Suffix" switches on the trailing " UTC".
void TestTimestamp::fixedFormats()
{
    QFETCH(QString, operation);
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QString text;
    if (operation == QLatin1String("ForGUI"))
        text = TimeStamp::ForGUI(time);
    else if (operation == QLatin1String("ForGUIShort"))
        text = TimeStamp::ForGUIShort(time);
    else
        text = TimeStamp::ForGUIUTC(time, operation.endsWith(QLatin1String("Suffix")));
    QCOMPARE(text, expected);
}

void TestTimestamp::formatMilliseconds_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("milliseconds dropped") << qint64(999) << "00:00:00";
    // 3723004 = 3600000 + 120000 + 3000 + 4; the last 4 ms are cut off, not rounded.
    QTest::newRow("1h 2m 3s 4ms") << qint64(3723004) << "01:02:03";
    // Hours do not wrap into days: 90000000 / 3600000 = 25. They also grow past two digits, as the
    // next row shows with 100.
    QTest::newRow("past a day") << qint64(90000000) << "25:00:00";
    QTest::newRow("three-digit hours") << qint64(360000000) + 59999 << "100:00:59";
}

void TestTimestamp::formatMilliseconds()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, expected);
    QCOMPARE(TimeStamp::formatMilliseconds(milliseconds), expected);
}

void TestTimestamp::durationForGui_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    // Numbers are not padded and the units stay plural even for 1. Milliseconds are dropped, so
    // 23:59:59.999 still reads 59 seconds.
    QTest::newRow("unpadded") << QTime(1, 2, 3) << "1 hours and 2 minutes and 3 seconds";
    QTest::newRow("zero") << QTime(0, 0) << "0 hours and 0 minutes and 0 seconds";
    QTest::newRow("last second") << QTime(23, 59, 59, 999)
                                 << "23 hours and 59 minutes and 59 seconds";
}

void TestTimestamp::durationForGui()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(TimeStamp::DurationForGUI(time), expected);
}

void TestTimestamp::setDisplayTimeZone_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("name");
    // Built while the table is filled, after `initTestCase()` has set TZ, so it names the zone the
    // tests run in.
    const QString system =
        QStringLiteral("System (%1)").arg(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    // Blanks and case are ignored for "system". The id is stored in lower case, while the display
    // name also tells which zone that currently is.
    QTest::newRow("system with blanks") << "  System " << "system" << system;
    QTest::newRow("system upper case") << "SYSTEM" << "system" << system;
    QTest::newRow("zone") << "Europe/Rome" << "Europe/Rome" << "Europe/Rome";
    QTest::newRow("zone trimmed") << "\tEurope/Rome " << "Europe/Rome" << "Europe/Rome";
    QTest::newRow("unknown") << "Mars/Olympus_Mons" << "UTC" << "UTC";
    QTest::newRow("empty") << "" << "UTC" << "UTC";
    QTest::newRow("blank") << "   " << "UTC" << "UTC";
}

void TestTimestamp::setDisplayTimeZone()
{
    QFETCH(QString, given);
    QFETCH(QString, storedId);
    QFETCH(QString, name);
    // Starting from Tokyo shows that an unknown or blank zone really sets UTC. Starting from UTC,
    // a call that left the old zone in place would pass as well.
    TimeStamp::SetDisplayTimeZone(QStringLiteral("Asia/Tokyo"));
    TimeStamp::SetDisplayTimeZone(given);
    QCOMPARE(TimeStamp::DisplayTimeZoneId(), storedId);
    QCOMPARE(TimeStamp::DisplayTimeZoneName(), name);
}

void TestTimestamp::forGuiDisplayInZone()
{
    TimeStamp::SetDisplayTimeZone(QStringLiteral("Europe/Rome"));
    // Summer time still holds on 29 October 2022 in Rome.
    QCOMPARE(TimeStamp::ForGUIDisplay(Sample, false), QStringLiteral("2022-10-29 17:21:29.692"));
    QCOMPARE(TimeStamp::ForGUIDisplay(Sample, true),
             QStringLiteral("2022-10-29 17:21:29.692 Europe/Rome"));
    TimeStamp::SetDisplayTimeZone(QStringLiteral("system"));
    // Kolkata is 5:30 ahead: 15:21 + 5:30 = 20:51.
    QCOMPARE(TimeStamp::ForGUIDisplay(Sample, false), QStringLiteral("2022-10-29 20:51:29.692"));
}

void TestTimestamp::localeFormatsInDisplayZone()
{
    // The locale sits in the `SystemVars` singleton and `cleanup()` does not touch it, so a slot
    // added after this one would start with Italian names.
    SystemVars::GetInstance()->setLocale(QStringLiteral("it"));
    TimeStamp::SetDisplayTimeZone(QStringLiteral("Europe/Rome"));
    QCOMPARE(TimeStamp::ForGUIClock(Sample), QStringLiteral("sab ott 29 2022 - 17:21:29"));
    QCOMPARE(TimeStamp::ForGrid(Sample), QStringLiteral("29 ott 2022 - 17:21:29"));
}

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
