/*
 * Checks how report times are read from identifiers and written as text in the configured display
 * zone. identifierTime() turns an identifier into a UTC time, and utcTimeText() and
 * displayTimeText() turn a time into text. The zone is set through TimeStamp, a setting that
 * outlives a single test, so tests that depend on it set it first and construct ReportDisplayZone
 * afterwards.
 */
#include "foundation/timestamp.h"
#include "report/reportdisplayzone.h"

#include <QtTest>

class TestReportDisplayZone : public QObject
{
    Q_OBJECT

private slots:
    void identifierTime_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("well formed") << QStringLiteral("E-20261121-101530123UTC") << true;
        // The form is strict: the suffix is case-sensitive, and a missing prefix or one extra
        // blank is refused. Month 13 has the right shape but is no real date.
        QTest::newRow("lower-case suffix") << QStringLiteral("E-20261121-101530123utc") << false;
        QTest::newRow("no prefix") << QStringLiteral("20261121-101530123UTC") << false;
        QTest::newRow("trailing blank") << QStringLiteral("E-20261121-101530123UTC ") << false;
        QTest::newRow("month 13") << QStringLiteral("E-20261321-101530123UTC") << false;
    }
    void identifierTime()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        const QDateTime time = ReportDisplayZone::identifierTime(id);
        QCOMPARE(time.isValid(), valid);
        if (valid) {
            // The expected time is fixed, so a new valid row must use this same identifier time.
            // The last three digits before the suffix are milliseconds: 101530123 reads as
            // 10:15:30.123.
            QCOMPARE(time, QDateTime(QDate(2026, 11, 21), QTime(10, 15, 30, 123), Qt::UTC));
            QCOMPARE(ReportDisplayZone::utcTimeText(time, true),
                     QStringLiteral("2026-11-21 10:15:30.123 UTC"));
            QCOMPARE(ReportDisplayZone::utcTimeText(time, false),
                     QStringLiteral("2026-11-21 10:15:30.123"));
        } else {
            // An invalid time gives empty text instead of a placeholder, with or without a zone.
            QVERIFY(ReportDisplayZone::utcTimeText(time, true).isEmpty());
            QVERIFY(ReportDisplayZone().displayTimeText(time).isEmpty());
        }
    }

    void displayTimeText_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        // Noon makes the shifts easy to check: plus 5:45 gives 17:45, and minus 3:30 gives 08:30.
        // In January the northern zones used here are not on summer time.
        const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
        QTest::newRow("Kathmandu") << QStringLiteral("Asia/Kathmandu") << winter
                                   << QStringLiteral("2026-01-15 17:45:00.000 Asia/Kathmandu "
                                                     "UTC+05:45");
        QTest::newRow("St Johns") << QStringLiteral("America/St_Johns") << winter
                                  << QStringLiteral("2026-01-15 08:30:00.000 America/St_Johns "
                                                    "UTC-03:30");
        // The zone is named once: a label that says the offset is not followed by it.
        QTest::newRow("UTC") << QStringLiteral("UTC") << winter
                             << QStringLiteral("2026-01-15 12:00:00.000 UTC");
        QTest::newRow("Etc/UTC") << QStringLiteral("Etc/UTC") << winter
                                 << QStringLiteral("2026-01-15 12:00:00.000 Etc/UTC");
        QTest::newRow("fixed offset") << QStringLiteral("UTC+05:30") << winter
                                      << QStringLiteral("2026-01-15 17:30:00.000 UTC+05:30");
        // The offset is zero, but the name does not say so, so it is still appended, unlike in the
        // UTC rows.
        QTest::newRow("London in winter") << QStringLiteral("Europe/London") << winter
                                          << QStringLiteral("2026-01-15 12:00:00.000 "
                                                            "Europe/London UTC+00:00");
        // An unknown zone falls back to UTC, and the label then reads UTC instead of the
        // configured name.
        QTest::newRow("invalid zone") << QStringLiteral("Nowhere/Atlantis") << winter
                                      << QStringLiteral("2026-01-15 12:00:00.000 UTC");
        // Amsterdam kept local mean time, 00:19:32, until 1937.
        QTest::newRow("offset with seconds")
            << QStringLiteral("Europe/Amsterdam")
            << QDateTime(QDate(1930, 1, 15), QTime(12, 0), Qt::UTC)
            << QStringLiteral("1930-01-15 12:19:32.000 Europe/Amsterdam UTC+00:19:32");
    }
    void displayTimeText()
    {
        QFETCH(QString, configured);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        TimeStamp::SetDisplayTimeZone(configured);
        QCOMPARE(ReportDisplayZone().displayTimeText(time), expected);
    }

    void systemZoneLabel()
    {
        // Must be set before the zone is looked up.
        qputenv("TZ", "Europe/Rome");
        TimeStamp::SetDisplayTimeZone(QStringLiteral("system"));
        const ReportDisplayZone zone;
        QCOMPARE(zone.label, QStringLiteral("System (%1)")
                                 .arg(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
        const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
        // The label check above holds for whichever zone the system reports. The fixed offset is
        // checked only where the TZ value took effect.
        if (QTimeZone::systemTimeZoneId() == "Europe/Rome")
            QVERIFY(zone.displayTimeText(winter).endsWith(
                QStringLiteral("System (Europe/Rome) UTC+01:00")));
    }
};

QTEST_GUILESS_MAIN(TestReportDisplayZone)
#include "tst_reportdisplayzone.moc"
