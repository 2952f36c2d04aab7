/*
 * Checks how a configuration object turns into an authority address and a CA file, and how these
 * become the static defaults that new TimestampRequestOptions start from. The settings are read
 * from the nested "general" object, and an unusable address counts as no authority. The defaults
 * are shared by the whole process, so cleanup() has to clear them between cases.
 */
#include "timestamping/timestampauthority.h"
#include "timestamping/timestamprequestoptions.h"

#include <QJsonObject>
#include <QTest>

class TestTimestampAuthority : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fromConfiguration_data();
    void fromConfiguration();
    void applyWhenNamed();
    void notStampedText();
};

// Qt Test calls this after each test function and each data row, also after a failed one, so a
// default named in one case cannot reach the next.
void TestTimestampAuthority::cleanup()
{
    TimestampRequestOptions::DefaultUrl.clear();
    TimestampRequestOptions::DefaultCaFile.clear();
}

void TestTimestampAuthority::fromConfiguration_data()
{
    QTest::addColumn<QJsonObject>("general");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("caFile");
    QTest::newRow("none") << QJsonObject{{"logEnabled", true}} << "" << "";
    QTest::newRow("named") << QJsonObject{{"timestampAuthorityUrl", "http://127.0.0.1:8/tsr"},
                                          {"timestampAuthorityCaFile", "/etc/tsa/ca.pem"}}
                           << "http://127.0.0.1:8/tsr" << "/etc/tsa/ca.pem";
    QTest::newRow("blanks around") << QJsonObject{{"timestampAuthorityUrl", "  http://t/tsr "}}
                                   << "http://t/tsr" << "";
    QTest::newRow("not a text") << QJsonObject{{"timestampAuthorityUrl", 3}} << "" << "";
    QTest::newRow("a file address names none")
        << QJsonObject{{"timestampAuthorityUrl", "file:///etc/passwd"}} << "" << "";
    QTest::newRow("no host") << QJsonObject{{"timestampAuthorityUrl", "http:///tsr"}} << "" << "";
}

void TestTimestampAuthority::fromConfiguration()
{
    QFETCH(QJsonObject, general);
    QFETCH(QString, url);
    QFETCH(QString, caFile);
    const TimestampAuthority authority =
        TimestampAuthority::fromConfiguration(QJsonObject{{"general", general}});
    QCOMPARE(authority.url, url);
    QCOMPARE(authority.caFile, caFile);
    // The address alone decides whether an authority is named; the CA file plays no part.
    QCOMPARE(authority.isNamed(), !url.isEmpty());
}

// A deployment's own default stays unless the investigator named one.
void TestTimestampAuthority::applyWhenNamed()
{
    TimestampRequestOptions::DefaultUrl = QStringLiteral("http://127.0.0.1:9/deployment");
    TimestampAuthority().applyWhenNamed();
    QCOMPARE(TimestampRequestOptions::DefaultUrl, QString("http://127.0.0.1:9/deployment"));
    TimestampAuthority named{QStringLiteral("http://127.0.0.1:8/tsr"), QStringLiteral("/ca.pem")};
    named.applyWhenNamed();
    QCOMPARE(TimestampRequestOptions().url, QUrl("http://127.0.0.1:8/tsr"));
    QCOMPARE(TimestampRequestOptions().caFile, QString("/ca.pem"));
    QVERIFY(TimestampAuthority::defaultNamed());
    // Unlike applyWhenNamed(), apply() also passes on an empty authority, so the address set above
    // is wiped.
    TimestampAuthority().apply();
    QVERIFY(!TimestampAuthority::defaultNamed());
}

void TestTimestampAuthority::notStampedText()
{
    QCOMPARE(TimestampAuthority::noAuthorityText(),
             QString("not time-stamped: no authority configured"));
    // The text is built from the reason; the outcome code "http_error" must not show up in it.
    TimestampRequestTiming refused;
    refused.outcome = QStringLiteral("http_error");
    refused.reason = QStringLiteral("Connection refused");
    QCOMPARE(TimestampAuthority::notStampedText(refused),
             QString("not time-stamped: Connection refused"));
}

QTEST_GUILESS_MAIN(TestTimestampAuthority)
#include "tst_timestampauthority.moc"
