#include "review/acquisitioninfo/searchdate.h"

#include <QTest>

namespace {
// What the out date holds before each call: a failure must leave it.
const QDate Earlier(1999, 12, 31);
}

class TestSearchDate : public QObject
{
    Q_OBJECT

private slots:
    // An invalid expected date with ok: the end is open.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plain") << "2024-03-05" << true << QDate(2024, 3, 5);
        QTest::newRow("blanks around") << " \t2024-03-05 \n" << true << QDate(2024, 3, 5);
        QTest::newRow("29 February, leap year") << "2024-02-29" << true << QDate(2024, 2, 29);
        QTest::newRow("29 February, 2000") << "2000-02-29" << true << QDate(2000, 2, 29);
        QTest::newRow("29 February, other year") << "2023-02-29" << false << Earlier;
        QTest::newRow("29 February, 1900") << "1900-02-29" << false << Earlier;
        QTest::newRow("30 February") << "2024-02-30" << false << Earlier;
        QTest::newRow("month 13") << "2024-13-01" << false << Earlier;
        QTest::newRow("month without zero") << "2024-3-05" << false << Earlier;
        QTest::newRow("day without zero") << "2024-03-5" << false << Earlier;
        QTest::newRow("two-digit year") << "24-03-05" << false << Earlier;
        QTest::newRow("slashes") << "2024/03/05" << false << Earlier;
        QTest::newRow("with a time") << "2024-03-05T00:00" << false << Earlier;
        QTest::newRow("blank inside") << "2024-03 -05" << false << Earlier;
        QTest::newRow("empty") << "" << true << QDate();
        QTest::newRow("blank") << "  \t " << true << QDate();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, expected);
        QDate date = Earlier;
        QString error;
        QCOMPARE(parseSearchDate(text, QStringLiteral("Start date"), date, &error), ok);
        QCOMPARE(date, expected);
        QCOMPARE(error, ok ? QString() : QStringLiteral("Start date must use YYYY-MM-DD."));
    }

    void labelNamesTheField()
    {
        QDate date;
        QString error;
        QVERIFY(!parseSearchDate(QStringLiteral("2024-1-1"), QStringLiteral("End date"), date,
                                 &error));
        QCOMPARE(error, QStringLiteral("End date must use YYYY-MM-DD."));
        QVERIFY(!parseSearchDate(QStringLiteral("tomorrow"), QStringLiteral("%2 date"), date));
    }
};

QTEST_GUILESS_MAIN(TestSearchDate)
#include "tst_searchdate.moc"
