#include "database/requestresponse.h"
#include "foundation/filesystemutil.h"
#include "rulecontextrecords.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qsizetype kMiB = 1048576;

} // namespace

class TestXAPTRuleResponseContexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void responseKeys_data();
    void responseKeys();
    void responseHasBody_data();
    void responseHasBody();
    void statusTexts_data();
    void statusTexts();
    void setCookies_data();
    void setCookies();
    void responseContentType_data();
    void responseContentType();

    void pageLoadKeys_data();
    void pageLoadKeys();
    void pageTitleFromFile_data();
    void pageTitleFromFile();

private:
    QTemporaryDir m_bodies;
};

void TestXAPTRuleResponseContexts::initTestCase()
{
    // The preview limit is fixed at the first context built: take the default.
    qunsetenv("XAPT_RULE_BODY_PREVIEW_BYTES");
    qunsetenv("XAPT_RULE_MAX_BODY_BYTES");
    QVERIFY(m_bodies.isValid());
}

void TestXAPTRuleResponseContexts::responseKeys_data()
{
    addContextKeyColumns();
    const QString url = QStringLiteral("https://shop.test/api/order?id=7");
    const QString headers = QString::fromLatin1(kOrderResponseHeaders);
    const QString body = QStringLiteral(R"({"order":7,"ok"})");
    const QString cookies = QStringLiteral("sid=42; Path=/; HttpOnly\nseen=1");
    addContextKeyRow("page_url", url);
    addContextKeyRow("page_domain", "shop.test");
    addContextKeyRow("remote.hostname", "shop.test");
    addContextKeyRow("remote.ip", "203.0.113.9");
    addContextKeyRow("request.id", 4242);
    addContextKeyRow("request.url", url);
    addContextKeyRow("request.method", "POST");
    addContextKeyRow("request.body", R"({"item":"tea"})");
    addContextKeyRow("request.headers", QString::fromLatin1(kOrderRequestHeaders));
    addContextKeyRow("request.is_main_frame", true);
    addContextKeyRow("response.url", url);
    addContextKeyRow("response.mimetype", "application/json");
    addContextKeyRow("response.body", body);
    addContextKeyRow("response.headers", headers);
    addContextKeyRow("response.status_code", 201);
    addContextKeyRow("request_url", url);
    addContextKeyRow("request_method", "POST");
    addContextKeyRow("request_headers", QString::fromLatin1(kOrderRequestHeaders));
    addContextKeyRow("request_body", R"({"item":"tea"})");
    addContextKeyRow("request_content_type", "application/json");
    addContextKeyRow("request_user_agent", "Mozilla/5.0 (X11; Linux x86_64) Chrome/108.0");
    addContextKeyRow("request_referer", "https://shop.test/cart");
    addContextKeyRow("request_authorization", "Basic dXNlcjpwYXNz");
    addContextKeyRow("request_cookie", "sid=41; theme=dark");
    addContextKeyRow("request_cache_control", "no-cache");
    addContextKeyRow("request_x_request_id", "req-77");
    addContextKeyRow("remote_hostname", "shop.test");
    addContextKeyRow("remote_ip", "203.0.113.9");
    addContextKeyRow("is_main_frame", true);
    addContextKeyRow("response_url", url);
    addContextKeyRow("response_status_code", 201);
    addContextKeyRow("response_status_text", "Created Here");
    addContextKeyRow("response_headers", headers);
    addContextKeyRow("response_body", body);
    addContextKeyRow("response_mimetype", "application/json");
    addContextKeyRow("response_content_type", "application/json; charset=utf-8");
    addContextKeyRow("response_cache_control", "private, max-age=0");
    addContextKeyRow("response_set_cookie", cookies);
    addContextKeyRow("response_x_request_id", "resp-9");
    addContextKeyRow("response_location", "/orders/7");
    addContextKeyRow("ssl/https", true);
    addContextKeyRow("cookie", cookies);
    addContextKeyRow("referer", "https://shop.test/cart");
    addContextKeyRow("has_body", true);
}

void TestXAPTRuleResponseContexts::responseKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    compareContextValue(RuleContexts::responseContext(r.get(), true), path, expected);
}

void TestXAPTRuleResponseContexts::responseHasBody_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<bool>("withoutBodies");
    QTest::addColumn<bool>("withBodies");
    const QString plain = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n");
    const QString length12 = plain + QStringLiteral("Content-Length: 12\r\n");
    const QString chunked = plain + QStringLiteral("Transfer-Encoding: chunked\r\n");
    QTest::newRow("unknown size, length 0") << qint64(-1) << "200"
                                            << "GET" << plain + "Content-Length: 0\r\n"
                                            << false << false;
    QTest::newRow("unknown size, length 12") << qint64(-1) << "200"
                                             << "GET" << length12 << true << false;
    QTest::newRow("unknown size, chunked") << qint64(-1) << "200"
                                           << "GET" << chunked << true << false;
    QTest::newRow("unknown size, neither") << qint64(-1) << "200"
                                           << "GET" << plain << false << false;
    QTest::newRow("unparsable length, chunked") << qint64(-1) << "200"
                                                << "GET" << chunked + "Content-Length: twelve\r\n"
                                                << true << false;
    QTest::newRow("unparsable length alone") << qint64(-1) << "200"
                                             << "GET" << plain + "Content-Length: 1e3\r\n"
                                             << false << false;
    QTest::newRow("length before encoding") << qint64(-1) << "200"
                                            << "GET" << chunked + "Content-Length: 0\r\n"
                                            << false << false;
    QTest::newRow("status 304") << qint64(-1) << "304"
                                << "GET" << length12 << false << false;
    QTest::newRow("status 204") << qint64(-1) << "204"
                                << "GET" << chunked << false << false;
    QTest::newRow("status 101") << qint64(-1) << "101"
                                << "GET" << length12 << false << false;
    QTest::newRow("status 205") << qint64(-1) << "205"
                                << "GET" << length12 << true << false;
    QTest::newRow("method head in lower case") << qint64(-1) << "200"
                                               << "head" << length12 << false << false;
    QTest::newRow("head with an unparsable status") << qint64(-1) << ""
                                                    << "HEAD" << length12 << false << false;
    QTest::newRow("unparsable status falls through") << qint64(-1) << "abc"
                                                     << "GET" << length12 << true << false;
    QTest::newRow("known size 0") << qint64(0) << "200"
                                  << "GET" << length12 << false << false;
    QTest::newRow("known size 5, head, 304") << qint64(5) << "304"
                                             << "HEAD" << plain << true << true;
}

void TestXAPTRuleResponseContexts::responseHasBody()
{
    QFETCH(qint64, size);
    QFETCH(QString, status);
    QFETCH(QString, method);
    QFETCH(QString, headers);
    QFETCH(bool, withoutBodies);
    QFETCH(bool, withBodies);
    const auto r = capturedRecord({QString(), method});
    r->setResponseRawHeaders(headers);
    r->setStatusCode(status);
    r->setResponseBodySize(size);

    compareContextValue(RuleContexts::responseContext(r.get(), false), QStringLiteral("has_body"),
                        withoutBodies);
    compareContextValue(RuleContexts::pageLoadContext(r.get()), QStringLiteral("has_body"),
                        withoutBodies);
    compareContextValue(RuleContexts::responseContext(r.get(), true), QStringLiteral("has_body"),
                        withBodies);
}

void TestXAPTRuleResponseContexts::statusTexts_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonValue>("code");
    QTest::newRow("own reason phrase") << "HTTP/1.1 404 Not Here\r\nServer: x\r\n"
                                       << "404"
                                       << "Not Here" << QJsonValue(404);
    QTest::newRow("own phrase, inner spaces squeezed") << "http/1.0  500   Very   Bad Day \r\n"
                                                       << "500"
                                                       << "Very Bad Day" << QJsonValue(500);
    QTest::newRow("HTTP/2 with 200") << "HTTP/2 200\ncontent-type: text/html\n"
                                     << "200"
                                     << "OK" << QJsonValue(200);
    QTest::newRow("HTTP/2 with 418") << "HTTP/2 418\n"
                                     << "418"
                                     << "" << QJsonValue(418);
    QTest::newRow("no status line, 503") << "Content-Type: text/plain\n"
                                         << "503"
                                         << "Service Unavailable" << QJsonValue(503);
    QTest::newRow("no status line, 410 not in the table") << "Content-Type: text/plain\n"
                                                          << "410"
                                                          << "" << QJsonValue(410);
    QTest::newRow("no headers, 302") << ""
                                     << "302"
                                     << "Found" << QJsonValue(302);
    QTest::newRow("no headers, no status") << ""
                                           << ""
                                           << "" << QJsonValue(QJsonValue::Null);
    QTest::newRow("status not a number") << "HTTP/1.1\r\n"
                                         << "OK"
                                         << "" << QJsonValue(QJsonValue::Null);
    QTest::newRow("phrase even when the code is not a number")
        << "HTTP/1.1 abc Strange\r\n"
        << "abc"
        << "Strange" << QJsonValue(QJsonValue::Null);
}

void TestXAPTRuleResponseContexts::statusTexts()
{
    QFETCH(QString, headers);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(QJsonValue, code);
    const auto r = capturedRecord({});
    r->setResponseRawHeaders(headers);
    r->setStatusCode(status);

    const QJsonObject response = RuleContexts::responseContext(r.get(), true);
    compareContextValue(response, QStringLiteral("response_status_text"), text);
    compareContextValue(response, QStringLiteral("response_status_code"), code);
    compareContextValue(response, QStringLiteral("response.status_code"), code);
    const QJsonObject page = RuleContexts::pageLoadContext(r.get());
    compareContextValue(page, QStringLiteral("page_status_code"), code);
    compareContextValue(page, QStringLiteral("page_load.status_code"), code);
}

void TestXAPTRuleResponseContexts::setCookies_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two lines") << "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Secure\r\n"
                                  "Vary: Cookie\r\nset-cookie: b=2\r\n"
                               << "a=1; Secure\nb=2";
    QTest::newRow("one line") << "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n"
                              << "a=1";
    QTest::newRow("empty one kept in order") << "HTTP/1.1 200 OK\nSet-Cookie:\nSet-Cookie: b=2\n"
                                             << "\nb=2";
    QTest::newRow("none") << "HTTP/1.1 200 OK\r\nCookie: a=1\r\n"
                          << "";
}

void TestXAPTRuleResponseContexts::setCookies()
{
    QFETCH(QString, headers);
    QFETCH(QString, expected);
    const auto r = capturedRecord({QStringLiteral("Cookie: sent=1\r\n")});
    r->setResponseRawHeaders(headers);

    for (RuleContextBuilder builder :
         {RuleContextBuilder::Response, RuleContextBuilder::PageLoad}) {
        const QJsonObject context = buildRuleContext(builder, r.get(), false);
        compareContextValue(context, QStringLiteral("response_set_cookie"), expected);
        compareContextValue(context, QStringLiteral("cookie"), expected);
        compareContextValue(context, QStringLiteral("request_cookie"), "sent=1");
    }
}

void TestXAPTRuleResponseContexts::responseContentType_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("contentType");
    QTest::newRow("header absent") << "HTTP/1.1 200 OK\r\n"
                                   << "text/html"
                                   << "text/html";
    QTest::newRow("header present") << "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=x\r\n"
                                    << "text/plain"
                                    << "text/html; charset=x";
    QTest::newRow("neither") << "HTTP/1.1 200 OK\r\n"
                             << ""
                             << "";
}

void TestXAPTRuleResponseContexts::responseContentType()
{
    QFETCH(QString, headers);
    QFETCH(QString, mimeType);
    QFETCH(QString, contentType);
    const auto r = capturedRecord({});
    r->setResponseRawHeaders(headers);
    r->setResponseMimeType(mimeType);

    const QJsonObject page = RuleContexts::pageLoadContext(r.get());
    compareContextValue(page, QStringLiteral("response_content_type"), contentType);
    compareContextValue(page, QStringLiteral("page_content_type"), contentType);
    compareContextValue(page, QStringLiteral("page_load.content_type"), contentType);
    compareContextValue(page, QStringLiteral("response_mimetype"), mimeType);
    compareContextValue(page, QStringLiteral("response.mimetype"), mimeType);
}

void TestXAPTRuleResponseContexts::pageLoadKeys_data()
{
    addContextKeyColumns();
    const QString url = QStringLiteral("https://shop.test/api/order?id=7");
    addContextKeyRow("page_title", "Order 7 - Shop");
    addContextKeyRow("page_url", url);
    addContextKeyRow("page_referrer", "https://shop.test/cart");
    addContextKeyRow("page_domain", "shop.test");
    addContextKeyRow("page_status_code", 201);
    addContextKeyRow("page_content_type", "application/json; charset=utf-8");
    addContextKeyRow("page_load.url", url);
    addContextKeyRow("page_load.title", "Order 7 - Shop");
    addContextKeyRow("page_load.referrer", "https://shop.test/cart");
    addContextKeyRow("page_load.status_code", 201);
    addContextKeyRow("page_load.content_type", "application/json; charset=utf-8");
    addContextKeyRow("referer", "https://shop.test/cart");
    addContextKeyRow("response_status_text", "Created Here");
    addContextKeyRow("request_body", "");
    addContextKeyRow("request.body", "");
    addContextKeyRow("response_body", "");
    addContextKeyRow("response.body", "");
    addContextKeyRow("has_body", true);
    addContextKeyRow("cookie", "sid=42; Path=/; HttpOnly\nseen=1");
}

void TestXAPTRuleResponseContexts::pageLoadKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    r->setResponseBody("<html><head><title>Order 7 - Shop</title></head></html>");
    r->setResponseBodySize(-1);
    compareContextValue(RuleContexts::pageLoadContext(r.get()), path, expected);
}

void TestXAPTRuleResponseContexts::pageTitleFromFile_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("title");
    const QByteArray filler(kMiB - 40, ' ');
    const QByteArray title = "<TITLE lang=\"en\">Annual <b>Report</b>\r\n  2026</TITLE>";
    QTest::newRow("capitals, line break, inner tag")
        << "<!doctype html>\n<html><head>" + title + "</head>"
        << "Annual Report 2026";
    QTest::newRow("far beyond the preview, inside the first MiB") << filler + "<title>Late</title>"
                                                                  << "Late";
    QTest::newRow("begins after the first MiB") << QByteArray(kMiB, ' ') + "<title>Hidden</title>"
                                                << "";
    QTest::newRow("closes only after the first MiB")
        << QByteArray(kMiB - 20, ' ') + "<title>Cut off by the limit</title>"
        << "";
    QTest::newRow("closes at the end of the first MiB")
        << QByteArray(kMiB - 19, ' ') + "<title>Edge</title>"
        << "Edge";
    QTest::newRow("no title element") << QByteArray("<html><body>Hi</body></html>") << "";
    QTest::newRow("empty body") << QByteArray() << "";
}

// The title is searched in the whole stored body, not in its preview.
void TestXAPTRuleResponseContexts::pageTitleFromFile()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    const QString file = writeTestFile(m_bodies, QStringLiteral("page.html"), page);
    const auto r = capturedRecord({QStringLiteral("Accept: text/html\r\n")});
    r->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"));
    r->setResponseBody(FileSystemUtil::readFile(file));

    const QJsonObject context = RuleContexts::pageLoadContext(r.get());
    compareContextValue(context, QStringLiteral("page_title"), title);
    compareContextValue(context, QStringLiteral("page_load.title"), title);
    compareContextValue(context, QStringLiteral("page_referrer"), "");
    compareContextValue(context, QStringLiteral("page_load.referrer"), "");
}

QTEST_GUILESS_MAIN(TestXAPTRuleResponseContexts)
#include "tst_xaptruleresponsecontexts.moc"
