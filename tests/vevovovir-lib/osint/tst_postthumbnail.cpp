#include "localhttpserver.h"

#include "osint/postthumbnail.h"

#include <QElapsedTimer>
#include <QtTest>

// The thumbnail of a scraped post: which addresses may be asked, and which
// answers are stored, against an image server of the test's own.
class tst_PostThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isAllowed_data();
    void isAllowed();
    void imageAddress_data();
    void imageAddress();
    void get_data();
    void get();
    void silentServerTimesOut();
    void fetchOnlyAllowedHosts();

private:
    LocalHttpServer server;
};

namespace {

const QStringList Hosts = {QStringLiteral("cdninstagram.com"), QStringLiteral("fbcdn.net")};

} // namespace

void tst_PostThumbnail::initTestCase()
{
    QVERIFY(server.listen());
    server.setResponse("/ok.jpg", 200, "JPEG", {{"Content-Type", "image/jpeg"}});
    server.setResponse("/empty.jpg", 204, QByteArray());
    server.setResponse("/missing.jpg", 404, "<html>Not found</html>");
    server.setResponse("/denied.jpg", 403, "<html>Denied</html>");
    server.setResponse("/failed.jpg", 500, "<html>Error</html>");
    server.setRedirect("/moved.jpg", server.url(QStringLiteral("/ok.jpg")));
    server.setResponse("/huge.jpg", LocalHttpServer::Response::generated(PostThumbnail::MaxBytes + 1));
    LocalHttpServer::Response dropped;
    dropped.closeWithoutAnswer = true;
    server.setResponse("/dropped.jpg", dropped);
    LocalHttpServer::Response silent;
    silent.delayMs = -1;
    server.setResponse("/silent.jpg", silent);
}

void tst_PostThumbnail::isAllowed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("exact host") << QStringLiteral("https://cdninstagram.com/a.jpg") << true;
    QTest::newRow("subdomain") << QStringLiteral("https://scontent-ams2-1.cdninstagram.com/a.jpg") << true;
    QTest::newRow("second host") << QStringLiteral("https://scontent.xx.fbcdn.net/a.jpg") << true;
    QTest::newRow("plain http") << QStringLiteral("http://scontent.cdninstagram.com/a.jpg") << true;
    QTest::newRow("upper case host") << QStringLiteral("https://SCONTENT.CDNINSTAGRAM.COM/a.jpg") << true;
    QTest::newRow("trailing dot") << QStringLiteral("https://scontent.cdninstagram.com./a.jpg") << true;
    QTest::newRow("name as prefix") << QStringLiteral("https://cdninstagram.com.evil.example/a.jpg")
                                    << false;
    QTest::newRow("name as suffix of a label") << QStringLiteral("https://evilcdninstagram.com/a.jpg")
                                               << false;
    QTest::newRow("name in the path") << QStringLiteral("https://evil.example/cdninstagram.com/a.jpg")
                                      << false;
    QTest::newRow("name as user info") << QStringLiteral("https://cdninstagram.com@evil.example/a.jpg")
                                       << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://cdninstagram.com/a.jpg") << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,AAAA") << false;
    QTest::newRow("loopback") << QStringLiteral("http://127.0.0.1/a.jpg") << false;
    QTest::newRow("no host") << QStringLiteral("https:///a.jpg") << false;
    QTest::newRow("relative") << QStringLiteral("/a.jpg") << false;
}

void tst_PostThumbnail::isAllowed()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(PostThumbnail::isAllowed(QUrl(address, QUrl::TolerantMode), Hosts), allowed);
}

void tst_PostThumbnail::imageAddress_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("address");

    QTest::newRow("escaped query") << QStringLiteral("<img alt=\"x\" src=\"https://a.fbcdn.net/i.jpg?a=1&amp;b=2\">")
                                   << 0 << QStringLiteral("https://a.fbcdn.net/i.jpg?a=1&b=2");
    QTest::newRow("source of a later tag") << QStringLiteral("<img alt=\"x\"><img src=\"https://a.fbcdn.net/2.jpg\">")
                                           << 0 << QStringLiteral("https://a.fbcdn.net/2.jpg");
    QTest::newRow("no source") << QStringLiteral("<img alt=\"x\">") << 0 << QString();
    QTest::newRow("cut inside the address") << QStringLiteral("<img src=\"https://a.fbcdn.net/i")
                                            << 0 << QString();
    QTest::newRow("no image tag") << QStringLiteral("<img src=\"https://a.fbcdn.net/i.jpg\">") << -1
                                  << QString();
}

void tst_PostThumbnail::imageAddress()
{
    QFETCH(QString, html);
    QFETCH(int, position);
    QFETCH(QString, address);
    QCOMPARE(PostThumbnail::imageAddress(html, position).toString(), address);
}

void tst_PostThumbnail::get_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("image");

    QTest::newRow("image") << QStringLiteral("/ok.jpg") << QByteArray("JPEG");
    QTest::newRow("no content") << QStringLiteral("/empty.jpg") << QByteArray();
    QTest::newRow("not found") << QStringLiteral("/missing.jpg") << QByteArray();
    QTest::newRow("forbidden") << QStringLiteral("/denied.jpg") << QByteArray();
    QTest::newRow("server error") << QStringLiteral("/failed.jpg") << QByteArray();
    // A redirect could lead off the image hosts.
    QTest::newRow("redirect") << QStringLiteral("/moved.jpg") << QByteArray();
    QTest::newRow("larger than a thumbnail") << QStringLiteral("/huge.jpg") << QByteArray();
    QTest::newRow("connection dropped") << QStringLiteral("/dropped.jpg") << QByteArray();
}

void tst_PostThumbnail::get()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, image);
    QCOMPARE(PostThumbnail::get(QUrl(server.url(path))), image);
}

void tst_PostThumbnail::silentServerTimesOut()
{
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(PostThumbnail::get(QUrl(server.url(QStringLiteral("/silent.jpg"))), 500).isEmpty());
    // Bounded by the time-out, not by the server.
    QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed())));
}

void tst_PostThumbnail::fetchOnlyAllowedHosts()
{
    QList<QUrl> asked;
    const PostThumbnail::Getter getter = [&asked](const QUrl &address) {
        asked.append(address);
        return QByteArray("image");
    };
    const QString allowed = QStringLiteral("<img src=\"https://x.fbcdn.net/a.jpg\">");
    QCOMPARE(PostThumbnail::fetch(allowed, 0, Hosts, getter), QByteArray("image"));
    const QString planted = QStringLiteral("<img src=\"http://127.0.0.1:1/a.jpg\">");
    QVERIFY(PostThumbnail::fetch(planted, 0, Hosts, getter).isEmpty());
    QCOMPARE(asked, QList<QUrl>{QUrl(QStringLiteral("https://x.fbcdn.net/a.jpg"))});
}

QTEST_GUILESS_MAIN(tst_PostThumbnail)
#include "tst_postthumbnail.moc"
