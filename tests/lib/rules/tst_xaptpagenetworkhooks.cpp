#include "enginetestsupport.h"
#include "pngbytes.h"
#include "rulebridgeobject.h"
#include "rulehookhost.h"

#include <QImage>
#include <QtTest>

namespace {

QByteArray rulesText(const QByteArray &rules)
{
    return R"({"rules": [)" + rules + "]}";
}

const QByteArray blockFetchRequests = rulesText(R"t(
    {"id": "block", "scope": "Fetch", "direction": "Outbound",
     "conditions": {"==": [{"var": "fetch_phase"}, "request"]}, "actions": ["Block"]})t");
const QByteArray rewriteUploads = rulesText(R"t(
    {"id": "fetch-up", "scope": "Fetch", "direction": "Outbound", "actions": [
        {"type": "TranslateBeforeUpload", "pattern": "secret", "replacement": "XXXX"}]},
    {"id": "xhr-up", "scope": "XHR", "direction": "Outbound", "actions": [
        {"type": "TranslateBeforeUpload", "pattern": "secret", "replacement": "XXXX"}]})t");
const QByteArray rewriteReceived = rulesText(R"t(
    {"id": "fetch-down", "scope": "Fetch", "direction": "Outbound", "actions": [
        {"type": "TranslateOnReceive", "pattern": "secret", "replacement": "public"}]})t");
const QByteArray rewriteJsonReceived = rulesText(R"t(
    {"id": "json-down", "scope": "Fetch", "direction": "Outbound",
     "conditions": {"==": [{"var": "response_mimetype"}, "application/json"]}, "actions": [
        {"type": "TranslateOnReceive", "pattern": "secret", "replacement": "public"}]})t");
const QByteArray noRules = rulesText({});

const QVariantMap blockDecision{{"block", true}, {"matched", true}};

QVariantMap report(bool ok, int count, const QString &error = {})
{
    return {{"direction", "outbound"}, {"ok", ok}, {"count", count}, {"error", error}};
}

QVariantMap inboundReport(bool ok, int count, const QString &error = {})
{
    QVariantMap map = report(ok, count, error);
    map.insert("direction", "inbound");
    return map;
}

// Resolves with what the request's events were once it ended.
QString xhrScript(const QString &open, const QString &send)
{
    return QStringLiteral(R"JS(
        return await new Promise((resolve) => {
            const xhr = new XMLHttpRequest();
            const events = [];
            for (const type of ["load", "error", "loadend"])
                xhr.addEventListener(type, () => {
                    events.push(type);
                    if (type === "loadend")
                        resolve({events: events, status: xhr.status, length: xhr.responseText.length});
                });
            %1;
            %2;
        });)JS")
        .arg(open, send);
}

// The body as the server read it; a multipart form as its parts' names and contents, in
// the "name=content" pairs joined by "&" that the payloads use.
QByteArray receivedBody(const LocalHttpServer::Request &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return request.body;
    const QByteArray boundary = "--" + type.mid(at + 9);
    QList<QByteArray> pairs;
    qsizetype from = request.body.indexOf(boundary);
    while (from >= 0) {
        const qsizetype start = from + boundary.size() + 2;
        const qsizetype next = request.body.indexOf(boundary, start);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start - 2);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(headEnd);
        const qsizetype nameAt = head.indexOf("name=\"") + 6;
        pairs.append(head.mid(nameAt, head.indexOf('"', nameAt) - nameAt) + '='
                     + part.mid(headEnd + 4));
        from = next;
    }
    return pairs.join('&');
}

const QString phaseKeys[] = {QStringLiteral("fetch_phase"), QStringLiteral("xhr_phase")};

QString phaseOf(const RuleBridgeCall &call)
{
    for (const QString &key : phaseKeys) {
        if (call.payload.contains(key))
            return call.payload.value(key).toString();
    }
    return {};
}

} // namespace

// The fetch and XHR hooks in a real page, deciding with a real engine's rules: what the page
// sees, what reaches the server and what the bridge was told.
class TestXAPTPageNetworkHooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scenarios_data();
    void scenarios();
    void injectedTwiceInstallsOnce();
    void crossOriginFrameFetchTakesTheDefault();

private:
    bool loadPlainPage();
    // Until an image request sent after everything before it reached the server.
    void fence();

    RuleHookHost m_host;
    int m_fences = 0;
};

void TestXAPTPageNetworkHooks::initTestCase()
{
    QVERIFY(m_host.isValid());
    LocalHttpServer &server = m_host.server();
    m_host.setPage("/plain", "<!doctype html><title>plain</title><p>plain</p>");
    server.setResponse("/sink", 200, "stored", {{"Content-Type", "text/plain"}});
    LocalHttpServer::Response json;
    json.status = 202;
    json.body = R"({"name":"secret"})";
    json.headers = {{"Content-Type", "application/json"}, {"ETag", "\"v1\""}};
    json.gzip = true;
    server.setResponse("/json", json);
    const QByteArray png = PngBytes::written(PngBytes::pattern(QSize(8, 8)));
    QVERIFY(!png.isEmpty());
    server.setResponse("/image.png", 200, png, {{"Content-Type", "image/png"}});
    server.setResponse("/long", 200, QByteArray(65536, 'a') + QByteArray(100, 'b'),
                       {{"Content-Type", "text/plain"}});
}

void TestXAPTPageNetworkHooks::scenarios_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QVariantMap>("fixedXhrAnswer"); // empty: the rules answer
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");  // "name: message" of the rejection
    QTest::addColumn<QVariant>("value"); // invalid: not checked
    QTest::addColumn<QList<QByteArray>>("sinkBodies");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("requestFields"); // of the request-phase payload
    QTest::addColumn<bool>("blockAnswered");
    QTest::addColumn<QVariantMap>("report");   // empty: not checked
    QTest::addColumn<QString>("responseBody"); // null: not checked

    const QString fetchPost =
        QStringLiteral("return await (await fetch('/sink', {method: 'POST', %1})).text();");
    const QVariantMap none;
    const QString unchecked;
    const QString sinkUrl = m_host.url(QStringLiteral("/sink")).toString();

    QTest::newRow("blocked fetch rejects, nothing sent")
        << blockFetchRequests << none << fetchPost.arg("body: 'a secret'")
        << "TypeError: XAPT blocked fetch request" << QVariant() << QList<QByteArray>()
        << "fetchRuleDecision"
        << QVariantMap{{"request_method", "POST"},
                       {"request_body", "a secret"},
                       {"request_url", sinkUrl},
                       {"page_url", m_host.url(QStringLiteral("/plain")).toString()},
                       {"page_title", "plain"}}
        << true << none << unchecked;
    QTest::newRow("Request headers under the init's, only the init's body described")
        << noRules << none << R"JS(
            const request = new Request("/sink", {method: "POST", body: "request body",
                                                  headers: {"X-A": "1", "X-B": "request"}});
            return await (await fetch(request, {headers: {"X-B": "init"}})).text();)JS"
        << "" << QVariant("stored") << QList<QByteArray>{"request body"} << "fetchRuleDecision"
        << QVariantMap{{"request_method", "POST"},
                       {"request_headers",
                        "content-type: text/plain;charset=UTF-8\nx-a: 1\nx-b: init"},
                       {"request_body", ""},
                       {"has_body", false}}
        << false << none << unchecked;
    QTest::newRow("JSON body rewritten")
        << rewriteUploads << none
        << fetchPost.arg("headers: {'Content-Type': 'application/json'}, "
                         "body: JSON.stringify({a: 'secret', b: 'secret'})")
        << "" << QVariant("stored") << QList<QByteArray>{R"({"a":"XXXX","b":"XXXX"})"}
        << "fetchRuleDecision"
        << QVariantMap{{"request_content_type", "application/json"}, {"has_body", true}} << false
        << report(true, 2) << unchecked;
    QTest::newRow("FormData text fields rewritten, file untouched")
        << rewriteUploads << none << R"JS(
            const form = new FormData();
            form.append("a", "secret");
            form.append("f", new Blob(["secret file"], {type: "text/plain"}), "f.txt");
            form.append("b", "secret secret");
            return await (await fetch("/sink", {method: "POST", body: form})).text();)JS"
        << "" << QVariant("stored") << QList<QByteArray>{"a=XXXX&f=secret file&b=XXXX XXXX"}
        << "fetchRuleDecision" << QVariantMap{{"request_body", "a=secret&f=f.txt&b=secret secret"}}
        << false << report(true, 3) << unchecked;
    QTest::newRow("URLSearchParams rewritten")
        << rewriteUploads << none
        << fetchPost.arg("body: new URLSearchParams('q=secret&r=no+secret')") << ""
        << QVariant("stored") << QList<QByteArray>{"q=XXXX&r=no+XXXX"} << "fetchRuleDecision"
        << QVariantMap{{"request_body", "q=secret&r=no+secret"}} << false << report(true, 2)
        << unchecked;
    QTest::newRow("text buffer rewritten as UTF-8")
        << rewriteUploads << none
        << fetchPost.arg("headers: {'Content-Type': 'text/plain; charset=utf-8'}, "
                         "body: new TextEncoder().encode('h\u00e9 secret')")
        << "" << QVariant("stored") << QList<QByteArray>{"h\xc3\xa9 XXXX"} << "fetchRuleDecision"
        << QVariantMap{{"request_body", "[arraybuffer-view byteLength=10]"}} << false
        << report(true, 1) << unchecked;
    QTest::newRow("GET Request with a translate decision rejects")
        << rewriteUploads << none << "return await fetch(new Request('/sink'));"
        << "TypeError: XAPT translate rule matched a fetch request without a body" << QVariant()
        << QList<QByteArray>() << "fetchRuleDecision"
        << QVariantMap{{"request_method", "GET"}, {"has_body", false}} << false
        << report(false, 0, "XAPT translate rule matched a fetch request without a body")
        << unchecked;
    QTest::newRow("non-text Blob refused")
        << rewriteUploads << none
        << fetchPost.arg("body: new Blob(['secret'], {type: 'image/png'})")
        << "TypeError: XAPT refused to transform a non-text fetch Blob" << QVariant()
        << QList<QByteArray>() << "fetchRuleDecision"
        << QVariantMap{{"request_body", "[blob size=6 type=image/png]"}} << false
        << report(false, 0, "XAPT refused to transform a non-text fetch Blob") << unchecked;
    QTest::newRow("POST Request body rewritten")
        << rewriteUploads << none << R"JS(
            const request = new Request("/sink", {method: "POST", body: "secret",
                                                  headers: {"Content-Type": "text/plain"}});
            return await (await fetch(request)).text();)JS"
        << "" << QVariant("stored") << QList<QByteArray>{"XXXX"} << "fetchRuleDecision"
        << QVariantMap{{"request_body", ""}, {"request_content_type", "text/plain"}} << false
        << report(true, 1) << unchecked;
    QTest::newRow("JSON response rewritten, status kept, length and coding gone")
        << rewriteReceived << none << R"JS(
            const response = await fetch("/json");
            return {status: response.status, text: await response.text(),
                    length: response.headers.get("content-length"),
                    coding: response.headers.get("content-encoding"),
                    etag: response.headers.get("etag"),
                    type: response.headers.get("content-type")};)JS"
        << ""
        << QVariant(QVariantMap{{"status", 202},
                                {"text", R"({"name":"public"})"},
                                {"length", QVariant::fromValue(nullptr)},
                                {"coding", QVariant::fromValue(nullptr)},
                                {"etag", QVariant::fromValue(nullptr)},
                                {"type", "application/json"}})
        << QList<QByteArray>() << "fetchRuleDecision" << QVariantMap{{"request_method", "GET"}}
        << false << inboundReport(true, 1) << unchecked;
    QTest::newRow("image response with receive transforms rejects")
        << rewriteReceived << none << "return (await fetch('/image.png')).status;"
        << "TypeError: XAPT refused to transform a non-text fetch response" << QVariant()
        << QList<QByteArray>() << "fetchRuleDecision" << QVariantMap() << false
        << inboundReport(false, 0, "XAPT refused to transform a non-text fetch response")
        << unchecked;
    QTest::newRow("image response without receive transforms passes")
        << rewriteJsonReceived << none
        << "return (await (await fetch('/image.png')).arrayBuffer()).byteLength;"
        << "" << QVariant(PngBytes::written(PngBytes::pattern(QSize(8, 8))).size())
        << QList<QByteArray>() << "fetchRuleDecision" << QVariantMap() << false << none
        << unchecked;
    QTest::newRow("blocked asynchronous XHR: error and loadend, nothing sent")
        << noRules << blockDecision
        << xhrScript("xhr.open('POST', '/sink')", "xhr.send('a secret')") << ""
        << QVariant(QVariantMap{
               {"events", QVariantList{"error", "loadend"}}, {"status", 0}, {"length", 0}})
        << QList<QByteArray>() << "xhrRuleDecision"
        << QVariantMap{{"request_method", "POST"},
                       {"request_body", "a secret"},
                       {"request_url", sinkUrl}}
        << true << none << unchecked;
    QTest::newRow("synchronous XHR sent though blocked")
        << noRules << blockDecision << R"JS(
            const xhr = new XMLHttpRequest();
            xhr.open("post", "/sink", false);
            xhr.setRequestHeader("Content-Type", "text/plain");
            xhr.send("sync secret");
            return xhr.responseText;)JS"
        << "" << QVariant("stored") << QList<QByteArray>{"sync secret"} << "xhrRuleDecision"
        << QVariantMap{{"request_method", "POST"},
                       {"request_headers", "Content-Type: text/plain"},
                       {"request_content_type", "text/plain"}}
        << true << none << unchecked;
    QTest::newRow("asynchronous XHR body rewritten")
        << rewriteUploads << none
        << xhrScript("xhr.open('POST', '/sink')", "xhr.send('one secret')") << ""
        << QVariant(QVariantMap{
               {"events", QVariantList{"load", "loadend"}}, {"status", 200}, {"length", 6}})
        << QList<QByteArray>{"one XXXX"} << "xhrRuleDecision"
        << QVariantMap{{"request_body", "one secret"}} << false << report(true, 1) << unchecked;
    QTest::newRow("XHR response text reported up to 65,536 characters")
        << noRules << none << xhrScript("xhr.open('GET', '/long')", "xhr.send()") << ""
        << QVariant(QVariantMap{
               {"events", QVariantList{"load", "loadend"}}, {"status", 200}, {"length", 65636}})
        << QList<QByteArray>() << "xhrRuleDecision" << QVariantMap{{"has_body", false}} << false
        << none << QString(65536, QLatin1Char('a'));
}

void TestXAPTPageNetworkHooks::scenarios()
{
    QFETCH(QByteArray, rules);
    QFETCH(QVariantMap, fixedXhrAnswer);
    QFETCH(QString, script);
    QFETCH(QString, error);
    QFETCH(QVariant, value);
    QFETCH(QList<QByteArray>, sinkBodies);
    QFETCH(QString, method);
    QFETCH(QVariantMap, requestFields);
    QFETCH(bool, blockAnswered);
    QFETCH(QVariantMap, report);
    QFETCH(QString, responseBody);

    QString loadError;
    QVERIFY2(m_host.setRules(rules, &loadError), qPrintable(loadError));
    m_host.ruleBridge()->answerFromRules();
    if (!fixedXhrAnswer.isEmpty())
        m_host.ruleBridge()->answerWith(QStringLiteral("xhrRuleDecision"), fixedXhrAnswer);
    QVERIFY(loadPlainPage());

    const RuleHookHost::ScriptOutcome outcome = m_host.awaitJavaScript(script);
    QVERIFY(outcome.settled);
    QCOMPARE(outcome.rejected ? outcome.errorName + QStringLiteral(": ") + outcome.errorMessage
                              : QString(),
             error);
    if (value.isValid())
        QCOMPARE(outcome.value, value);

    fence();
    QList<QByteArray> bodies;
    for (const LocalHttpServer::Request &request : m_host.requestsTo("/sink"))
        bodies.append(receivedBody(request));
    QCOMPARE(bodies, sinkBodies);

    const QList<RuleBridgeCall> calls = m_host.bridgeCalls(method);
    const auto request =
        std::find_if(calls.cbegin(), calls.cend(), [](const RuleBridgeCall &call) {
            return phaseOf(call) == QLatin1String("request");
        });
    QVERIFY(request != calls.cend());
    for (auto field = requestFields.cbegin(); field != requestFields.cend(); ++field)
        QCOMPARE(request->payload.value(field.key()), field.value());
    QCOMPARE(request->answer.value(QStringLiteral("block")).toBool(), blockAnswered);

    if (!report.isEmpty()) {
        QVERIFY(m_host.waitForBridgeCalls(QStringLiteral("bodyTransformResult"), 1));
        QVariantMap reported =
            m_host.bridgeCalls(QStringLiteral("bodyTransformResult")).first().payload;
        QVERIFY(!reported.take(QStringLiteral("transforms")).toList().isEmpty());
        QCOMPARE(reported, report);
    }
    if (!responseBody.isNull()) {
        const auto responded = [&] {
            for (const RuleBridgeCall &call : m_host.bridgeCalls(method)) {
                if (phaseOf(call) == QLatin1String("response"))
                    return true;
            }
            return false;
        };
        QVERIFY(m_host.waitFor(responded));
        for (const RuleBridgeCall &call : m_host.bridgeCalls(method)) {
            if (phaseOf(call) == QLatin1String("response"))
                QCOMPARE(call.payload.value(QStringLiteral("response_body")).toString(),
                         responseBody);
        }
    }
}

// A second copy of each hook in the same document changes nothing: one call, one question.
void TestXAPTPageNetworkHooks::injectedTwiceInstallsOnce()
{
    QVERIFY(m_host.setRules(noRules));
    m_host.ruleBridge()->answerFromRules();
    m_host.setHookScripts(RuleHookHost::availableHookScripts(), 2);
    QVERIFY(loadPlainPage());
    m_host.setHookScripts(RuleHookHost::availableHookScripts());

    const RuleHookHost::ScriptOutcome fetched = m_host.awaitJavaScript(QStringLiteral(
        "return await (await fetch('/sink', {method: 'POST', body: 'f'})).text();"));
    QCOMPARE(fetched.value, QVariant("stored"));
    const RuleHookHost::ScriptOutcome sent = m_host.awaitJavaScript(
        xhrScript(QStringLiteral("xhr.open('POST', '/sink')"), QStringLiteral("xhr.send('x')")));
    QVERIFY(sent.settled);
    QVERIFY(m_host.waitForBridgeCalls(QStringLiteral("xhrRuleDecision"), 2));
    fence();

    QCOMPARE(m_host.requestsTo("/sink").size(), 2);
    QStringList phases;
    // The page event hooks report too (the page's own DOM changes): only these two count.
    for (const RuleBridgeCall &call : m_host.bridgeCalls()) {
        if (call.method == QLatin1String("fetchRuleDecision")
            || call.method == QLatin1String("xhrRuleDecision"))
            phases.append(call.method + QLatin1Char(' ') + phaseOf(call));
    }
    QCOMPARE(phases, QStringList({"fetchRuleDecision request", "fetchRuleDecision response",
                                  "xhrRuleDecision request", "xhrRuleDecision response"}));
}

// A sub-frame has no channel transport of its own: its hooks are installed, but its fetch
// decisions are the default, whatever the rules say.
void TestXAPTPageNetworkHooks::crossOriginFrameFetchTakesTheDefault()
{
    QVERIFY(m_host.setRules(rewriteUploads));
    m_host.ruleBridge()->answerFromRules();
    m_host.setPage("/frame", R"(<!doctype html><script>
        fetch("/sink?hooked=" + (window.__xaptFetchHookInstalled === true),
              {method: "POST", body: "frame secret"});
    </script>)");
    m_host.server().setResponse("/sink?hooked=true", 200, "stored");
    m_host.setPage("/framed",
                   "<!doctype html><iframe src=\""
                       + m_host.url(QStringLiteral("/frame"), QStringLiteral("a.localhost"))
                             .toString()
                             .toUtf8()
                       + "\"></iframe>");
    m_host.ruleBridge()->clearCalls();
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/framed"))));
    QVERIFY(m_host.waitForRequests("/sink?hooked=true", 1));

    const LocalHttpServer::Request sent = m_host.requestsTo("/sink?hooked=true").first();
    QCOMPARE(sent.body, QByteArray("frame secret"));
    QVERIFY(sent.header("Host").startsWith("a.localhost:"));
    QVERIFY(m_host.bridgeCalls(QStringLiteral("fetchRuleDecision")).isEmpty());
}

bool TestXAPTPageNetworkHooks::loadPlainPage()
{
    const bool loaded = m_host.load(m_host.url(QStringLiteral("/plain")));
    m_host.server().clearRequests();
    m_host.ruleBridge()->clearCalls();
    return loaded;
}

void TestXAPTPageNetworkHooks::fence()
{
    const QByteArray target = "/fence-" + QByteArray::number(++m_fences);
    m_host.runJavaScript(
        QStringLiteral("new Image().src = '%1';").arg(QString::fromLatin1(target)));
    QVERIFY(m_host.waitForRequests(target, 1));
}

ENGINE_TEST_MAIN(TestXAPTPageNetworkHooks)
#include "tst_xaptpagenetworkhooks.moc"
