/*
 * Checks isSafeUpdateUrl with a table: Qt Test runs judges() once for each row of judges_data(),
 * and a row pairs an address with the verdict expected for it.
 */
#include "platform/packageupdate/safeupdateurl.h"

#include <QTest>

class TestSafeUpdateUrl : public QObject
{
    Q_OBJECT

private slots:
    void judges_data();
    void judges();
};

void TestSafeUpdateUrl::judges_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("safe");
    QTest::newRow("https") << "https://content.example/updates/latest.json" << true;
    QTest::newRow("any port") << "https://127.0.0.1:8443/latest.json" << true;
    QTest::newRow("no path") << "https://content.example" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("http") << "http://content.example/latest.json" << false;
    QTest::newRow("no host") << "https:///latest.json" << false;
    QTest::newRow("user") << "https://me@content.example/latest.json" << false;
    // The user information is present but has no text, as are the query and fragment in two rows
    // below, so asking only whether the text is empty would let these through.
    QTest::newRow("empty user information") << "https://@content.example/latest.json" << false;
    QTest::newRow("password") << "https://me:pw@content.example/latest.json" << false;
    QTest::newRow("query") << "https://content.example/latest.json?a=1" << false;
    QTest::newRow("empty query") << "https://content.example/latest.json?" << false;
    QTest::newRow("fragment") << "https://content.example/latest.json#top" << false;
    QTest::newRow("empty fragment") << "https://content.example/latest.json#" << false;
    // %25 stands for a percent sign: a%2525b decodes once to a%25b and a second time to a%b.
    QTest::newRow("encoded percent") << "https://content.example/a%2525b" << false;
    QTest::newRow("encoded backslash") << "https://content.example/a%5Cb" << false;
    QTest::newRow("encoded dot segment") << "https://content.example/a/%2E%2E/b" << false;
    QTest::newRow("dot segment") << "https://content.example/a/%2E/b" << false;
}

void TestSafeUpdateUrl::judges()
{
    QFETCH(QString, url);
    QFETCH(bool, safe);
    // TolerantMode lets QUrl repair some malformed input first, so the verdict is on the parsed
    // URL.
    QCOMPARE(isSafeUpdateUrl(QUrl(url, QUrl::TolerantMode)), safe);
}

QTEST_GUILESS_MAIN(TestSafeUpdateUrl)

#include "tst_safeupdateurl.moc"
