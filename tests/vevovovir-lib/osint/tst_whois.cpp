#include "foundation/systemvars.h"
#include "osint/publicsuffixlist.h"
#include "osint/whois.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QFile>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTest>

namespace {

const QString Token = QStringLiteral("whois-bearer-token-7");
const QByteArray Record = QByteArrayLiteral("Domain Name: LABEL.CO.UK\r\n"
                                            "Registrant: Zo\xc3\xab Smith\r\n");
const int LongDeadlineMs = 60000;

// The value of the key as a web server reads a query string, where '+' is a
// blank; "<none>" when the key is missing.
QString formValue(const QByteArray &target, const QByteArray &key)
{
    const QByteArray query = target.mid(target.indexOf('?') + 1);
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0 || pair.left(equals) != key)
            continue;
        QByteArray value = pair.mid(equals + 1);
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return QStringLiteral("<none>");
}

// Nothing the lookup logs may carry the token.
void verifyTokenNotLogged(const LogCapture &log)
{
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(Token), qPrintable(line));
}

} // namespace

class TestWhoIs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lookupName_data();
    void lookupName();
    void fetchesRecord();
    void queryEncoding_data();
    void queryEncoding();
    void errorAnswerIsNoRecord_data();
    void errorAnswerIsNoRecord();
    void redirectElsewhereRefused();
    void tokenOnlyToSafeAddresses_data();
    void tokenOnlyToSafeAddresses();

private:
    void setServiceAddress(const QString &url) { SystemVars::GetInstance()->whoisPage = url; }

    LocalHttpServer m_server;
};

void TestWhoIs::initTestCase()
{
    QVERIFY2(QFile::exists(PublicSuffixList::SystemListPath),
             "the publicsuffix package is not installed");
    QVERIFY(m_server.listen());
}

void TestWhoIs::init()
{
    m_server.clearRequests();
    setServiceAddress(m_server.url(QStringLiteral("/whois")));
}

void TestWhoIs::cleanup()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestWhoIs::lookupName_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("name");
    // Names whose last two labels are their registrable domain, as they were.
    QTest::newRow("four labels") << "a.b.c.example" << "c.example";
    QTest::newRow("two labels") << "example.org" << "example.org";
    QTest::newRow("www host") << "www.example.org" << "example.org";
    QTest::newRow("no dot") << "intranet" << "intranet";
    QTest::newRow("localhost") << "localhost" << "localhost";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("public suffix itself") << "co.uk" << "co.uk";
    // Under a suffix of more than one label the last two labels are the suffix.
    QTest::newRow("co.uk") << "label.co.uk" << "label.co.uk";
    QTest::newRow("host under co.uk") << "www.label.co.uk" << "label.co.uk";
    QTest::newRow("com.au") << "shop.example.com.au" << "example.com.au";
    QTest::newRow("wildcard") << "x.a.b.ck" << "a.b.ck";
    QTest::newRow("exception") << "a.www.ck" << "www.ck";
    QTest::newRow("wildcard two deep") << "x.a.b.kawasaki.jp" << "a.b.kawasaki.jp";
    QTest::newRow("exception two deep") << "x.city.kawasaki.jp" << "city.kawasaki.jp";
    QTest::newRow("hosting service") << "user.github.io" << "github.io";
    // www as the registered label itself is kept: dropping it asks for a suffix.
    QTest::newRow("www registered") << "www.org" << "www.org";
    QTest::newRow("www registered, host") << "a.www.org" << "www.org";
    QTest::newRow("IDN in Unicode") << QString::fromUtf8("www.食狮.公司.cn")
                                    << QString::fromUtf8("食狮.公司.cn");
    QTest::newRow("IDN in ACE") << "www.xn--85x722f.xn--55qx5d.cn" << "xn--85x722f.xn--55qx5d.cn";
    QTest::newRow("upper case") << "WWW.Label.CO.UK" << "Label.CO.UK";
    QTest::newRow("trailing dot") << "www.label.co.uk." << "label.co.uk";
    QTest::newRow("suffix, trailing dot") << "co.uk." << "co.uk";
    QTest::newRow("single label, trailing dot") << "localhost." << "localhost";
    QTest::newRow("IPv4") << "192.168.10.20" << "192.168.10.20";
    QTest::newRow("IPv6") << "2001:db8::1:2" << "2001:db8::1:2";
    QTest::newRow("IPv4 in IPv6") << "::ffff:10.0.0.1" << "::ffff:10.0.0.1";
}

void TestWhoIs::lookupName()
{
    QFETCH(QString, domain);
    QFETCH(QString, name);
    QCOMPARE(WhoIs::lookupName(domain), name);
}

void TestWhoIs::fetchesRecord()
{
    m_server.setResponse("/whois?domain=label.co.uk", 200, Record,
                         {{"Content-Type", "text/plain; charset=utf-8"}});
    LogCapture log;
    QCOMPARE(WhoIs::doWhoIs(QStringLiteral("www.label.co.uk"), Token), QString::fromUtf8(Record));
    QCOMPARE(m_server.requests().size(), 1);
    const LocalHttpServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Authorization"), "Bearer " + Token.toUtf8());
    QCOMPARE(log.messagesContaining(QStringLiteral("doWhoIs  www.label.co.uk")).size(), 1);
    QVERIFY(log.messagesContaining(QStringLiteral("doWhoIs Fail")).isEmpty());
    verifyTokenNotLogged(log);
}

void TestWhoIs::queryEncoding_data()
{
    QTest::addColumn<QString>("path"); // of the service address
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("name"); // as the service reads it
    QTest::addColumn<QByteArray>("otherKey");
    QTest::newRow("query delimiters") << "/whois" << "x&y=z#q.com" << "x&y=z#q.com"
                                      << QByteArray();
    QTest::newRow("plus and blank") << "/whois" << "a+b c.com" << "a+b c.com" << QByteArray();
    QTest::newRow("percent") << "/whois" << "a%41.com" << "a%41.com" << QByteArray();
    QTest::newRow("Unicode") << "/whois" << QString::fromUtf8("bücher.de")
                             << QString::fromUtf8("bücher.de") << QByteArray();
    QTest::newRow("empty") << "/whois" << "" << "" << QByteArray();
    QTest::newRow("address with a query") << "/whois?key=1" << "example.org" << "example.org"
                                          << QByteArray("key");
}

void TestWhoIs::queryEncoding()
{
    QFETCH(QString, path);
    QFETCH(QString, domain);
    QFETCH(QString, name);
    QFETCH(QByteArray, otherKey);
    setServiceAddress(m_server.url(path));
    WhoIs::lookup(domain, Token, LongDeadlineMs);
    QCOMPARE(m_server.requests().size(), 1);
    const QByteArray target = m_server.requests().first().target;
    QVERIFY2(target.startsWith(path.section(QLatin1Char('?'), 0, 0).toUtf8() + '?'),
             target.constData());
    QCOMPARE(formValue(target, "domain"), name);
    QCOMPARE(target.count('&'), otherKey.isEmpty() ? 0 : 1);
    if (!otherKey.isEmpty())
        QCOMPARE(formValue(target, otherKey), QStringLiteral("1"));
}

void TestWhoIs::errorAnswerIsNoRecord_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("error"); // a pattern
    QTest::newRow("server error") << 500 << QByteArray("whois backend down") << 0 << false
                                  << LongDeadlineMs << "^WHOIS request failed: .*Internal Server";
    QTest::newRow("not found") << 404 << QByteArray("{\"error\":\"no such domain\"}") << 0
                               << false << LongDeadlineMs << "^WHOIS request failed: ";
    QTest::newRow("token refused") << 401 << QByteArray() << 0 << false << LongDeadlineMs
                                   << "^WHOIS request failed: ";
    QTest::newRow("no content") << 204 << QByteArray() << 0 << false << LongDeadlineMs
                                << "^the WHOIS service answered without a record$";
    QTest::newRow("empty") << 200 << QByteArray() << 0 << false << LongDeadlineMs
                           << "^the WHOIS service answered without a record$";
    QTest::newRow("blanks") << 200 << QByteArray(" \r\n\t\r\n") << 0 << false << LongDeadlineMs
                            << "^the WHOIS service answered without a record$";
    QTest::newRow("binary") << 200 << QByteArray("PK\x03\x04\x00\x00garbage", 14) << 0 << false
                            << LongDeadlineMs
                            << "^the WHOIS service answered with something other than text$";
    QTest::newRow("not UTF-8") << 200 << QByteArray("Registrant: Zo\xeb\xff") << 0 << false
                               << LongDeadlineMs
                               << "^the WHOIS service answered with something other than text$";
    QTest::newRow("redirect without target") << 302 << QByteArray("moved") << 0 << false
                                             << LongDeadlineMs << "^WHOIS request failed: ";
    QTest::newRow("multiple choices") << 300 << QByteArray("a.example\nb.example") << 0 << false
                                      << LongDeadlineMs
                                      << "^the WHOIS service answered with HTTP status 300$";
    QTest::newRow("silent server") << 200 << Record << -1 << false << 300
                                   << "^WHOIS request timed out after 300 ms$";
    QTest::newRow("answer too large") << 200 << QByteArray(WhoIs::MaxAnswerBytes + 1, 'a') << 0
                                      << false << LongDeadlineMs
                                      << "^the WHOIS answer is larger than 1048576 bytes$";
    QTest::newRow("connection dropped") << 200 << Record << 0 << true << LongDeadlineMs
                                        << "^WHOIS request failed: ";
}

void TestWhoIs::errorAnswerIsNoRecord()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(bool, drop);
    QFETCH(int, deadlineMs);
    QFETCH(QString, error);
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    response.delayMs = delayMs;
    response.closeWithoutAnswer = drop;
    m_server.setResponse("/whois?domain=example.org", response);
    LogCapture log;
    const WhoIs::Result result = WhoIs::lookup(QStringLiteral("example.org"), Token, deadlineMs);
    QCOMPARE(result.record, QString());
    QVERIFY2(QRegularExpression(error).match(result.error).hasMatch(), qPrintable(result.error));
    // Qt sends a GET once more when the connection closes without an answer.
    QVERIFY(!m_server.requests().isEmpty());
    QVERIFY(!log.messagesContaining(QStringLiteral("doWhoIs Fail")).isEmpty());
    verifyTokenNotLogged(log);
}

void TestWhoIs::redirectElsewhereRefused()
{
    LocalHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    elsewhere.setResponse("/whois?domain=example.org", 200, Record);
    m_server.setRedirect("/whois?domain=example.org",
                         elsewhere.url(QStringLiteral("/whois?domain=example.org")));
    const WhoIs::Result result =
        WhoIs::lookup(QStringLiteral("example.org"), Token, LongDeadlineMs);
    QCOMPARE(result.record, QString());
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(m_server.requests().size(), 1);
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestWhoIs::tokenOnlyToSafeAddresses_data()
{
    QTest::addColumn<QString>("address"); // "local", "localhost", "tls" or an address
    QTest::addColumn<QByteArray>("target"); // what reaches the server; empty: nothing
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("http to 127.0.0.1") << "local" << QByteArray("/whois?domain=example.org")
                                       << true << QString();
    QTest::newRow("http to localhost") << "localhost" << QByteArray("/whois?domain=example.org")
                                       << true << QString();
    QTest::newRow("https") << "tls" << QByteArray("/whois?domain=example.org") << true
                           << QString();
    // The server doubles as the proxy: a request elsewhere would reach it.
    QTest::newRow("plain http elsewhere") << "http://whois.example/whois" << QByteArray() << false
                                          << "insecure WHOIS service address refused";
    QTest::newRow("https elsewhere") << "https://whois.example/whois"
                                     << QByteArray("whois.example:443") << false << QString();
    QTest::newRow("other scheme") << "ftp://127.0.0.1/whois" << QByteArray() << false
                                  << "insecure WHOIS service address refused";
    QTest::newRow("no address") << "" << QByteArray() << false
                                << "no WHOIS service address is configured";
}

void TestWhoIs::tokenOnlyToSafeAddresses()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, target);
    QFETCH(bool, withToken);
    QFETCH(QString, refusal);
    LocalHttpServer tls;
    const QSslConfiguration defaultTls = QSslConfiguration::defaultConfiguration();
    if (address == QLatin1String("tls")) {
        QVERIFY(tls.listenTls());
        QSslConfiguration trusting = defaultTls;
        trusting.addCaCertificate(tls.certificate().certificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        tls.setResponse(target, 200, Record);
        address = tls.url(QStringLiteral("/whois"));
    } else if (address == QLatin1String("local")) {
        address = m_server.url(QStringLiteral("/whois"));
    } else if (address == QLatin1String("localhost")) {
        address = m_server.url(QStringLiteral("/whois"), QStringLiteral("localhost"));
    } else {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
    }
    m_server.setResponse("/whois?domain=example.org", 200, Record);
    setServiceAddress(address);
    LogCapture log;
    const WhoIs::Result result = WhoIs::lookup(QStringLiteral("example.org"), Token, 20000);
    QSslConfiguration::setDefaultConfiguration(defaultTls);
    const QList<LocalHttpServer::Request> requests =
        tls.isTls() ? tls.requests() : m_server.requests();
    if (!refusal.isEmpty()) {
        QCOMPARE(result.error, refusal);
        QCOMPARE(log.messagesContaining(QStringLiteral("doWhoIs Fail ") + refusal).size(), 1);
    }
    if (target.isEmpty()) {
        QVERIFY(requests.isEmpty());
        return;
    }
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().target, target);
    QCOMPARE(requests.first().header("Authorization").isNull(), !withToken);
    if (withToken)
        QCOMPARE(result.record, QString::fromUtf8(Record));
    verifyTokenNotLogged(log);
}

QTEST_GUILESS_MAIN(TestWhoIs)
#include "tst_whois.moc"
