/*
 * Checks the time zone list offered for display and the two text helpers for offsets and city
 * labels. The list tests call build() with a current zone and the fixed instant summer, then
 * examine the returned maps: UTC first, the system zone second, the rest by offset and name. The
 * expected texts rest on the locale and system zone that initTestCase() settles before any other
 * test runs.
 */
#include "platform/settings/displaytimezones.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

namespace {

// A summer day: the system zone (TZ=Europe/Berlin) is two hours ahead, its
// Windows zone carries its standard offset of one hour.
const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);

QVariantMap entryWithId(const QVariantList &entries, const QString &id)
{
    for (const QVariant &entry : entries) {
        if (entry.toMap().value("id").toString() == id)
            return entry.toMap();
    }
    return {};
}

// An entry without a windowsId reads as empty text and so does not match a real id. No match gives
// an empty map, which startsWithUtcAndSystem() uses to show that the Windows UTC zone is not
// listed.
QVariantMap entryOfWindowsZone(const QVariantList &entries, const QString &windowsId)
{
    for (const QVariant &entry : entries) {
        if (entry.toMap().value("windowsId").toString() == windowsId)
            return entry.toMap();
    }
    return {};
}

} // namespace

class TestDisplayTimeZones : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void writesOffsets_data();
    void writesOffsets();
    void labelsCities_data();
    void labelsCities();

    void startsWithUtcAndSystem();
    void ordersByOffsetThenName();
    void findsCurrentZone_data();
    void findsCurrentZone();
};

void TestDisplayTimeZones::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The zone comes from the environment the test is started in. With any other zone the run
    // stops here, before the tests that expect Berlin's offsets.
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
}

void TestDisplayTimeZones::writesOffsets_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "UTC+00:00";
    QTest::newRow("half hour east") << 19800 << "UTC+05:30";
    QTest::newRow("half hour west") << -12600 << "UTC-03:30";
    QTest::newRow("seconds") << 20 << "UTC+00:00:20";
    // The sign covers the whole value: -3620 is -(3600 + 20), so one hour, no minutes and twenty
    // seconds. The seconds part is left out when it is zero.
    QTest::newRow("seconds west") << -3620 << "UTC-01:00:20";
    QTest::newRow("fourteen hours") << 50400 << "UTC+14:00";
}

void TestDisplayTimeZones::writesOffsets()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(DisplayTimeZones::utcOffsetText(seconds), text);
}

void TestDisplayTimeZones::labelsCities_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("label");
    // The region before the first slash is dropped, the next slash becomes a comma and a blank,
    // and underscores become blanks.
    QTest::newRow("sub-area") << "America/Argentina/Buenos_Aires" << "Argentina, Buenos Aires";
    QTest::newRow("blanks") << "Europe/Isle_of_Man" << "Isle of Man";
    QTest::newRow("ocean") << "Indian/Maldives" << "Maldives";
    QTest::newRow("no region") << "UTC" << "";
    QTest::newRow("other region") << "Etc/GMT+5" << "";
    // The region is matched with its case, so this text gets no label.
    QTest::newRow("region in other case") << "europe/Paris" << "";
}

void TestDisplayTimeZones::labelsCities()
{
    QFETCH(QString, zone);
    QFETCH(QString, label);
    QCOMPARE(DisplayTimeZones::ianaCityLabel(zone), label);
}

void TestDisplayTimeZones::startsWithUtcAndSystem()
{
    const QVariantList zones = DisplayTimeZones::build("UTC", summer);

    QVERIFY(zones.size() > 100);
    const QVariantMap utc = zones.at(0).toMap();
    QCOMPARE(utc.value("id").toString(), QString("UTC"));
    QCOMPARE(utc.value("name").toString(), QString("(UTC+00:00) UTC"));
    QCOMPARE(utc.value("offsetSeconds").toInt(), 0);
    QVERIFY(utc.value("aliases").toStringList().contains("Etc/UTC"));
    // The whole map is compared, so a further key such as aliases in the system entry would fail
    // here.
    QCOMPARE(zones.at(1).toMap(),
             QVariantMap({{"id", "system"},
                          {"name", "(UTC+02:00) System time (Europe/Berlin)"},
                          {"offsetSeconds", 7200}}));
    // The Windows zone of the system zone carries its standard offset, and
    // the Windows UTC zone has no entry of its own.
    const QVariantMap berlin = entryOfWindowsZone(zones, "W. Europe Standard Time");
    QCOMPARE(berlin.value("id").toString(), QString("Europe/Berlin"));
    QCOMPARE(berlin.value("offsetSeconds").toInt(), 3600);
    QCOMPARE(berlin.value("name").toString(),
             QString("(UTC+01:00) Berlin - Central European Standard Time"));
    QVERIFY(berlin.value("aliases").toStringList().contains("Europe/Rome"));
    QVERIFY(entryOfWindowsZone(zones, "UTC").isEmpty());
}

void TestDisplayTimeZones::ordersByOffsetThenName()
{
    const QVariantList zones = DisplayTimeZones::build("UTC", summer);
    // Starts at 3 so that the first pair compared is entries 2 and 3. UTC and the system zone keep
    // places 0 and 1 whatever their offsets are.
    for (int index = 3; index < zones.size(); ++index) {
        const QVariantMap before = zones.at(index - 1).toMap();
        const QVariantMap after = zones.at(index).toMap();
        const int offsetBefore = before.value("offsetSeconds").toInt();
        const int offsetAfter = after.value("offsetSeconds").toInt();
        QVERIFY2(offsetBefore < offsetAfter
                     || (offsetBefore == offsetAfter
                         && QString::localeAwareCompare(before.value("name").toString(),
                                                        after.value("name").toString())
                             < 0),
                 qPrintable(before.value("name").toString() + " before "
                            + after.value("name").toString()));
    }
}

void TestDisplayTimeZones::findsCurrentZone_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("added");        // an entry of its own beside the Windows zones
    QTest::addColumn<QString>("selectedName"); // of the entry whose id or alias it is; "" none

    QTest::newRow("UTC") << "UTC" << false << "(UTC+00:00) UTC";
    QTest::newRow("system") << "system" << false << "(UTC+02:00) System time (Europe/Berlin)";
    QTest::newRow("alias of the Windows UTC zone") << "Etc/GMT" << false << "(UTC+00:00) UTC";
    QTest::newRow("default zone of a Windows zone")
        << "Europe/Berlin" << false << "(UTC+01:00) Berlin - Central European Standard Time";
    // Rome shares its Windows zone with Berlin and gets no entry of its own. The entry keeps the
    // name with Berlin in it, but its id must become Europe/Rome, as findsCurrentZone() checks.
    QTest::newRow("other zone of a Windows zone")
        << "Europe/Rome" << false << "(UTC+01:00) Berlin - Central European Standard Time";
    QTest::newRow("fixed offset no Windows zone lists")
        << "UTC+05:30" << true << "(UTC+05:30) Coordinated Universal Time +05:30";
    QTest::newRow("not a zone") << "Nowhere/Atlantis" << false << "";
}

void TestDisplayTimeZones::findsCurrentZone()
{
    QFETCH(QString, current);
    QFETCH(bool, added);
    QFETCH(QString, selectedName);

    const QVariantList zones = DisplayTimeZones::build(current, summer);
    // This list includes the Windows UTC zone, which the fixed first entry stands for in zones;
    // hence the one taken off in the count below.
    const QVariantList windows = DisplayTimeZones::windowsEntries(current, summer);

    // Every Windows zone but UTC has its entry, after UTC and the system zone.
    QCOMPARE(zones.size(), 2 + windows.size() - 1 + (added ? 1 : 0));
    QVariantMap selected;
    // The loop goes on after a match so that a second matching entry fails the test. For a text
    // that is no zone nothing matches, and the empty map yields the empty name expected.
    for (const QVariant &entry : zones) {
        if (DisplayTimeZones::matches(entry.toMap(), current)) {
            QVERIFY2(selected.isEmpty(), "one entry stands for the zone");
            selected = entry.toMap();
        }
    }
    QCOMPARE(selected.value("name").toString(), selectedName);
    // The settings window selects by id first: a Windows zone's entry takes
    // the current id.
    if (!selectedName.isEmpty() && current != "Etc/GMT")
        QCOMPARE(selected.value("id").toString(), current);
    if (added) {
        const QVariantMap entry = entryWithId(zones, current);
        QCOMPARE(entry.value("offsetSeconds").toInt(), 19800);
        // The added entry must be sorted in and not just appended: the one before it has the same
        // offset, 5 * 3600 + 30 * 60 = 19800 seconds.
        const int index = zones.indexOf(entry);
        QCOMPARE(zones.at(index - 1).toMap().value("offsetSeconds").toInt(), 19800);
    }
}

QTEST_GUILESS_MAIN(TestDisplayTimeZones)

#include "tst_displaytimezones.moc"
