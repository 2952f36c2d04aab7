#include "review/acquisitioninfo/archivejson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ctime>

class TestArchiveJson : public QObject
{
    Q_OBJECT

private slots:
    // A local zone far from UTC, so that a timestamp read in it would shift.
    void initTestCase()
    {
        qputenv("TZ", "Pacific/Kiritimati");
        tzset();
    }

    // Each value as the member "v" of a JSON object; "missing" has none.
    void text_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string kept untrimmed") << QByteArray(R"({"v":" 200 "})") << " 200 ";
        QTest::newRow("empty string") << QByteArray(R"({"v":""})") << "";
        QTest::newRow("integer") << QByteArray(R"({"v":200})") << "200";
        QTest::newRow("integer written as decimal") << QByteArray(R"({"v":200.0})") << "200";
        QTest::newRow("negative") << QByteArray(R"({"v":-3})") << "-3";
        QTest::newRow("fraction rounded") << QByteArray(R"({"v":1.6})") << "2";
        QTest::newRow("14 digits, no exponent")
            << QByteArray(R"({"v":20200101000000})") << "20200101000000";
        QTest::newRow("true") << QByteArray(R"({"v":true})") << "";
        QTest::newRow("false") << QByteArray(R"({"v":false})") << "";
        QTest::newRow("null") << QByteArray(R"({"v":null})") << "";
        QTest::newRow("array") << QByteArray(R"({"v":["200"]})") << "";
        QTest::newRow("object") << QByteArray(R"({"v":{"code":"200"}})") << "";
        QTest::newRow("missing") << QByteArray(R"({"w":"200"})") << "";
    }
    void text()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QVERIFY(!object.isEmpty());
        QCOMPARE(jsonText(object.value(QLatin1String("v"))), expected);
    }

    // An empty expectation: not a capture timestamp.
    void timestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "20240229123456"
                               << "2024-02-29T12:34:56Z";
        QTest::newRow("last second of a year") << "20201231235959"
                                               << "2020-12-31T23:59:59Z";
        QTest::newRow("midnight") << "20200101000000"
                                  << "2020-01-01T00:00:00Z";
        QTest::newRow("29 February, other year") << "20230229000000"
                                                 << "";
        QTest::newRow("month 13") << "20201301000000"
                                  << "";
        QTest::newRow("day 0") << "20200100000000"
                               << "";
        QTest::newRow("hour 24") << "20200101240000"
                                 << "";
        QTest::newRow("second 60") << "20201231235960"
                                   << "";
        QTest::newRow("12 digits") << "202001010000"
                                   << "";
        QTest::newRow("15 digits") << "202001010000000"
                                   << "";
        QTest::newRow("blank in front") << " 20200101000000"
                                        << "";
        QTest::newRow("letter") << "2020010100000a"
                                << "";
        QTest::newRow("sign") << "+2020010100000"
                              << "";
        QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٠٠١٠١٠٠٠٠٠٠") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void timestamp()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QDateTime time = parseArchiveTimestamp(text);
        QCOMPARE(time.isValid(), !expected.isEmpty());
        if (expected.isEmpty())
            return;
        QCOMPARE(time.timeSpec(), Qt::UTC);
        QCOMPARE(time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")), expected);
        QCOMPARE(time, QDateTime::fromString(expected, Qt::ISODate));
    }
};

QTEST_GUILESS_MAIN(TestArchiveJson)
#include "tst_archivejson.moc"
