#include "rules/xaptrulecontextfields.h"

#include <QtTest>

namespace {

QString nul(const char *text)
{
    return QString::fromLatin1(text).replace(QChar(u'|'), QChar(u'\0'));
}

} // namespace

class TestXAPTRuleContextFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerValues_data();
    void headerValues();
    void statusText_data();
    void statusText();
    void reasonPhrases_data();
    void reasonPhrases();
    void titles_data();
    void titles();
    void bodyPreview_data();
    void bodyPreview();
    void statusCodeValue_data();
    void statusCodeValue();
};

void TestXAPTRuleContextFields::initTestCase()
{
    // The preview limit is fixed at its first use: take the default.
    qunsetenv("XAPT_RULE_BODY_PREVIEW_BYTES");
    qunsetenv("XAPT_RULE_MAX_BODY_BYTES");
}

void TestXAPTRuleContextFields::headerValues_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    const QString crlf = QStringLiteral("Accept: a\r\nVary: Origin\r\nvary: Cookie\r\n");
    QTest::newRow("repeated, in header order")
        << crlf << "vary" << QStringList{"Origin", "Cookie"};
    QTest::newRow("LF") << "Accept: a\nVary: Origin\nvary: Cookie"
                        << "vary" << QStringList{"Origin", "Cookie"};
    QTest::newRow("NUL") << nul("Accept: a|Vary: Origin|vary: Cookie|") << "vary"
                         << QStringList{"Origin", "Cookie"};
    QTest::newRow("NUL and LF mixed")
        << nul("Vary: Origin|\nVary: Cookie") << "vary" << QStringList{"Origin", "Cookie"};
    QTest::newRow("wanted name trimmed and in any case")
        << crlf << "  VARY " << QStringList{"Origin", "Cookie"};
    QTest::newRow("line padded with blanks and tabs") << " \tX-Id \t:  7 \t\r\n"
                                                      << "x-id" << QStringList{"7"};
    QTest::newRow("empty values kept") << "X-Id:\r\nX-Id: \r\nX-Id: 3"
                                       << "x-id" << QStringList{"", "", "3"};
    QTest::newRow("status line with a colon") << "HTTP/1.1 200 OK: fine\r\nServer: a"
                                              << "HTTP/1.1 200 OK" << QStringList();
    QTest::newRow("status line in lower case") << "http/2 x: y\nx: z"
                                               << "http/2 x" << QStringList();
    QTest::newRow("status line not first") << "A: 1\nHttp/1.0 a: b\n"
                                           << "http/1.0 a" << QStringList();
    QTest::newRow("colon-first lines for an empty name") << ":authority: shop.test\n:path: /\n"
                                                         << "" << QStringList();
    QTest::newRow("colon-less line") << "Cookie sid=1\nCookie: b"
                                     << "cookie sid=1" << QStringList();
    QTest::newRow("first colon splits") << "Location: https://a.test:8443/x\n"
                                        << "location" << QStringList{"https://a.test:8443/x"};
    QTest::newRow("name with blanks inside") << "X Id: 1\n"
                                             << "x id" << QStringList{"1"};
    QTest::newRow("no such header") << crlf << "cookie" << QStringList();
    QTest::newRow("empty text") << ""
                                << "vary" << QStringList();
}

void TestXAPTRuleContextFields::headerValues()
{
    QFETCH(QString, headers);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    QCOMPARE(XAPTRuleContextFields::headerValues(headers, name), expected);
    QCOMPARE(XAPTRuleContextFields::firstHeaderValue(headers, name),
             expected.isEmpty() ? QString() : expected.first());
}

void TestXAPTRuleContextFields::statusText_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own phrase") << "HTTP/1.1 404 Not Here\r\nA: b"
                                << "404"
                                << "Not Here";
    QTest::newRow("own phrase over the code") << "HTTP/1.1 200 Fine Thanks\n"
                                              << "404"
                                              << "Fine Thanks";
    QTest::newRow("own case kept") << "HTTP/1.1 200 oK\n"
                                   << "200"
                                   << "oK";
    QTest::newRow("tab is not a separator") << "HTTP/1.1\t200 Tab\n"
                                            << "200"
                                            << "OK";
    QTest::newRow("status line in lower case") << "http/1.1 403 Nope\n"
                                               << "403"
                                               << "Nope";
    QTest::newRow("CR before the line feed") << "HTTP/1.1 301 Gone There\r\n"
                                             << "301"
                                             << "Gone There";
    QTest::newRow("padded status line") << "   HTTP/1.1 200 OK  \n"
                                        << "200"
                                        << "OK";
    QTest::newRow("HTTP/2 with 200") << "HTTP/2 200\n"
                                     << "200"
                                     << "OK";
    QTest::newRow("HTTP/2 with 418") << "HTTP/2 418\n"
                                     << "418"
                                     << "";
    QTest::newRow("status line second") << "Server: x\nHTTP/1.1 200 Mine\n"
                                        << "504"
                                        << "Gateway Timeout";
    QTest::newRow("no line, no number") << ""
                                        << ""
                                        << "";
    QTest::newRow("code with blanks") << ""
                                      << " 404 "
                                      << "Not Found";
}

void TestXAPTRuleContextFields::statusText()
{
    QFETCH(QString, headers);
    QFETCH(QString, status);
    QFETCH(QString, expected);
    QCOMPARE(XAPTRuleContextFields::responseStatusText(headers, status), expected);
}

void TestXAPTRuleContextFields::reasonPhrases_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    const struct
    {
        int code;
        const char *text;
    } table[] = {{100, "Continue"},
                 {101, "Switching Protocols"},
                 {200, "OK"},
                 {201, "Created"},
                 {202, "Accepted"},
                 {204, "No Content"},
                 {301, "Moved Permanently"},
                 {302, "Found"},
                 {304, "Not Modified"},
                 {307, "Temporary Redirect"},
                 {308, "Permanent Redirect"},
                 {400, "Bad Request"},
                 {401, "Unauthorized"},
                 {403, "Forbidden"},
                 {404, "Not Found"},
                 {405, "Method Not Allowed"},
                 {409, "Conflict"},
                 {429, "Too Many Requests"},
                 {500, "Internal Server Error"},
                 {502, "Bad Gateway"},
                 {503, "Service Unavailable"},
                 {504, "Gateway Timeout"},
                 {203, ""},
                 {206, ""},
                 {303, ""},
                 {410, ""},
                 {418, ""},
                 {0, ""},
                 {-200, ""}};
    for (const auto &row : table)
        QTest::newRow(qPrintable(QString::number(row.code))) << row.code << row.text;
}

void TestXAPTRuleContextFields::reasonPhrases()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(XAPTRuleContextFields::httpReasonPhrase(code), expected);
    QCOMPARE(XAPTRuleContextFields::responseStatusText(QString(), QString::number(code)),
             expected);
}

void TestXAPTRuleContextFields::titles_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QByteArray("<html><title>Shop</title></html>") << "Shop";
    QTest::newRow("capitals and attributes")
        << QByteArray("<TITLE id=\"t\" lang=\"en\">Shop</TiTlE>") << "Shop";
    QTest::newRow("line breaks squeezed")
        << QByteArray("<title>\r\n  Annual\n\n\tReport  \r\n</title>") << "Annual Report";
    QTest::newRow("inner tags removed")
        << QByteArray("<title>A <b>bold</b> <span class=x>move</span></title>") << "A bold move";
    QTest::newRow("first title wins")
        << QByteArray("<title>One</title><title>Two</title>") << "One";
    QTest::newRow("first opener up to the first closer")
        << QByteArray("<title>a<title>b</title>") << "ab";
    QTest::newRow("entities left as written")
        << QByteArray("<title>Fish &amp; Chips &#8212;</title>") << "Fish &amp; Chips &#8212;";
    QTest::newRow("UTF-8") << QByteArray("<title>Caf\xc3\xa9 \xe2\x82\xac</title>")
                           << QStringLiteral("Caf\u00e9 \u20ac");
    QTest::newRow("invalid UTF-8 replaced")
        << QByteArray("<title>a\xffz</title>") << QStringLiteral("a\ufffdz");
    QTest::newRow("unterminated") << QByteArray("<title>Never closed") << "";
    QTest::newRow("closer before the opener") << QByteArray("</title><title>x") << "";
    QTest::newRow("opener without its end") << QByteArray("<title Shop</title>") << "";
    QTest::newRow("many openers, no closer") << QByteArray("<title>").repeated(20000) + "<b>"
                                             << "";
    QTest::newRow("empty title") << QByteArray("<title></title>") << "";
    QTest::newRow("no title") << QByteArray("<h1>Shop</h1>") << "";
    QTest::newRow("empty body") << QByteArray() << "";
}

void TestXAPTRuleContextFields::titles()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(XAPTRuleContextFields::htmlTitle(body), expected);
}

void TestXAPTRuleContextFields::bodyPreview_data()
{
    constexpr qsizetype limit = 65536;
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QString as(limit - 1, QChar(u'a'));
    QTest::newRow("short") << QByteArray("abc") << "abc";
    QTest::newRow("exactly the limit") << QByteArray(limit, 'a') << QString(limit, QChar(u'a'));
    QTest::newRow("two-byte character split")
        << QByteArray(limit - 1, 'a') + "\xc3\xa9" << as + QChar(0xfffd);
    QTest::newRow("three-byte character split after two")
        << QByteArray(limit - 2, 'a') + "\xe2\x82\xac" << as.left(limit - 2) + QChar(0xfffd);
    QTest::newRow("four-byte character split after three")
        << QByteArray(limit - 3, 'a') + "\xf0\x9f\x98\x80" << as.left(limit - 3) + QChar(0xfffd);
    QTest::newRow("invalid bytes before the limit")
        << QByteArray(limit - 2, 'a') + "\x82\x82\xe2" << as.left(limit - 2) + "\ufffd\ufffd";
    QTest::newRow("character ending at the limit")
        << QByteArray(limit - 2, 'a') + "\xc3\xa9z" << as.left(limit - 2) + QChar(0xe9);
    QTest::newRow("empty") << QByteArray() << "";
}

void TestXAPTRuleContextFields::bodyPreview()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(XAPTRuleContextFields::bodyPreviewLimit(), qint64(65536));
    QCOMPARE(XAPTRuleContextFields::bodyPreviewText(body), expected);
}

void TestXAPTRuleContextFields::statusCodeValue_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QJsonValue>("expected");
    QTest::newRow("200") << "200" << QJsonValue(200);
    QTest::newRow("with blanks") << " 404 " << QJsonValue(404);
    QTest::newRow("empty") << "" << QJsonValue(QJsonValue::Null);
    QTest::newRow("word") << "OK" << QJsonValue(QJsonValue::Null);
    QTest::newRow("hexadecimal") << "0x1f4" << QJsonValue(QJsonValue::Null);
    QTest::newRow("fraction") << "200.5" << QJsonValue(QJsonValue::Null);
    QTest::newRow("code and phrase") << "200 OK" << QJsonValue(QJsonValue::Null);
}

void TestXAPTRuleContextFields::statusCodeValue()
{
    QFETCH(QString, status);
    QFETCH(QJsonValue, expected);
    QCOMPARE(XAPTRuleContextFields::statusCodeValue(status), expected);
}

QTEST_GUILESS_MAIN(TestXAPTRuleContextFields)
#include "tst_xaptrulecontextfields.moc"
