#include "database/requestresponse.h"
#include "foundation/filesystemutil.h"
#include "rulecontextrecords.h"
#include "testfiles.h"

#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <future>

namespace {

constexpr qsizetype kPreview = 65536;
// Set in a child run of this program to the preview limit it must see.
constexpr char kChildMarker[] = "XAPT_TEST_CONTEXTS_CHILD_LIMIT";

QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

const QStringList kRequestKeys = {"page_url",
                                  "page_domain",
                                  "remote",
                                  "request",
                                  "request_url",
                                  "request_method",
                                  "request_headers",
                                  "request_body",
                                  "request_content_type",
                                  "request_user_agent",
                                  "request_referer",
                                  "request_authorization",
                                  "request_cookie",
                                  "request_cache_control",
                                  "request_x_request_id",
                                  "remote_hostname",
                                  "remote_ip",
                                  "is_main_frame",
                                  "ssl/https",
                                  "cookie",
                                  "referer",
                                  "has_body"};

const QStringList kResponseOnlyKeys = {"response",
                                       "response_url",
                                       "response_status_code",
                                       "response_status_text",
                                       "response_headers",
                                       "response_body",
                                       "response_mimetype",
                                       "response_content_type",
                                       "response_cache_control",
                                       "response_set_cookie",
                                       "response_x_request_id",
                                       "response_location"};

const QStringList kPageLoadOnlyKeys = {"page_title", "page_referrer", "page_status_code",
                                       "page_content_type", "page_load"};

const QStringList kScriptKeys = {"page_url",          "page_domain",       "remote",
                                 "request",           "response",          "request_url",
                                 "request_method",    "request_headers",   "response_url",
                                 "response_headers",  "response_mimetype", "remote_hostname",
                                 "remote_ip",         "script_url",        "script_hostname",
                                 "script_mime_type",  "script_content",    "script_content_hash",
                                 "script_size_bytes", "is_inline",         "is_third_party",
                                 "initiator_url",     "has_body"};

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

void addBuilderRows()
{
    QTest::addColumn<RuleContextBuilder>("builder");
    QTest::newRow("request") << RuleContextBuilder::Request;
    QTest::newRow("response") << RuleContextBuilder::Response;
    QTest::newRow("script download") << RuleContextBuilder::Script;
    QTest::newRow("page load") << RuleContextBuilder::PageLoad;
}

} // namespace

class TestXAPTRuleContexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewLimitOfAFreshProcess_data();
    void previewLimitOfAFreshProcess();
    void firstContextsTogether();

    void keySets_data();
    void keySets();
    void nullRecord_data();
    void nullRecord();
    void tabTag_data();
    void tabTag();
    void requestId_data();
    void requestId();

    void requestKeys_data();
    void requestKeys();
    void requestHeaderLookup_data();
    void requestHeaderLookup();
    void requestBodies_data();
    void requestBodies();
    void urlAndPeer_data();
    void urlAndPeer();

    void scriptKeys_data();
    void scriptKeys();
    void scriptPage_data();
    void scriptPage();
    void scriptParentGone();
    void scriptMimeType_data();
    void scriptMimeType();
    void wholeScriptBody();
    void scriptBodyNotAskedFor();
    void emptyScriptBody();


private:
    QTemporaryDir m_bodies;
};

void TestXAPTRuleContexts::initTestCase()
{
    // The preview limit is fixed at the first context built: the parent takes
    // the default, a child run what its environment says.
    if (!qEnvironmentVariableIsSet(kChildMarker)) {
        qunsetenv("XAPT_RULE_BODY_PREVIEW_BYTES");
        qunsetenv("XAPT_RULE_MAX_BODY_BYTES");
    }
    QVERIFY(m_bodies.isValid());
}

void TestXAPTRuleContexts::previewLimitOfAFreshProcess_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("limit");
    QTest::newRow("neither variable") << ""
                                      << "" << 65536;
    QTest::newRow("preview variable") << "XAPT_RULE_BODY_PREVIEW_BYTES"
                                      << "1000" << 1000;
    QTest::newRow("maximum body as its default") << "XAPT_RULE_MAX_BODY_BYTES"
                                                 << "4096" << 4096;
    QTest::newRow("unusable preview variable") << "XAPT_RULE_BODY_PREVIEW_BYTES"
                                               << "-5" << 65536;
}

void TestXAPTRuleContexts::previewLimitOfAFreshProcess()
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        QSKIP("runs in the parent only");
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(int, limit);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XAPT_RULE_BODY_PREVIEW_BYTES"));
    environment.remove(QStringLiteral("XAPT_RULE_MAX_BODY_BYTES"));
    if (!variable.isEmpty())
        environment.insert(variable, value);
    environment.insert(QString::fromLatin1(kChildMarker), QString::number(limit));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("firstContextsTogether")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(!output.contains("SKIP"), output.constData());
}

// Threads that build the process's first contexts together all cut at the one
// limit, which a later change of the environment leaves as it was.
void TestXAPTRuleContexts::firstContextsTogether()
{
    if (!qEnvironmentVariableIsSet(kChildMarker))
        QSKIP("runs in a child run only, before any context of its process");
    const qsizetype limit = qEnvironmentVariableIntValue(kChildMarker);
    const auto r = capturedRecord({QString(), QStringLiteral("POST")});
    r->setRequestBody(QByteArray(limit + 100, 'x'));
    r->setResponseBody(QByteArray(limit + 100, 'y'));
    r->setResponseBodySize(limit + 100);
    const QString script = QString(limit, QChar(u'y'));

    constexpr int threadCount = 8;
    QSemaphore ready;
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();
    QList<QString> bodies(threadCount);
    QList<QThread *> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.append(QThread::create([&, i] {
            ready.release();
            started.wait();
            const RuleContextBuilder builder = i % 2 ? RuleContextBuilder::Request
                                                     : RuleContextBuilder::Script;
            const QJsonObject context = buildRuleContext(builder, r.get(), true);
            bodies[i] = contextValueAt(context, i % 2 ? QStringLiteral("request_body")
                                                      : QStringLiteral("script_content"))
                            .toString();
        }));
        threads.last()->start();
    }
    ready.acquire(threadCount);
    start.set_value();
    for (QThread *thread : threads) {
        QVERIFY(thread->wait());
        delete thread;
    }
    for (int i = 0; i < threadCount; ++i)
        QCOMPARE(bodies.at(i), i % 2 ? QString(limit, QChar(u'x')) : script);

    qputenv("XAPT_RULE_BODY_PREVIEW_BYTES", "10");
    compareContextValue(RuleContexts::responseContext(r.get(), true),
                        QStringLiteral("response_body"), QString(limit, QChar(u'y')));
}

void TestXAPTRuleContexts::keySets_data()
{
    addBuilderRows();
}

// No builder leaves out a key or adds one; the tab tag is absent without a tag.
void TestXAPTRuleContexts::keySets()
{
    QFETCH(RuleContextBuilder, builder);
    const auto r = orderRecord();
    QStringList expected = builder == RuleContextBuilder::Script ? kScriptKeys : kRequestKeys;
    if (builder == RuleContextBuilder::Response || builder == RuleContextBuilder::PageLoad)
        expected += kResponseOnlyKeys;
    if (builder == RuleContextBuilder::PageLoad)
        expected += kPageLoadOnlyKeys;

    for (const bool withBodies : {false, true})
        QCOMPARE(sortedKeys(buildRuleContext(builder, r.get(), withBodies)), sorted(expected));
}

void TestXAPTRuleContexts::nullRecord_data()
{
    addBuilderRows();
}

void TestXAPTRuleContexts::nullRecord()
{
    QFETCH(RuleContextBuilder, builder);
    QVERIFY(buildRuleContext(builder, nullptr, true).isEmpty());
    QVERIFY(buildRuleContext(builder, nullptr, false).isEmpty());
}

void TestXAPTRuleContexts::tabTag_data()
{
    QTest::addColumn<RuleContextBuilder>("builder");
    QTest::addColumn<QVariant>("property");
    QTest::addColumn<QJsonValue>("expected");
    const struct
    {
        const char *name;
        RuleContextBuilder builder;
    } builders[] = {{"request", RuleContextBuilder::Request},
                    {"response", RuleContextBuilder::Response},
                    {"script download", RuleContextBuilder::Script},
                    {"page load", RuleContextBuilder::PageLoad}};
    for (const auto &b : builders) {
        const QString name = QString::fromLatin1(b.name);
        QTest::newRow(qPrintable(name + ", padded text"))
            << b.builder << QVariant(" 7 \t") << QJsonValue("7");
        QTest::newRow(qPrintable(name + ", a number"))
            << b.builder << QVariant(12) << QJsonValue("12");
        QTest::newRow(qPrintable(name + ", blanks"))
            << b.builder << QVariant("   ") << QJsonValue();
        QTest::newRow(qPrintable(name + ", not set")) << b.builder << QVariant() << QJsonValue();
    }
}

void TestXAPTRuleContexts::tabTag()
{
    QFETCH(RuleContextBuilder, builder);
    QFETCH(QVariant, property);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    if (property.isValid())
        r->setProperty("xapt_rule_tab_id", property);

    const QJsonObject context = buildRuleContext(builder, r.get(), true);
    if (expected.isUndefined() || expected.isNull())
        QVERIFY(!context.contains(QLatin1String("_xapt_tab_id")));
    else
        compareContextValue(context, QStringLiteral("_xapt_tab_id"), expected);
}

void TestXAPTRuleContexts::requestId_data()
{
    QTest::addColumn<RuleContextBuilder>("builder");
    QTest::addColumn<quint32>("id");
    for (const quint32 id : {0u, 4242u, 2147483648u, 4294967295u}) {
        const QByteArray number = QByteArray::number(id);
        QTest::newRow(("request, " + number).constData()) << RuleContextBuilder::Request << id;
        QTest::newRow(("response, " + number).constData()) << RuleContextBuilder::Response << id;
        QTest::newRow(("script download, " + number).constData())
            << RuleContextBuilder::Script << id;
        QTest::newRow(("page load, " + number).constData()) << RuleContextBuilder::PageLoad << id;
    }
}

// The browser's id is unsigned: the high ones stay positive numbers.
void TestXAPTRuleContexts::requestId()
{
    QFETCH(RuleContextBuilder, builder);
    QFETCH(quint32, id);
    CapturedExchange exchange;
    exchange.id = id;
    const auto r = capturedRecord(exchange);
    compareContextValue(buildRuleContext(builder, r.get(), false), QStringLiteral("request.id"),
                        qint64(id));
}

void TestXAPTRuleContexts::requestKeys_data()
{
    addContextKeyColumns();
    const QString headers = QString::fromLatin1(kOrderRequestHeaders);
    const QString url = QStringLiteral("https://shop.test/api/order?id=7");
    const QString body = QStringLiteral(R"({"item":"tea"})");
    addContextKeyRow("page_url", url);
    addContextKeyRow("page_domain", "shop.test");
    addContextKeyRow("remote.hostname", "shop.test");
    addContextKeyRow("remote.ip", "203.0.113.9");
    addContextKeyRow("request.id", 4242);
    addContextKeyRow("request.url", url);
    addContextKeyRow("request.method", "POST");
    addContextKeyRow("request.body", body);
    addContextKeyRow("request.headers", headers);
    addContextKeyRow("request.is_main_frame", true);
    addContextKeyRow("request_url", url);
    addContextKeyRow("request_method", "POST");
    addContextKeyRow("request_headers", headers);
    addContextKeyRow("request_body", body);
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
    addContextKeyRow("ssl/https", true);
    addContextKeyRow("cookie", "sid=41; theme=dark");
    addContextKeyRow("referer", "https://shop.test/cart");
    addContextKeyRow("has_body", true);
}

void TestXAPTRuleContexts::requestKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    compareContextValue(RuleContexts::requestContext(r.get(), true), path, expected);
}

void TestXAPTRuleContexts::requestHeaderLookup_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString agent = QStringLiteral("Mozilla/5.0 (X11) Chrome/108.0");
    for (const auto &[name, separator] :
         {std::pair{"CR LF", QStringLiteral("\r\n")}, std::pair{"LF", QStringLiteral("\n")},
          std::pair{"NUL", QString(QChar(u'\0'))}}) {
        const QString lines = QStringList{QStringLiteral("Host: shop.test"),
                                          QStringLiteral("User-Agent: ") + agent,
                                          QStringLiteral("Cookie: a=1"), QString()}
                                  .join(separator);
        QTest::newRow(qPrintable(QStringLiteral("separated by %1, middle line").arg(name)))
            << lines << "request_user_agent" << agent;
        QTest::newRow(qPrintable(QStringLiteral("separated by %1, last line").arg(name)))
            << lines << "request_cookie"
            << "a=1";
    }
    QTest::newRow("first of two, names in other case")
        << "Content-Type: text/plain\r\ncontent-type: application/json\r\n"
        << "request_content_type"
        << "text/plain";
    QTest::newRow("name and value padded") << "  Referer \t:   https://shop.test/a  \r\n"
                                           << "request_referer"
                                           << "https://shop.test/a";
    QTest::newRow("name in capitals") << "CACHE-CONTROL: max-age=0\n"
                                      << "request_cache_control"
                                      << "max-age=0";
    QTest::newRow("line without a colon skipped") << "Cookie sid=1\nCookie: sid=2\n"
                                                  << "request_cookie"
                                                  << "sid=2";
    QTest::newRow("line starting with a colon skipped")
        << ":authority: shop.test\n:cookie: x\nCookie: y\n"
        << "request_cookie"
        << "y";
    QTest::newRow("value keeps its own colons") << "Authorization: Basic a:b:c\n"
                                                << "request_authorization"
                                                << "Basic a:b:c";
    QTest::newRow("a longer name is another header") << "X-Request-Id-Extra: 1\n"
                                                     << "request_x_request_id"
                                                     << "";
    QTest::newRow("empty value") << "X-Request-Id:\nX-Request-Id: 2\n"
                                 << "request_x_request_id"
                                 << "";
    QTest::newRow("missing header") << "Host: shop.test\r\n"
                                    << "request_referer"
                                    << "";
    QTest::newRow("no headers at all") << ""
                                       << "request_user_agent"
                                       << "";
}

void TestXAPTRuleContexts::requestHeaderLookup()
{
    QFETCH(QString, headers);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const auto r = capturedRecord({headers});

    const QJsonObject context = RuleContexts::requestContext(r.get(), false);
    compareContextValue(context, key, expected);
    compareContextValue(context, QStringLiteral("request_headers"), headers);
    compareContextValue(RuleContexts::responseContext(r.get(), false), key, expected);
}

void TestXAPTRuleContexts::requestBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("withBodies");
    QTest::addColumn<QString>("expectedBody");
    QTest::addColumn<bool>("expectedHasBody");
    const QByteArray split = QByteArray(kPreview - 1, 'a') + "\xc3\xa9tail";
    const QString cut = QString(kPreview - 1, QChar(u'a')) + QChar(0xfffd);
    const QByteArray longer = QByteArray(kPreview, 'b') + "beyond";
    QTest::newRow("small body") << QByteArray("q=tea") << qint64(5) << true << "q=tea" << true;
    QTest::newRow("small body, not asked for")
        << QByteArray("q=tea") << qint64(5) << false << "" << true;
    QTest::newRow("cut at the limit")
        << longer << qint64(longer.size()) << true << QString(kPreview, QChar(u'b')) << true;
    QTest::newRow("character split by the limit")
        << split << qint64(split.size()) << true << cut << true;
    QTest::newRow("long body, not asked for")
        << longer << qint64(longer.size()) << false << "" << true;
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff"
                                                 "b")
                                   << qint64(3) << true << QStringLiteral("a\ufffdb") << true;
    QTest::newRow("size unknown") << QByteArray() << qint64(-1) << true << "" << false;
    QTest::newRow("size zero") << QByteArray() << qint64(0) << true << "" << false;
    QTest::newRow("size known, bytes not kept")
        << QByteArray() << qint64(900) << true << "" << true;
}

void TestXAPTRuleContexts::requestBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, size);
    QFETCH(bool, withBodies);
    QFETCH(QString, expectedBody);
    QFETCH(bool, expectedHasBody);
    const auto r =
        capturedRecord({QStringLiteral("Content-Type: text/plain\r\n"), QStringLiteral("POST")});
    r->setRequestBody(body);
    r->setRequestBodySize(size);

    for (RuleContextBuilder builder :
         {RuleContextBuilder::Request, RuleContextBuilder::Response}) {
        const QJsonObject context = buildRuleContext(builder, r.get(), withBodies);
        compareContextValue(context, QStringLiteral("request_body"), expectedBody);
        compareContextValue(context, QStringLiteral("request.body"), expectedBody);
    }
    compareContextValue(RuleContexts::requestContext(r.get(), withBodies),
                        QStringLiteral("has_body"), expectedHasBody);
}

void TestXAPTRuleContexts::urlAndPeer_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QUrl>("remote");
    QTest::addColumn<int>("resourceType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("expected");
    const QString https = QStringLiteral("https://shop.test/");
    const QUrl peer = QUrl::fromUserInput(QStringLiteral("203.0.113.9"));
    QTest::newRow("https") << https << peer << 0 << "ssl/https" << QJsonValue(true);
    QTest::newRow("https in capitals")
        << "HTTPS://shop.test/" << peer << 0 << "ssl/https" << QJsonValue(true);
    QTest::newRow("http") << "http://shop.test/" << peer << 0 << "ssl/https" << QJsonValue(false);
    QTest::newRow("secure web socket")
        << "wss://shop.test/live" << peer << 0 << "ssl/https" << QJsonValue(false);
    QTest::newRow("main frame") << https << peer << 0 << "is_main_frame" << QJsonValue(true);
    QTest::newRow("sub frame") << https << peer << 1 << "is_main_frame" << QJsonValue(false);
    QTest::newRow("script") << https << peer << 3 << "is_main_frame" << QJsonValue(false);
    QTest::newRow("nested main frame")
        << https << peer << 3 << "request.is_main_frame" << QJsonValue(false);
    QTest::newRow("port and user left out of the host")
        << "https://ann@shop.test:8443/a" << peer << 0 << "page_domain" << QJsonValue("shop.test");
    QTest::newRow("host of an address")
        << "http://198.51.100.4/" << peer << 0 << "remote_hostname" << QJsonValue("198.51.100.4");
    QTest::newRow("no URL") << "" << peer << 0 << "page_url" << QJsonValue("");
    QTest::newRow("peer address") << https << peer << 0 << "remote_ip"
                                  << QJsonValue("203.0.113.9");
    QTest::newRow("peer IPv6 address")
        << https << QUrl::fromUserInput(QStringLiteral("[2001:db8::7]:443")) << 0 << "remote.ip"
        << QJsonValue("2001:db8::7");
    QTest::newRow("peer without a host")
        << https << QUrl(QStringLiteral("peer-7")) << 0 << "remote_ip" << QJsonValue("peer-7");
    QTest::newRow("no peer") << https << QUrl() << 0 << "remote.ip" << QJsonValue("");
}

void TestXAPTRuleContexts::urlAndPeer()
{
    QFETCH(QString, url);
    QFETCH(QUrl, remote);
    QFETCH(int, resourceType);
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    CapturedExchange exchange;
    exchange.url = url;
    exchange.resourceType = resourceType;
    const auto r = capturedRecord(exchange);
    r->setRemoteAddress(remote);

    for (RuleContextBuilder builder :
         {RuleContextBuilder::Request, RuleContextBuilder::Response, RuleContextBuilder::PageLoad})
        compareContextValue(buildRuleContext(builder, r.get(), false), path, expected);
}

namespace {

std::unique_ptr<RequestResponse> scriptRecord(const QByteArray &body)
{
    CapturedExchange exchange{QStringLiteral("Accept: */*\nReferer: https://news.test/\n")};
    exchange.url = QStringLiteral("https://cdn.news.test/app.js?v=3");
    exchange.resourceType = 3;
    exchange.firstParty = QUrl(QStringLiteral("https://news.test/front"));
    exchange.initiator = QUrl(QStringLiteral("https://news.test"));
    auto r = capturedRecord(exchange);
    r->setRemoteAddress(QUrl::fromUserInput(QStringLiteral("198.51.100.20")));
    r->setResponseRawHeaders(QStringLiteral("HTTP/2 200\ncontent-type: text/javascript\n"
                                            "content-length: %1\n")
                                 .arg(body.size()));
    r->setResponseMimeType(QStringLiteral("application/javascript"));
    r->setResponseBody(body);
    r->setResponseBodySize(body.size());
    return r;
}

} // namespace

void TestXAPTRuleContexts::scriptKeys_data()
{
    addContextKeyColumns();
    const QString url = QStringLiteral("https://cdn.news.test/app.js?v=3");
    const QString headers = QStringLiteral("HTTP/2 200\ncontent-type: text/javascript\n"
                                           "content-length: 13\n");
    const QString requestHeaders = QStringLiteral("Accept: */*\nReferer: https://news.test/\n");
    addContextKeyRow("page_url", "https://news.test/front");
    addContextKeyRow("page_domain", "news.test");
    addContextKeyRow("remote.hostname", "cdn.news.test");
    addContextKeyRow("remote.ip", "198.51.100.20");
    addContextKeyRow("request.id", 4242);
    addContextKeyRow("request.url", url);
    addContextKeyRow("request.method", "GET");
    addContextKeyRow("request.headers", requestHeaders);
    addContextKeyRow("request.body", QJsonValue(QJsonValue::Undefined));
    addContextKeyRow("request.is_main_frame", QJsonValue(QJsonValue::Undefined));
    addContextKeyRow("response.url", url);
    addContextKeyRow("response.mimetype", "text/javascript");
    addContextKeyRow("response.body", "alert('hi');\n");
    addContextKeyRow("response.headers", headers);
    addContextKeyRow("response.status_code", 200);
    addContextKeyRow("request_url", url);
    addContextKeyRow("request_method", "GET");
    addContextKeyRow("request_headers", requestHeaders);
    addContextKeyRow("response_url", url);
    addContextKeyRow("response_headers", headers);
    addContextKeyRow("response_mimetype", "text/javascript");
    addContextKeyRow("remote_hostname", "cdn.news.test");
    addContextKeyRow("remote_ip", "198.51.100.20");
    addContextKeyRow("script_url", url);
    addContextKeyRow("script_hostname", "cdn.news.test");
    addContextKeyRow("script_mime_type", "text/javascript");
    addContextKeyRow("script_content", "alert('hi');\n");
    addContextKeyRow("script_size_bytes", 13);
    addContextKeyRow("is_inline", false);
    addContextKeyRow("is_third_party", true);
    addContextKeyRow("initiator_url", "https://news.test");
    addContextKeyRow("has_body", true);
}

void TestXAPTRuleContexts::scriptKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const QByteArray body = "alert('hi');\n";
    const QString file = writeTestFile(m_bodies, QStringLiteral("app.js"), body);
    const auto r = scriptRecord(FileSystemUtil::readFile(file));
    compareContextValue(RuleContexts::scriptDownloadContext(r.get(), true), path, expected);
}

void TestXAPTRuleContexts::scriptPage_data()
{
    QTest::addColumn<QUrl>("firstParty");
    QTest::addColumn<QString>("parentUrl");
    QTest::addColumn<QString>("scriptUrl");
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<bool>("thirdParty");
    const QUrl page(QStringLiteral("https://news.test/front"));
    const QString ownScript = QStringLiteral("https://news.test/app.js");
    QTest::newRow("same host") << page << "" << ownScript << page.toString() << false;
    QTest::newRow("same host in other case")
        << page << ""
        << "https://NEWS.Test/app.js" << page.toString() << false;
    QTest::newRow("subdomain of the page")
        << page << ""
        << "https://cdn.news.test/app.js" << page.toString() << true;
    QTest::newRow("other site") << page << ""
                                << "https://ads.test/t.js" << page.toString() << true;
    QTest::newRow("first party before the parent")
        << page << "https://other.test/" << ownScript << page.toString() << false;
    QTest::newRow("parent without a first party")
        << QUrl() << "https://mail.test/inbox" << ownScript << "https://mail.test/inbox" << true;
    QTest::newRow("invalid first party, parent")
        << QUrl(QStringLiteral("http://[::1")) << "https://news.test/x" << ownScript
        << "https://news.test/x" << false;
    QTest::newRow("neither") << QUrl() << "" << ownScript << "" << false;
    QTest::newRow("script without a host") << page << ""
                                           << "data:text/javascript,1" << page.toString() << false;
}

void TestXAPTRuleContexts::scriptPage()
{
    QFETCH(QUrl, firstParty);
    QFETCH(QString, parentUrl);
    QFETCH(QString, scriptUrl);
    QFETCH(QString, pageUrl);
    QFETCH(bool, thirdParty);
    const auto parent = capturedRecord({QString(), QStringLiteral("GET"), parentUrl});
    CapturedExchange exchange;
    exchange.url = scriptUrl;
    exchange.resourceType = 3;
    exchange.firstParty = firstParty;
    const auto r = capturedRecord(exchange);
    if (!parentUrl.isEmpty())
        r->setParent(parent.get());

    const QJsonObject context = RuleContexts::scriptDownloadContext(r.get(), false);
    compareContextValue(context, QStringLiteral("page_url"), pageUrl);
    compareContextValue(context, QStringLiteral("page_domain"), QUrl(pageUrl).host());
    compareContextValue(context, QStringLiteral("is_third_party"), thirdParty);
}

// A parent record destroyed before its script leaves the script without a page.
void TestXAPTRuleContexts::scriptParentGone()
{
    auto parent =
        capturedRecord({QString(), QStringLiteral("GET"), QStringLiteral("https://news.test/")});
    CapturedExchange exchange;
    exchange.url = QStringLiteral("https://cdn.test/app.js");
    const auto r = capturedRecord(exchange);
    r->setParent(parent.get());
    compareContextValue(RuleContexts::scriptDownloadContext(r.get(), false),
                        QStringLiteral("page_url"), "https://news.test/");
    parent.reset();

    const QJsonObject context = RuleContexts::scriptDownloadContext(r.get(), false);
    compareContextValue(context, QStringLiteral("page_url"), "");
    compareContextValue(context, QStringLiteral("is_third_party"), false);
}

void TestXAPTRuleContexts::scriptMimeType_data()
{
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("header first") << "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\n"
                                  << "application/javascript"
                                  << "text/javascript";
    QTest::newRow("no header") << "HTTP/1.1 200 OK\r\n"
                               << "application/javascript"
                               << "application/javascript";
    QTest::newRow("empty header") << "HTTP/1.1 200 OK\r\nContent-Type:  \r\n"
                                  << "text/ecmascript"
                                  << "text/ecmascript";
    QTest::newRow("neither") << "HTTP/1.1 200 OK\r\n"
                             << ""
                             << "";
}

void TestXAPTRuleContexts::scriptMimeType()
{
    QFETCH(QString, headers);
    QFETCH(QString, mimeType);
    QFETCH(QString, expected);
    const auto r = scriptRecord("1;");
    r->setResponseRawHeaders(headers);
    r->setResponseMimeType(mimeType);

    const QJsonObject context = RuleContexts::scriptDownloadContext(r.get(), false);
    for (const char *key : {"script_mime_type", "response_mimetype", "response.mimetype"})
        compareContextValue(context, QLatin1String(key), expected);
}

// The hash and the size are the whole body's, the content only the preview's.
void TestXAPTRuleContexts::wholeScriptBody()
{
    QByteArray body;
    for (int line = 0; body.size() < 3 * kPreview; ++line)
        body += "var v" + QByteArray::number(line) + " = '\xe2\x82\xac';\n";
    const QString file = writeTestFile(m_bodies, QStringLiteral("bundle.js"), body);
    const auto r = scriptRecord(FileSystemUtil::readFile(file));
    QCOMPARE(r->responseBody().size(), body.size());

    const QJsonObject context = RuleContexts::scriptDownloadContext(r.get(), true);
    compareContextValue(context, QStringLiteral("script_size_bytes"), qint64(body.size()));
    compareContextValue(context, QStringLiteral("script_content_hash"), sha256sum(file));
    const QString preview = QString::fromUtf8(body.left(kPreview));
    compareContextValue(context, QStringLiteral("script_content"), preview);
    compareContextValue(context, QStringLiteral("response.body"), preview);
    compareContextValue(context, QStringLiteral("has_body"), true);
}

void TestXAPTRuleContexts::scriptBodyNotAskedFor()
{
    const auto r = scriptRecord("console.log(1);");
    r->setResponseRawHeaders(QStringLiteral("HTTP/1.1 203 Copied\r\nContent-Type: text/js\r\n"));

    const QJsonObject context = RuleContexts::scriptDownloadContext(r.get(), false);
    for (const char *key : {"script_content", "script_content_hash", "response.body"})
        compareContextValue(context, QLatin1String(key), "");
    compareContextValue(context, QStringLiteral("script_size_bytes"), 0);
    compareContextValue(context, QStringLiteral("has_body"), false);
    compareContextValue(context, QStringLiteral("script_mime_type"), "text/js");
    compareContextValue(context, QStringLiteral("response.status_code"), 203);
    compareContextValue(context, QStringLiteral("response_headers"), r->responseRawHeaders());
    compareContextValue(context, QStringLiteral("script_url"), "https://cdn.news.test/app.js?v=3");
}

void TestXAPTRuleContexts::emptyScriptBody()
{
    const QString file = writeTestFile(m_bodies, QStringLiteral("empty.js"), QByteArray());
    const auto r = scriptRecord(FileSystemUtil::readFile(file));
    r->setStatusCode(QStringLiteral("n/a"));

    const QJsonObject context = RuleContexts::scriptDownloadContext(r.get(), true);
    compareContextValue(context, QStringLiteral("script_content_hash"), "");
    compareContextValue(context, QStringLiteral("script_size_bytes"), 0);
    compareContextValue(context, QStringLiteral("has_body"), false);
    compareContextValue(context, QStringLiteral("response.status_code"),
                        QJsonValue(QJsonValue::Null));
}

QTEST_GUILESS_MAIN(TestXAPTRuleContexts)
#include "tst_xaptrulecontexts.moc"
