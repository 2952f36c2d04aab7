#include "database/requestresponse.h"
#include "foundation/filesystemutil.h"
#include "rules/xaptruleengine.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <future>
#include <memory>

namespace {

// Opens the context builders that evaluation hands its conditions.
class Contexts : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::pageLoadContext;
    using XAPTRuleEngine::requestContext;
    using XAPTRuleEngine::responseContext;
    using XAPTRuleEngine::scriptDownloadContext;
};

constexpr qsizetype kPreview = 65536;
// Set in a child run of this program to the preview limit it must see.
constexpr char kChildMarker[] = "XAPT_TEST_CONTEXTS_CHILD_LIMIT";
constexpr qsizetype kMiB = 1048576;

// Request headers as the browser hands them to the interceptor.
const char kRequestHeaders[] = "Host: shop.test\r\n"
                               "User-Agent: Mozilla/5.0 (X11; Linux x86_64) Chrome/108.0\r\n"
                               "Accept: application/json\r\n"
                               "Content-Type: application/json\r\n"
                               "Referer: https://shop.test/cart\r\n"
                               "Cookie: sid=41; theme=dark\r\n"
                               "Authorization: Basic dXNlcjpwYXNz\r\n"
                               "Cache-Control: no-cache\r\n"
                               "X-Request-Id: req-77\r\n";

const char kResponseHeaders[] = "HTTP/1.1 201 Created Here\r\n"
                                "Content-Type: application/json; charset=utf-8\r\n"
                                "Cache-Control: private, max-age=0\r\n"
                                "Set-Cookie: sid=42; Path=/; HttpOnly\r\n"
                                "X-Request-Id: resp-9\r\n"
                                "Location: /orders/7\r\n"
                                "Set-Cookie: seen=1\r\n"
                                "Content-Length: 15\r\n";

struct Exchange
{
    QString requestHeaders = QString();
    QString method = QStringLiteral("GET");
    QString url = QStringLiteral("https://shop.test/api/order?id=7");
    int resourceType = 0;
    QUrl firstParty = QUrl();
    QUrl initiator = QUrl();
    quint32 id = 4242;
};

std::unique_ptr<RequestResponse> record(const Exchange &e)
{
    return std::make_unique<RequestResponse>(e.id, e.requestHeaders, e.resourceType, 0, e.method,
                                             QUrl(e.url), e.firstParty, e.initiator, 1, 2);
}

std::unique_ptr<RequestResponse> orderRecord()
{
    auto r = record({QString::fromLatin1(kRequestHeaders), QStringLiteral("POST")});
    r->setRequestBody(R"({"item":"tea"})");
    r->setRemoteAddress(QUrl::fromUserInput(QStringLiteral("203.0.113.9")));
    r->setResponseRawHeaders(QString::fromLatin1(kResponseHeaders));
    r->setResponseMimeType(QStringLiteral("application/json"));
    r->setResponseBody(R"({"order":7,"ok"})");
    r->setResponseBodySize(15);
    return r;
}

// A value by its path of keys ("request.id"); undefined when a key is missing.
QJsonValue valueAt(const QJsonObject &context, const QString &path)
{
    QJsonValue value = context;
    for (const QString &key : path.split(QChar(u'.')))
        value = value.toObject().value(key);
    return value;
}

QString text(const QJsonValue &value)
{
    if (value.isUndefined())
        return QStringLiteral("<missing>");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

void compareValues(const QJsonObject &context, const QString &path, const QJsonValue &expected)
{
    const QJsonValue actual = valueAt(context, path);
    QVERIFY2(actual == expected, qPrintable(path + QStringLiteral(": ") + text(actual)
                                            + QStringLiteral(" instead of ") + text(expected)));
}

void addKeyColumns()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("expected");
}

void addKeyRow(const char *path, const QJsonValue &expected)
{
    QTest::newRow(path) << QString::fromLatin1(path) << expected;
}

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

enum class Builder { Request, Response, Script, PageLoad };

QJsonObject build(Builder builder, const RequestResponse *r, bool withBodies)
{
    switch (builder) {
    case Builder::Request:
        return Contexts::requestContext(r, withBodies);
    case Builder::Response:
        return Contexts::responseContext(r, withBodies);
    case Builder::Script:
        return Contexts::scriptDownloadContext(r, withBodies);
    case Builder::PageLoad:
        break;
    }
    return Contexts::pageLoadContext(r);
}

void addBuilderRows()
{
    QTest::addColumn<Builder>("builder");
    QTest::newRow("request") << Builder::Request;
    QTest::newRow("response") << Builder::Response;
    QTest::newRow("script download") << Builder::Script;
    QTest::newRow("page load") << Builder::PageLoad;
}

} // namespace

Q_DECLARE_METATYPE(Builder)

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
    const auto r = record({QString(), QStringLiteral("POST")});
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
            const Builder builder = i % 2 ? Builder::Request : Builder::Script;
            const QJsonObject context = build(builder, r.get(), true);
            bodies[i] = valueAt(context, i % 2 ? QStringLiteral("request_body")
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
    compareValues(Contexts::responseContext(r.get(), true), QStringLiteral("response_body"),
                  QString(limit, QChar(u'y')));
}

void TestXAPTRuleContexts::keySets_data()
{
    addBuilderRows();
}

// No builder leaves out a key or adds one; the tab tag is absent without a tag.
void TestXAPTRuleContexts::keySets()
{
    QFETCH(Builder, builder);
    const auto r = orderRecord();
    QStringList expected = builder == Builder::Script ? kScriptKeys : kRequestKeys;
    if (builder == Builder::Response || builder == Builder::PageLoad)
        expected += kResponseOnlyKeys;
    if (builder == Builder::PageLoad)
        expected += kPageLoadOnlyKeys;

    for (const bool withBodies : {false, true})
        QCOMPARE(sortedKeys(build(builder, r.get(), withBodies)), sorted(expected));
}

void TestXAPTRuleContexts::nullRecord_data()
{
    addBuilderRows();
}

void TestXAPTRuleContexts::nullRecord()
{
    QFETCH(Builder, builder);
    QVERIFY(build(builder, nullptr, true).isEmpty());
    QVERIFY(build(builder, nullptr, false).isEmpty());
}

void TestXAPTRuleContexts::tabTag_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QVariant>("property");
    QTest::addColumn<QJsonValue>("expected");
    const struct
    {
        const char *name;
        Builder builder;
    } builders[] = {{"request", Builder::Request},
                    {"response", Builder::Response},
                    {"script download", Builder::Script},
                    {"page load", Builder::PageLoad}};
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
    QFETCH(Builder, builder);
    QFETCH(QVariant, property);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    if (property.isValid())
        r->setProperty("xapt_rule_tab_id", property);

    const QJsonObject context = build(builder, r.get(), true);
    if (expected.isUndefined() || expected.isNull())
        QVERIFY(!context.contains(QLatin1String("_xapt_tab_id")));
    else
        compareValues(context, QStringLiteral("_xapt_tab_id"), expected);
}

void TestXAPTRuleContexts::requestId_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<quint32>("id");
    for (const quint32 id : {0u, 4242u, 2147483648u, 4294967295u}) {
        const QByteArray number = QByteArray::number(id);
        QTest::newRow(("request, " + number).constData()) << Builder::Request << id;
        QTest::newRow(("response, " + number).constData()) << Builder::Response << id;
        QTest::newRow(("script download, " + number).constData()) << Builder::Script << id;
        QTest::newRow(("page load, " + number).constData()) << Builder::PageLoad << id;
    }
}

// The browser's id is unsigned: the high ones stay positive numbers.
void TestXAPTRuleContexts::requestId()
{
    QFETCH(Builder, builder);
    QFETCH(quint32, id);
    Exchange exchange;
    exchange.id = id;
    const auto r = record(exchange);
    compareValues(build(builder, r.get(), false), QStringLiteral("request.id"), qint64(id));
}

void TestXAPTRuleContexts::requestKeys_data()
{
    addKeyColumns();
    const QString headers = QString::fromLatin1(kRequestHeaders);
    const QString url = QStringLiteral("https://shop.test/api/order?id=7");
    const QString body = QStringLiteral(R"({"item":"tea"})");
    addKeyRow("page_url", url);
    addKeyRow("page_domain", "shop.test");
    addKeyRow("remote.hostname", "shop.test");
    addKeyRow("remote.ip", "203.0.113.9");
    addKeyRow("request.id", 4242);
    addKeyRow("request.url", url);
    addKeyRow("request.method", "POST");
    addKeyRow("request.body", body);
    addKeyRow("request.headers", headers);
    addKeyRow("request.is_main_frame", true);
    addKeyRow("request_url", url);
    addKeyRow("request_method", "POST");
    addKeyRow("request_headers", headers);
    addKeyRow("request_body", body);
    addKeyRow("request_content_type", "application/json");
    addKeyRow("request_user_agent", "Mozilla/5.0 (X11; Linux x86_64) Chrome/108.0");
    addKeyRow("request_referer", "https://shop.test/cart");
    addKeyRow("request_authorization", "Basic dXNlcjpwYXNz");
    addKeyRow("request_cookie", "sid=41; theme=dark");
    addKeyRow("request_cache_control", "no-cache");
    addKeyRow("request_x_request_id", "req-77");
    addKeyRow("remote_hostname", "shop.test");
    addKeyRow("remote_ip", "203.0.113.9");
    addKeyRow("is_main_frame", true);
    addKeyRow("ssl/https", true);
    addKeyRow("cookie", "sid=41; theme=dark");
    addKeyRow("referer", "https://shop.test/cart");
    addKeyRow("has_body", true);
}

void TestXAPTRuleContexts::requestKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    compareValues(Contexts::requestContext(r.get(), true), path, expected);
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
    const auto r = record({headers});

    const QJsonObject context = Contexts::requestContext(r.get(), false);
    compareValues(context, key, expected);
    compareValues(context, QStringLiteral("request_headers"), headers);
    compareValues(Contexts::responseContext(r.get(), false), key, expected);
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
        record({QStringLiteral("Content-Type: text/plain\r\n"), QStringLiteral("POST")});
    r->setRequestBody(body);
    r->setRequestBodySize(size);

    for (Builder builder : {Builder::Request, Builder::Response}) {
        const QJsonObject context = build(builder, r.get(), withBodies);
        compareValues(context, QStringLiteral("request_body"), expectedBody);
        compareValues(context, QStringLiteral("request.body"), expectedBody);
    }
    compareValues(Contexts::requestContext(r.get(), withBodies), QStringLiteral("has_body"),
                  expectedHasBody);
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
    Exchange exchange;
    exchange.url = url;
    exchange.resourceType = resourceType;
    const auto r = record(exchange);
    r->setRemoteAddress(remote);

    for (Builder builder : {Builder::Request, Builder::Response, Builder::PageLoad})
        compareValues(build(builder, r.get(), false), path, expected);
}

namespace {

std::unique_ptr<RequestResponse> scriptRecord(const QByteArray &body)
{
    Exchange exchange{QStringLiteral("Accept: */*\nReferer: https://news.test/\n")};
    exchange.url = QStringLiteral("https://cdn.news.test/app.js?v=3");
    exchange.resourceType = 3;
    exchange.firstParty = QUrl(QStringLiteral("https://news.test/front"));
    exchange.initiator = QUrl(QStringLiteral("https://news.test"));
    auto r = record(exchange);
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
    addKeyColumns();
    const QString url = QStringLiteral("https://cdn.news.test/app.js?v=3");
    const QString headers = QStringLiteral("HTTP/2 200\ncontent-type: text/javascript\n"
                                           "content-length: 13\n");
    const QString requestHeaders = QStringLiteral("Accept: */*\nReferer: https://news.test/\n");
    addKeyRow("page_url", "https://news.test/front");
    addKeyRow("page_domain", "news.test");
    addKeyRow("remote.hostname", "cdn.news.test");
    addKeyRow("remote.ip", "198.51.100.20");
    addKeyRow("request.id", 4242);
    addKeyRow("request.url", url);
    addKeyRow("request.method", "GET");
    addKeyRow("request.headers", requestHeaders);
    addKeyRow("request.body", QJsonValue(QJsonValue::Undefined));
    addKeyRow("request.is_main_frame", QJsonValue(QJsonValue::Undefined));
    addKeyRow("response.url", url);
    addKeyRow("response.mimetype", "text/javascript");
    addKeyRow("response.body", "alert('hi');\n");
    addKeyRow("response.headers", headers);
    addKeyRow("response.status_code", 200);
    addKeyRow("request_url", url);
    addKeyRow("request_method", "GET");
    addKeyRow("request_headers", requestHeaders);
    addKeyRow("response_url", url);
    addKeyRow("response_headers", headers);
    addKeyRow("response_mimetype", "text/javascript");
    addKeyRow("remote_hostname", "cdn.news.test");
    addKeyRow("remote_ip", "198.51.100.20");
    addKeyRow("script_url", url);
    addKeyRow("script_hostname", "cdn.news.test");
    addKeyRow("script_mime_type", "text/javascript");
    addKeyRow("script_content", "alert('hi');\n");
    addKeyRow("script_size_bytes", 13);
    addKeyRow("is_inline", false);
    addKeyRow("is_third_party", true);
    addKeyRow("initiator_url", "https://news.test");
    addKeyRow("has_body", true);
}

void TestXAPTRuleContexts::scriptKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const QByteArray body = "alert('hi');\n";
    const QString file = writeTestFile(m_bodies, QStringLiteral("app.js"), body);
    const auto r = scriptRecord(FileSystemUtil::readFile(file));
    compareValues(Contexts::scriptDownloadContext(r.get(), true), path, expected);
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
    const auto parent = record({QString(), QStringLiteral("GET"), parentUrl});
    Exchange exchange;
    exchange.url = scriptUrl;
    exchange.resourceType = 3;
    exchange.firstParty = firstParty;
    const auto r = record(exchange);
    if (!parentUrl.isEmpty())
        r->setParent(parent.get());

    const QJsonObject context = Contexts::scriptDownloadContext(r.get(), false);
    compareValues(context, QStringLiteral("page_url"), pageUrl);
    compareValues(context, QStringLiteral("page_domain"), QUrl(pageUrl).host());
    compareValues(context, QStringLiteral("is_third_party"), thirdParty);
}

// A parent record destroyed before its script leaves the script without a page.
void TestXAPTRuleContexts::scriptParentGone()
{
    auto parent = record({QString(), QStringLiteral("GET"), QStringLiteral("https://news.test/")});
    Exchange exchange;
    exchange.url = QStringLiteral("https://cdn.test/app.js");
    const auto r = record(exchange);
    r->setParent(parent.get());
    compareValues(Contexts::scriptDownloadContext(r.get(), false), QStringLiteral("page_url"),
                  "https://news.test/");
    parent.reset();

    const QJsonObject context = Contexts::scriptDownloadContext(r.get(), false);
    compareValues(context, QStringLiteral("page_url"), "");
    compareValues(context, QStringLiteral("is_third_party"), false);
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

    const QJsonObject context = Contexts::scriptDownloadContext(r.get(), false);
    for (const char *key : {"script_mime_type", "response_mimetype", "response.mimetype"})
        compareValues(context, QLatin1String(key), expected);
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

    const QJsonObject context = Contexts::scriptDownloadContext(r.get(), true);
    compareValues(context, QStringLiteral("script_size_bytes"), qint64(body.size()));
    compareValues(context, QStringLiteral("script_content_hash"), sha256sum(file));
    const QString preview = QString::fromUtf8(body.left(kPreview));
    compareValues(context, QStringLiteral("script_content"), preview);
    compareValues(context, QStringLiteral("response.body"), preview);
    compareValues(context, QStringLiteral("has_body"), true);
}

void TestXAPTRuleContexts::scriptBodyNotAskedFor()
{
    const auto r = scriptRecord("console.log(1);");
    r->setResponseRawHeaders(QStringLiteral("HTTP/1.1 203 Copied\r\nContent-Type: text/js\r\n"));

    const QJsonObject context = Contexts::scriptDownloadContext(r.get(), false);
    for (const char *key : {"script_content", "script_content_hash", "response.body"})
        compareValues(context, QLatin1String(key), "");
    compareValues(context, QStringLiteral("script_size_bytes"), 0);
    compareValues(context, QStringLiteral("has_body"), false);
    compareValues(context, QStringLiteral("script_mime_type"), "text/js");
    compareValues(context, QStringLiteral("response.status_code"), 203);
    compareValues(context, QStringLiteral("response_headers"), r->responseRawHeaders());
    compareValues(context, QStringLiteral("script_url"), "https://cdn.news.test/app.js?v=3");
}

void TestXAPTRuleContexts::emptyScriptBody()
{
    const QString file = writeTestFile(m_bodies, QStringLiteral("empty.js"), QByteArray());
    const auto r = scriptRecord(FileSystemUtil::readFile(file));
    r->setStatusCode(QStringLiteral("n/a"));

    const QJsonObject context = Contexts::scriptDownloadContext(r.get(), true);
    compareValues(context, QStringLiteral("script_content_hash"), "");
    compareValues(context, QStringLiteral("script_size_bytes"), 0);
    compareValues(context, QStringLiteral("has_body"), false);
    compareValues(context, QStringLiteral("response.status_code"), QJsonValue(QJsonValue::Null));
}

void TestXAPTRuleContexts::responseKeys_data()
{
    addKeyColumns();
    const QString url = QStringLiteral("https://shop.test/api/order?id=7");
    const QString headers = QString::fromLatin1(kResponseHeaders);
    const QString body = QStringLiteral(R"({"order":7,"ok"})");
    const QString cookies = QStringLiteral("sid=42; Path=/; HttpOnly\nseen=1");
    addKeyRow("page_url", url);
    addKeyRow("page_domain", "shop.test");
    addKeyRow("remote.hostname", "shop.test");
    addKeyRow("remote.ip", "203.0.113.9");
    addKeyRow("request.id", 4242);
    addKeyRow("request.url", url);
    addKeyRow("request.method", "POST");
    addKeyRow("request.body", R"({"item":"tea"})");
    addKeyRow("request.headers", QString::fromLatin1(kRequestHeaders));
    addKeyRow("request.is_main_frame", true);
    addKeyRow("response.url", url);
    addKeyRow("response.mimetype", "application/json");
    addKeyRow("response.body", body);
    addKeyRow("response.headers", headers);
    addKeyRow("response.status_code", 201);
    addKeyRow("request_url", url);
    addKeyRow("request_method", "POST");
    addKeyRow("request_headers", QString::fromLatin1(kRequestHeaders));
    addKeyRow("request_body", R"({"item":"tea"})");
    addKeyRow("request_content_type", "application/json");
    addKeyRow("request_user_agent", "Mozilla/5.0 (X11; Linux x86_64) Chrome/108.0");
    addKeyRow("request_referer", "https://shop.test/cart");
    addKeyRow("request_authorization", "Basic dXNlcjpwYXNz");
    addKeyRow("request_cookie", "sid=41; theme=dark");
    addKeyRow("request_cache_control", "no-cache");
    addKeyRow("request_x_request_id", "req-77");
    addKeyRow("remote_hostname", "shop.test");
    addKeyRow("remote_ip", "203.0.113.9");
    addKeyRow("is_main_frame", true);
    addKeyRow("response_url", url);
    addKeyRow("response_status_code", 201);
    addKeyRow("response_status_text", "Created Here");
    addKeyRow("response_headers", headers);
    addKeyRow("response_body", body);
    addKeyRow("response_mimetype", "application/json");
    addKeyRow("response_content_type", "application/json; charset=utf-8");
    addKeyRow("response_cache_control", "private, max-age=0");
    addKeyRow("response_set_cookie", cookies);
    addKeyRow("response_x_request_id", "resp-9");
    addKeyRow("response_location", "/orders/7");
    addKeyRow("ssl/https", true);
    addKeyRow("cookie", cookies);
    addKeyRow("referer", "https://shop.test/cart");
    addKeyRow("has_body", true);
}

void TestXAPTRuleContexts::responseKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    compareValues(Contexts::responseContext(r.get(), true), path, expected);
}

void TestXAPTRuleContexts::responseHasBody_data()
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

void TestXAPTRuleContexts::responseHasBody()
{
    QFETCH(qint64, size);
    QFETCH(QString, status);
    QFETCH(QString, method);
    QFETCH(QString, headers);
    QFETCH(bool, withoutBodies);
    QFETCH(bool, withBodies);
    const auto r = record({QString(), method});
    r->setResponseRawHeaders(headers);
    r->setStatusCode(status);
    r->setResponseBodySize(size);

    compareValues(Contexts::responseContext(r.get(), false), QStringLiteral("has_body"),
                  withoutBodies);
    compareValues(Contexts::pageLoadContext(r.get()), QStringLiteral("has_body"), withoutBodies);
    compareValues(Contexts::responseContext(r.get(), true), QStringLiteral("has_body"),
                  withBodies);
}

void TestXAPTRuleContexts::statusTexts_data()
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

void TestXAPTRuleContexts::statusTexts()
{
    QFETCH(QString, headers);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(QJsonValue, code);
    const auto r = record({});
    r->setResponseRawHeaders(headers);
    r->setStatusCode(status);

    const QJsonObject response = Contexts::responseContext(r.get(), true);
    compareValues(response, QStringLiteral("response_status_text"), text);
    compareValues(response, QStringLiteral("response_status_code"), code);
    compareValues(response, QStringLiteral("response.status_code"), code);
    const QJsonObject page = Contexts::pageLoadContext(r.get());
    compareValues(page, QStringLiteral("page_status_code"), code);
    compareValues(page, QStringLiteral("page_load.status_code"), code);
}

void TestXAPTRuleContexts::setCookies_data()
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

void TestXAPTRuleContexts::setCookies()
{
    QFETCH(QString, headers);
    QFETCH(QString, expected);
    const auto r = record({QStringLiteral("Cookie: sent=1\r\n")});
    r->setResponseRawHeaders(headers);

    for (Builder builder : {Builder::Response, Builder::PageLoad}) {
        const QJsonObject context = build(builder, r.get(), false);
        compareValues(context, QStringLiteral("response_set_cookie"), expected);
        compareValues(context, QStringLiteral("cookie"), expected);
        compareValues(context, QStringLiteral("request_cookie"), "sent=1");
    }
}

void TestXAPTRuleContexts::responseContentType_data()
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

void TestXAPTRuleContexts::responseContentType()
{
    QFETCH(QString, headers);
    QFETCH(QString, mimeType);
    QFETCH(QString, contentType);
    const auto r = record({});
    r->setResponseRawHeaders(headers);
    r->setResponseMimeType(mimeType);

    const QJsonObject page = Contexts::pageLoadContext(r.get());
    compareValues(page, QStringLiteral("response_content_type"), contentType);
    compareValues(page, QStringLiteral("page_content_type"), contentType);
    compareValues(page, QStringLiteral("page_load.content_type"), contentType);
    compareValues(page, QStringLiteral("response_mimetype"), mimeType);
    compareValues(page, QStringLiteral("response.mimetype"), mimeType);
}

void TestXAPTRuleContexts::pageLoadKeys_data()
{
    addKeyColumns();
    const QString url = QStringLiteral("https://shop.test/api/order?id=7");
    addKeyRow("page_title", "Order 7 - Shop");
    addKeyRow("page_url", url);
    addKeyRow("page_referrer", "https://shop.test/cart");
    addKeyRow("page_domain", "shop.test");
    addKeyRow("page_status_code", 201);
    addKeyRow("page_content_type", "application/json; charset=utf-8");
    addKeyRow("page_load.url", url);
    addKeyRow("page_load.title", "Order 7 - Shop");
    addKeyRow("page_load.referrer", "https://shop.test/cart");
    addKeyRow("page_load.status_code", 201);
    addKeyRow("page_load.content_type", "application/json; charset=utf-8");
    addKeyRow("referer", "https://shop.test/cart");
    addKeyRow("response_status_text", "Created Here");
    addKeyRow("request_body", "");
    addKeyRow("request.body", "");
    addKeyRow("response_body", "");
    addKeyRow("response.body", "");
    addKeyRow("has_body", true);
    addKeyRow("cookie", "sid=42; Path=/; HttpOnly\nseen=1");
}

void TestXAPTRuleContexts::pageLoadKeys()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, expected);
    const auto r = orderRecord();
    r->setResponseBody("<html><head><title>Order 7 - Shop</title></head></html>");
    r->setResponseBodySize(-1);
    compareValues(Contexts::pageLoadContext(r.get()), path, expected);
}

void TestXAPTRuleContexts::pageTitleFromFile_data()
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
void TestXAPTRuleContexts::pageTitleFromFile()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    const QString file = writeTestFile(m_bodies, QStringLiteral("page.html"), page);
    const auto r = record({QStringLiteral("Accept: text/html\r\n")});
    r->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"));
    r->setResponseBody(FileSystemUtil::readFile(file));

    const QJsonObject context = Contexts::pageLoadContext(r.get());
    compareValues(context, QStringLiteral("page_title"), title);
    compareValues(context, QStringLiteral("page_load.title"), title);
    compareValues(context, QStringLiteral("page_referrer"), "");
    compareValues(context, QStringLiteral("page_load.referrer"), "");
}

QTEST_GUILESS_MAIN(TestXAPTRuleContexts)
#include "tst_xaptrulecontexts.moc"
