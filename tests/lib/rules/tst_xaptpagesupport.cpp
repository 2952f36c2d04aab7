#include "enginetestsupport.h"
#include "rulehookhost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QByteArray blockAndRewriteEverything = R"({"rules": [
    {"id": "block-fetch", "scope": "Fetch", "direction": "Outbound", "actions": ["Block"]},
    {"id": "rewrite-fetch", "scope": "Fetch", "direction": "Outbound",
     "actions": [{"type": "TranslateBeforeUpload", "pattern": "secret", "replacement": "XX"}]},
    {"id": "rewrite-xhr", "scope": "XHR", "direction": "Outbound",
     "actions": [{"type": "TranslateBeforeUpload", "pattern": "secret", "replacement": "XX"}]}
]})";

// Lets the page count its reads of window.qt: each connection attempt reads it once.
const QByteArray countingPage = R"(<!doctype html><html><head><script>
    window.__qtReads = 0;
    Object.defineProperty(window, "qt", {configurable: true,
                                         get: function () { ++window.__qtReads; }});
</script></head><body>counting</body></html>)";

QJsonObject parsedObject(const QVariant &json)
{
    return QJsonDocument::fromJson(json.toString().toUtf8()).object();
}

} // namespace

// The two support scripts in a real page: the in-page transform function, the bridge
// lookup of a page without a channel and the decisions it then gets, and the install guards.
class TestXAPTPageSupport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void transforms_data();
    void transforms();
    void lookupWithoutChannelGivesUpAfterEightyAttempts();
    void decisionsWithoutChannelAreTheDefault_data();
    void decisionsWithoutChannelAreTheDefault();
    void scriptRunTwiceInstallsOnce_data();
    void scriptRunTwiceInstallsOnce();

private:
    RuleHookHost m_host{RuleHookHost::Channel::None};
};

void TestXAPTPageSupport::initTestCase()
{
    QVERIFY(m_host.isValid());
    QVERIFY(m_host.setRules(blockAndRewriteEverything));
    m_host.setPage("/counting", countingPage);
    m_host.setPage("/plain", "<!doctype html><title>plain</title><p>plain</p>");
    m_host.server().setResponse("/sink", 200, "stored", {{"Content-Type", "text/plain"}});
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/plain"))));
}

void TestXAPTPageSupport::transforms_data()
{
    QTest::addColumn<QString>("source");     // page expression
    QTest::addColumn<QString>("transforms"); // page expression
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("errorStart");

    const QString helloToX = QStringLiteral(R"t([{"pattern": "hello", "replacement": "X"%1}])t");
    QTest::newRow("caseSensitive missing: case-sensitive")
        << "'Hello hello'" << helloToX.arg(QString()) << true << "Hello X" << 1 << "";
    QTest::newRow("caseSensitive false: case-insensitive")
        << "'Hello hello'" << helloToX.arg(QStringLiteral(", \"caseSensitive\": false")) << true
        << "X X" << 2 << "";
    QTest::newRow("caseSensitive null is not false")
        << "'Hello hello'" << helloToX.arg(QStringLiteral(", \"caseSensitive\": null")) << true
        << "Hello X" << 1 << "";
    QTest::newRow("case-insensitive beyond ASCII")
        << "'ÉCOLE école'"
        << R"t([{"pattern": "école", "replacement": "X", "caseSensitive": false}])t" << true
        << "X X" << 2 << "";
    QTest::newRow("exact a.b does not match axb")
        << "'axb a.b'"
        << R"t([{"pattern": "a.b", "replacement": "X"}])t" << true << "axb X" << 1 << "";
    QTest::newRow("empty mode is exact")
        << "'axb'"
        << R"t([{"mode": "", "pattern": "a.b", "replacement": "X"}])t" << true << "axb" << 0 << "";
    QTest::newRow("regex a.b matches axb, mode in any case")
        << "'axb'"
        << R"t([{"mode": "REGEX", "pattern": "a.b", "replacement": "X"}])t" << true << "X" << 1
        << "";
    QTest::newRow("regex replacement $1 and $& literal")
        << "'abc'"
        << R"t([{"mode": "regex", "pattern": "(b)", "replacement": "[$1$&$$]"}])t" << true
        << "a[$1$&$$]c" << 1 << "";
    QTest::newRow("exact replacement $& literal")
        << "'a+b'"
        << R"t([{"pattern": "+", "replacement": "$&$`"}])t" << true << "a$&$`b" << 1 << "";
    QTest::newRow("chain in order, counts summed")
        << "'ab'"
        << R"t([{"pattern": "a", "replacement": "b"}, {"pattern": "b", "replacement": "c"}])t"
        << true << "cc" << 3 << "";
    QTest::newRow("regex matching the empty text accepted")
        << "'ab'"
        << R"t([{"mode": "regex", "pattern": "x*", "replacement": "-"}])t" << true << "-a-b-" << 3
        << "";
    QTest::newRow("empty pattern stops with the source and the count so far")
        << "'aa'"
        << R"t([{"pattern": "a", "replacement": "b"}, {"pattern": "", "replacement": "c"}])t"
        << false << "aa" << 2 << "Transform pattern is empty";
    QTest::newRow("missing pattern is empty")
        << "'aa'"
        << R"t([{"replacement": "c"}])t" << false << "aa" << 0 << "Transform pattern is empty";
    QTest::newRow("invalid regex stops with the source and the count so far")
        << "'aa'"
        << R"t([{"pattern": "a", "replacement": "b"}, {"mode": "regex", "pattern": "(", "replacement": "c"}])t"
        << false << "aa" << 2 << "Invalid regular expression";
    QTest::newRow("null source is empty text")
        << "null"
        << R"t([{"pattern": "a", "replacement": "b"}])t" << true << "" << 0 << "";
    QTest::newRow("number source as its text")
        << "42"
        << R"t([{"pattern": "4", "replacement": "X"}])t" << true << "X2" << 1 << "";
    QTest::newRow("transform list not an array")
        << "'abc'"
        << R"t({"pattern": "a", "replacement": "b"})t" << true << "abc" << 0 << "";
}

void TestXAPTPageSupport::transforms()
{
    QFETCH(QString, source);
    QFETCH(QString, transforms);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, errorStart);

    const QJsonObject result = parsedObject(
        m_host.runJavaScript(QStringLiteral("JSON.stringify(__xaptApplyBodyTransforms(%1, %2))")
                                 .arg(source, transforms)));
    QCOMPARE(result.value(QLatin1String("ok")).toBool(), ok);
    QCOMPARE(result.value(QLatin1String("text")).toString(), text);
    QCOMPARE(result.value(QLatin1String("count")).toInt(), count);
    const QString error = result.value(QLatin1String("error")).toString();
    QVERIFY2(errorStart.isEmpty() ? error.isEmpty() : error.startsWith(errorStart),
             qPrintable(error));
}

void TestXAPTPageSupport::lookupWithoutChannelGivesUpAfterEightyAttempts()
{
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/counting"))));
    const QString lookup = QStringLiteral(
        "const bridge = await __xaptRuleBridge(); return [bridge, window.__qtReads];");
    const RuleHookHost::ScriptOutcome first = m_host.awaitJavaScript(lookup);
    QVERIFY(first.settled);
    QCOMPARE(first.value.toList().value(0).isNull(), true);
    QCOMPARE(first.value.toList().value(1), QVariant(80));
    // A lookup that found nothing is forgotten: the next one tries again.
    const RuleHookHost::ScriptOutcome second = m_host.awaitJavaScript(lookup);
    QCOMPARE(second.value.toList().value(0).isNull(), true);
    QCOMPARE(second.value.toList().value(1), QVariant(160));
}

void TestXAPTPageSupport::decisionsWithoutChannelAreTheDefault_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("sentBody");

    QTest::newRow("fetch a rule blocks")
        << "return await (await fetch('/sink', {method: 'POST', body: 'a secret'})).text();"
        << QByteArray("a secret");
    QTest::newRow("asynchronous XHR a rule rewrites") << R"(
        return await new Promise((resolve) => {
            const xhr = new XMLHttpRequest();
            xhr.open("POST", "/sink");
            xhr.onloadend = () => resolve(xhr.responseText);
            xhr.send("a secret");
        });)" << QByteArray("a secret");
}

// Every decision falls back to the default once its time-out ends, long before the
// bridge lookup gives up.
void TestXAPTPageSupport::decisionsWithoutChannelAreTheDefault()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, sentBody);

    QVERIFY(m_host.load(m_host.url(QStringLiteral("/plain"))));
    m_host.server().clearRequests();
    const RuleHookHost::ScriptOutcome outcome = m_host.awaitJavaScript(script);
    QVERIFY(outcome.settled);
    QVERIFY2(!outcome.rejected, qPrintable(outcome.errorMessage));
    QCOMPARE(outcome.value.toString(), QStringLiteral("stored"));
    const QList<LocalHttpServer::Request> sent = m_host.requestsTo("/sink");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().body, sentBody);

    const RuleHookHost::ScriptOutcome decision = m_host.awaitJavaScript(
        QStringLiteral("return await __xaptAskRuleDecision('fetchRuleDecision', {}, 50);"));
    QCOMPARE(decision.value.toMap(), (QVariantMap{{"block", false}, {"matched", false}}));
}

void TestXAPTPageSupport::scriptRunTwiceInstallsOnce_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("installed"); // what a second install would replace

    QTest::newRow("bridge") << "xapt-webchannel-bridge.js"
                            << "window.__xaptWebChannelObjects";
    QTest::newRow("transform") << "xapt-body-transform.js"
                               << "window.__xaptApplyBodyTransforms";
    QTest::newRow("fetch") << "xapt-fetch-hook.js"
                           << "window.fetch";
    QTest::newRow("XHR") << "xapt-xhr-hook.js"
                         << "XMLHttpRequest.prototype.send";
}

void TestXAPTPageSupport::scriptRunTwiceInstallsOnce()
{
    QFETCH(QString, script);
    QFETCH(QString, installed);

    const QString source = RuleHookHost::scriptSource(script);
    QVERIFY(!source.isEmpty());
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/plain"))));
    m_host.runJavaScript(QStringLiteral("window.__firstInstall = %1;").arg(installed));
    m_host.runJavaScript(source);
    QCOMPARE(m_host.runJavaScript(QStringLiteral("window.__firstInstall === %1").arg(installed)),
             QVariant(true));
}

ENGINE_TEST_MAIN(TestXAPTPageSupport)
#include "tst_xaptpagesupport.moc"
