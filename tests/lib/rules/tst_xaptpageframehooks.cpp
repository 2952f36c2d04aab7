#include "enginetestsupport.h"
#include "rulehookhost.h"

#include <QWebEnginePage>
#include <QtTest>

#include <algorithm>

namespace {

const QByteArray frameFormRules = R"({"rules": [
    {"id": "block-form", "scope": "FormSubmit", "direction": "Outbound",
     "conditions": {"==": [{"var": "form_id"}, "xapt-formsubmit-blocked"]},
     "actions": ["Block"]},
    {"id": "rewrite-form", "scope": "FormSubmit", "direction": "Outbound",
     "conditions": {"==": [{"var": "form_id"}, "xapt-formsubmit-translated"]},
     "actions": [{"type": "TranslateBeforeUpload", "pattern": "secret", "replacement": "XX"}]}
]})";

// A frame that does what its parent asks, so that a test in the main frame drives it.
const QByteArray frameEventsPage = R"(<!doctype html><title>Frame</title>
<button id="xapt-click-frame" type="button">Frame button</button>
<input id="file" type="file" name="frame-upload">
<form id="xapt-formsubmit-blocked" action="/framed-blocked" method="post">
  <input name="q" value="secret"><button id="blocked-go">Send</button></form>
<form id="xapt-formsubmit-translated" action="/framed-translated" method="post">
  <input name="q" value="my secret"><button id="translated-go">Send</button></form>
<script>
var commands = {
    click: function () { document.getElementById("xapt-click-frame").click(); },
    store: function () { localStorage.setItem("frame-key", "frame-value"); },
    cookie: function () { document.cookie = "framecookie=1"; },
    file: function () {
        var files = new DataTransfer();
        files.items.add(new File(["x"], "frame.txt"));
        var input = document.getElementById("file");
        input.files = files.files;
        input.dispatchEvent(new Event("change", {bubbles: true}));
    },
    block: function () { document.getElementById("blocked-go").click(); },
    translate: function () { document.getElementById("translated-go").click(); }
};
window.addEventListener("message", function (event) {
    if (event.source === window.parent && commands[event.data.command])
        commands[event.data.command]();
});
</script>)";

// The page's own listener acts on the forged message after the hooks have seen it, so a
// forged report that were accepted would reach the bridge first.
const QByteArray forgerListener = R"(<script>
window.addEventListener("message", function (event) {
    if (!event.data || !event.data.then)
        return;
    if (event.data.then === "click")
        document.getElementById("real").click();
    else
        localStorage.setItem("real", "1");
});
</script><button id="real" type="button">Real</button>)";

// An embedding page that answers its frame's form questions itself, with a script address.
const QByteArray hostileTop = R"JS(<!doctype html><title>Hostile</title><script>
window.addEventListener("message", function (event) {
    var data = event.data;
    if (data === "ran")
        window.__ran = true;
    if (!data || data.type !== "xapt-formsubmit-rule-payload")
        return;
    var decision = {redirectUrl: "javascript:parent.postMessage('ran', '*')"};
    event.source.postMessage({type: "xapt-formsubmit-rule-decision",
                              requestId: data.payload.__xapt_request_id, decision: decision},
                             "*");
});
</script>)JS";

QString originOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString();
}

} // namespace

// Sub-frames have no channel of their own: their events reach the bridge through their
// parents, posted to each parent's origin alone, up to eight hops; forged messages of the
// hooks' types are ignored and form decisions come back down to the asking frame.
class TestXAPTPageFrameHooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void nestedFrames_data();
    void nestedFrames();
    void subFrameReports_data();
    void subFrameReports();
    void subFrameFormDecisions_data();
    void subFrameFormDecisions();
    void opaqueParentGetsNoPayload();
    void forgedRedirectRunsNoScript();
    void parentOrigin_data();
    void parentOrigin();
    void forgedMessagesIgnored_data();
    void forgedMessagesIgnored();

private:
    QString hostOfLevel(int level) const;
    QUrl chainUrl(int depth, int level) const;
    void addChain(int depth);
    bool reportedFrom(const QString &method, const QUrl &page) const;

    RuleHookHost m_host;
};

void TestXAPTPageFrameHooks::initTestCase()
{
    QVERIFY(m_host.isValid());
    QString error;
    QVERIFY2(m_host.setRules(frameFormRules, &error), qPrintable(error));
    for (int depth : {1, 2, 8, 9})
        addChain(depth);
    m_host.setPage("/frame-events", frameEventsPage);
    m_host.setPage("/frame-top",
                   "<!doctype html><title>Top</title><iframe src=\""
                       + m_host.url(QStringLiteral("/frame-events"), QStringLiteral("a.localhost"))
                             .toEncoded()
                       + "\"></iframe>");
    m_host.setPage("/forger-top", "<!doctype html><title>Forger</title>" + forgerListener);
    m_host.setPage(
        "/forger-middle",
        "<!doctype html><iframe src=\""
            + m_host.url(QStringLiteral("/forger-leaf"), QStringLiteral("b.localhost")).toEncoded()
            + "\"></iframe>");
    m_host.setPage("/forger-leaf", R"(<!doctype html><script>
window.top.postMessage({type: "xapt-click-rule-payload", then: "click",
                        payload: {element_id: "forged", page_url: "forged"}}, "*");
</script>)");
    m_host.setPage("/forger-top-framed",
                   "<!doctype html><title>Forger</title>" + forgerListener + "<iframe src=\""
                       + m_host
                             .url(QStringLiteral("/forger-middle"), QStringLiteral("a.localhost"))
                             .toEncoded()
                       + "\"></iframe>");
    m_host.setPage("/opaque-top",
                   "<!doctype html><iframe sandbox=\"allow-scripts\" src=\""
                       + m_host
                             .url(QStringLiteral("/opaque-middle"), QStringLiteral("a.localhost"))
                             .toEncoded()
                       + "\"></iframe>");
    m_host.setPage(
        "/opaque-middle",
        R"(<!doctype html><button id="xapt-click-middle">M</button>
<script>
window.addEventListener("message", function (event) {
    if (event.data === "done")
        document.getElementById("xapt-click-middle").click();
});
</script><iframe src=")"
            + m_host.url(QStringLiteral("/opaque-leaf"), QStringLiteral("b.localhost")).toEncoded()
            + R"("></iframe>)");
    m_host.setPage("/opaque-leaf", R"(<!doctype html><button id="xapt-click-leaf">L</button>
<script>window.onload = function () {
    document.getElementById("xapt-click-leaf").click();
    window.parent.postMessage("done", "*");
};</script>)");
    m_host.setPage("/hostile-top",
                   hostileTop + "<iframe src=\""
                       + m_host.url(QStringLiteral("/frame-events"), QStringLiteral("a.localhost"))
                             .toEncoded()
                       + "\"></iframe>");
    for (const QByteArray target : {"/framed-blocked", "/framed-translated"})
        m_host.server().setResponse(target, 204, QByteArray());
}

// Every hop crosses origins: the levels below the main frame alternate between two names.
QString TestXAPTPageFrameHooks::hostOfLevel(int level) const
{
    if (level == 0)
        return QStringLiteral("127.0.0.1");
    return level % 2 ? QStringLiteral("a.localhost") : QStringLiteral("b.localhost");
}

QUrl TestXAPTPageFrameHooks::chainUrl(int depth, int level) const
{
    return m_host.url(QStringLiteral("/chain-%1-%2").arg(depth).arg(level), hostOfLevel(level));
}

// Frames nested depth levels below the main frame; the deepest clicks a marked button
// once loaded.
void TestXAPTPageFrameHooks::addChain(int depth)
{
    for (int level = 0; level <= depth; ++level) {
        const QByteArray path = QStringLiteral("/chain-%1-%2").arg(depth).arg(level).toUtf8();
        if (level < depth) {
            m_host.setPage(path, "<!doctype html><iframe src=\""
                                     + chainUrl(depth, level + 1).toEncoded() + "\"></iframe>");
        } else {
            m_host.setPage(path, R"(<!doctype html><button id="xapt-click-deep">Deep</button>
<script>window.onload = function () { document.getElementById("xapt-click-deep").click(); };
</script>)");
        }
    }
}

bool TestXAPTPageFrameHooks::reportedFrom(const QString &method, const QUrl &page) const
{
    const QList<RuleBridgeCall> calls = m_host.bridgeCalls(method);
    return std::any_of(calls.cbegin(), calls.cend(), [&](const RuleBridgeCall &call) {
        return call.payload.value(QStringLiteral("page_url")).toUrl() == page;
    });
}

void TestXAPTPageFrameHooks::nestedFrames_data()
{
    QTest::addColumn<int>("depth");

    QTest::newRow("one frame down") << 1;
    QTest::newRow("two frames down") << 2;
    QTest::newRow("eight frames down") << 8;
    QTest::newRow("nine frames down: the eighth hop reports") << 9;
}

// Each frame's diagnostics name the origin it posted to: always its parent's.
void TestXAPTPageFrameHooks::nestedFrames()
{
    QFETCH(int, depth);

    const QString method = QStringLiteral("clickHookDebug");
    const int before = int(m_host.diagnostics(method).size());
    QVERIFY(m_host.load(chainUrl(depth, 0)));
    const QUrl leaf = chainUrl(depth, depth);
    const auto forDepth = [&] {
        QList<RuleHookDiagnostic> chosen;
        for (const RuleHookDiagnostic &d : m_host.diagnostics(method).mid(before)) {
            if (d.payload.value(QStringLiteral("page_url")).toUrl() == leaf)
                chosen.append(d);
        }
        return chosen;
    };
    const auto hasDiagnostic = [&](const QString &message, const QString &frame, int hops) {
        const QList<RuleHookDiagnostic> diagnostics = forDepth();
        return std::any_of(
            diagnostics.cbegin(), diagnostics.cend(), [&](const RuleHookDiagnostic &d) {
                return d.message == message
                       && d.payload.value(QStringLiteral("__xapt_frame")).toString() == frame
                       && d.payload.value(QStringLiteral("__xapt_parent_hops")).toInt() == hops;
            });
    };

    if (depth <= 8) {
        QVERIFY(m_host.waitFor([&] {
            return reportedFrom(QStringLiteral("clickRuleDecision"), leaf);
        }));
        QVERIFY(hasDiagnostic(QStringLiteral("parent-received"), QStringLiteral("main"), depth));
        const QList<RuleBridgeCall> clicks =
            m_host.bridgeCalls(QStringLiteral("clickRuleDecision"));
        for (const RuleBridgeCall &call : clicks) {
            for (auto it = call.payload.cbegin(); it != call.payload.cend(); ++it)
                QVERIFY2(!it.key().startsWith(QLatin1String("__xapt_")), qPrintable(it.key()));
        }
    } else {
        // The frame that received the eighth hop looks for a bridge itself, and a sub-frame
        // finds none: the click never reaches it.
        QVERIFY(m_host.waitFor([&] {
            return hasDiagnostic(QStringLiteral("bridge-missing"), QStringLiteral("subframe"), 8);
        }));
        QVERIFY(!reportedFrom(QStringLiteral("clickRuleDecision"), leaf));
    }
    QVERIFY(m_host.waitFor([&] {
        int forwarded = 0;
        for (const RuleHookDiagnostic &d : forDepth())
            forwarded += d.message == QLatin1String("forward-parent");
        return forwarded >= std::min(depth, 8);
    }));
    for (const RuleHookDiagnostic &d : forDepth()) {
        if (d.message != QLatin1String("forward-parent"))
            continue;
        const int hops = d.payload.value(QStringLiteral("__xapt_parent_hops")).toInt();
        QVERIFY2(hops >= 1 && hops <= 8, qPrintable(QString::number(hops)));
        const int sender = depth - hops + 1;
        QCOMPARE(d.payload.value(QStringLiteral("__xapt_target_origin")).toString(),
                 originOf(chainUrl(depth, sender - 1)));
    }
}

void TestXAPTPageFrameHooks::subFrameReports_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("click") << "click"
                           << "clickRuleDecision"
                           << "element_id"
                           << "xapt-click-frame";
    QTest::newRow("storage") << "store"
                             << "storageAccessRuleDecision"
                             << "storage_value"
                             << "frame-value";
    QTest::newRow("cookie") << "cookie"
                            << "cookieAccessRuleDecision"
                            << "cookie_name"
                            << "framecookie";
    QTest::newRow("file upload") << "file"
                                 << "fileUploadRuleDecision"
                                 << "file_name"
                                 << "frame.txt";
}

void TestXAPTPageFrameHooks::subFrameReports()
{
    QFETCH(QString, command);
    QFETCH(QString, method);
    QFETCH(QString, key);
    QFETCH(QString, value);

    QVERIFY(m_host.load(m_host.url(QStringLiteral("/frame-top"))));
    const QUrl frame = m_host.url(QStringLiteral("/frame-events"), QStringLiteral("a.localhost"));
    m_host.runJavaScript(QStringLiteral("frames[0].postMessage({command: '%1'}, '%2');")
                             .arg(command, originOf(frame)));
    QVERIFY(m_host.waitFor([&] { return reportedFrom(method, frame); }));
    const QList<RuleBridgeCall> calls = m_host.bridgeCalls(method);
    const auto call = std::find_if(calls.cbegin(), calls.cend(), [&](const RuleBridgeCall &c) {
        return c.payload.value(QStringLiteral("page_url")).toUrl() == frame;
    });
    QCOMPARE(call->payload.value(key).toString(), value);
}

void TestXAPTPageFrameHooks::subFrameFormDecisions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("body"); // empty: blocked, nothing sent

    QTest::newRow("blocked") << "block" << QByteArray("/framed-blocked") << QByteArray();
    QTest::newRow("translated") << "translate" << QByteArray("/framed-translated")
                                << QByteArray("q=my+XX");
}

// The parent asks the bridge and answers the asking frame, which carries the decision out.
void TestXAPTPageFrameHooks::subFrameFormDecisions()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, body);

    QVERIFY(m_host.load(m_host.url(QStringLiteral("/frame-top"))));
    m_host.server().clearRequests();
    const QString method = QStringLiteral("formSubmitHookDebug");
    const int before = int(m_host.diagnostics(method).size());
    const QUrl frame = m_host.url(QStringLiteral("/frame-events"), QStringLiteral("a.localhost"));
    m_host.runJavaScript(QStringLiteral("frames[0].postMessage({command: '%1'}, '%2');")
                             .arg(command, originOf(frame)));
    QVERIFY(m_host.waitFor([&] {
        return reportedFrom(QStringLiteral("formSubmitRuleDecision"), frame);
    }));
    const RuleBridgeCall asked =
        m_host.bridgeCalls(QStringLiteral("formSubmitRuleDecision")).last();
    QCOMPARE(asked.payload.value(QStringLiteral("is_main_frame")).toBool(), false);
    if (body.isEmpty()) {
        QVERIFY(m_host.waitFor([&] {
            const QList<RuleHookDiagnostic> diagnostics = m_host.diagnostics(method).mid(before);
            return std::any_of(diagnostics.cbegin(), diagnostics.cend(),
                               [](const RuleHookDiagnostic &d) {
                                   return d.message == QLatin1String("blocked")
                                          && d.payload.value(QStringLiteral("__xapt_frame"))
                                                 == QLatin1String("subframe");
                               });
        }));
        QVERIFY(m_host.requestsTo(action).isEmpty());
    } else {
        QVERIFY(m_host.waitForRequests(action, 1));
        QCOMPARE(m_host.requestsTo(action).first().body, body);
    }
}

// A sandboxed parent has an opaque origin that no message can be addressed to: the frame
// keeps its payload rather than posting it to any origin. Its later message makes the
// parent click, whose report comes after any the parent had relayed before.
void TestXAPTPageFrameHooks::opaqueParentGetsNoPayload()
{
    const QString method = QStringLiteral("clickRuleDecision");
    const int before = int(m_host.bridgeCalls(method).size());
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/opaque-top"))));
    const auto clicked = [&](const QString &id) {
        const QList<RuleBridgeCall> calls = m_host.bridgeCalls(method).mid(before);
        return std::any_of(calls.cbegin(), calls.cend(), [&](const RuleBridgeCall &call) {
            return call.payload.value(QStringLiteral("element_id")).toString() == id;
        });
    };
    QVERIFY(m_host.waitFor([&] { return clicked(QStringLiteral("xapt-click-middle")); }));
    QVERIFY(!clicked(QStringLiteral("xapt-click-leaf")));
}

// The embedding page reads what its frames post it and may answer first: a redirect it
// forges to a script address must not run in the frame.
void TestXAPTPageFrameHooks::forgedRedirectRunsNoScript()
{
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/hostile-top"))));
    m_host.server().clearRequests();
    const QUrl frame = m_host.url(QStringLiteral("/frame-events"), QStringLiteral("a.localhost"));
    m_host.runJavaScript(QStringLiteral("frames[0].postMessage({command: 'translate'}, '%1');")
                             .arg(originOf(frame)));
    // The forged decision won (no rewrite), but without its script.
    QVERIFY(m_host.waitForRequests("/framed-translated", 1));
    QCOMPARE(m_host.requestsTo("/framed-translated").first().body, QByteArray("q=my+secret"));
    QCOMPARE(m_host.runJavaScript(QStringLiteral("window.__ran === true")), QVariant(false));
}

void TestXAPTPageFrameHooks::parentOrigin_data()
{
    QTest::addColumn<QString>("ancestors"); // page expression
    QTest::addColumn<QString>("referrer");  // page expression
    QTest::addColumn<QString>("origin");

    QTest::newRow("ancestor list first") << "['http://a.localhost:81']"
                                         << "'http://b.localhost/x'"
                                         << "http://a.localhost:81";
    QTest::newRow("opaque parent: unknown, not the referrer") << "['null']"
                                                              << "'http://b.localhost/x'"
                                                              << "";
    QTest::newRow("no ancestor list: the referrer's origin")
        << "undefined"
        << "'http://b.localhost:82/page?q=1#f'"
        << "http://b.localhost:82";
    QTest::newRow("empty ancestor list: the referrer's origin") << "[]"
                                                                << "'https://c.test/p'"
                                                                << "https://c.test";
    QTest::newRow("neither known") << "undefined"
                                   << "''"
                                   << "";
    QTest::newRow("referrer not an address") << "undefined"
                                             << "'nonsense'"
                                             << "";
}

// Chromium always gives the ancestor list; the fall-backs are for engines that do not.
void TestXAPTPageFrameHooks::parentOrigin()
{
    QFETCH(QString, ancestors);
    QFETCH(QString, referrer);
    QFETCH(QString, origin);

    QVERIFY(m_host.load(m_host.url(QStringLiteral("/frame-top"))));
    QCOMPARE(m_host
                 .runJavaScript(QStringLiteral("window.__xaptHookSupport.parentOriginFrom(%1, %2)")
                                    .arg(ancestors, referrer))
                 .toString(),
             origin);
}

void TestXAPTPageFrameHooks::forgedMessagesIgnored_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("forgery"); // page script; empty: the page's frames forge
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("real");

    QTest::newRow("click payload to its own window")
        << "/forger-top"
        << "window.postMessage({type: 'xapt-click-rule-payload', then: 'click',"
           " payload: {element_id: 'forged'}}, '*');"
        << "clickRuleDecision"
        << "element_id"
        << "real";
    QTest::newRow("storage payload to its own window")
        << "/forger-top"
        << "window.postMessage({type: 'xapt-storageaccess-rule-payload', then: 'store',"
           " payload: {storage_key: 'forged'}}, '*');"
        << "storageAccessRuleDecision"
        << "storage_key"
        << "real";
    QTest::newRow("click payload from a frame's frame to the top") << "/forger-top-framed"
                                                                   << ""
                                                                   << "clickRuleDecision"
                                                                   << "element_id"
                                                                   << "real";
}

void TestXAPTPageFrameHooks::forgedMessagesIgnored()
{
    QFETCH(QString, page);
    QFETCH(QString, forgery);
    QFETCH(QString, method);
    QFETCH(QString, key);
    QFETCH(QString, real);

    const int before = int(m_host.bridgeCalls(method).size());
    QVERIFY(m_host.load(m_host.url(page)));
    if (!forgery.isEmpty())
        m_host.runJavaScript(forgery);
    const auto withValue = [&](const QString &value) {
        const QList<RuleBridgeCall> calls = m_host.bridgeCalls(method).mid(before);
        return std::any_of(calls.cbegin(), calls.cend(), [&](const RuleBridgeCall &call) {
            return call.payload.value(key).toString() == value;
        });
    };
    QVERIFY(m_host.waitFor([&] { return withValue(real); }));
    QVERIFY(!withValue(QStringLiteral("forged")));
}

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    // A page without a view counts as hidden, whose timers run once a second: a frame's
    // bridge look-up would take minutes to give up instead of seconds.
    std::vector<char *> arguments = EngineTestSupport::engineArguments(
        argc, argv, {"--disable-background-timer-throttling", "--disable-renderer-backgrounding"});
    int count = int(arguments.size());
    const auto app = EngineTestSupport::createApplication(count, arguments.data());
    TestXAPTPageFrameHooks test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_xaptpageframehooks.moc"
