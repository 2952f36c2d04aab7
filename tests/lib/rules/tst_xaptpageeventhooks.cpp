#include "enginetestsupport.h"
#include "rulebridgeobject.h"
#include "rulehookhost.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QtTest>

#include <algorithm>

namespace {

// Every decision call on a page's forms goes to the engine; these rules give the three
// decisions by form id.
QByteArray formRules(const QString &landing)
{
    return QStringLiteral(R"({"rules": [
    {"id": "block-form", "scope": "FormSubmit", "direction": "Outbound",
     "conditions": {"or": [{"==": [{"var": "form_id"}, "xapt-formsubmit-blocked"]},
                           {"==": [{"var": "form_id"}, "xapt-formsubmit-scripted"]}]},
     "actions": ["Block"]},
    {"id": "move-form", "scope": "FormSubmit", "direction": "Outbound",
     "conditions": {"==": [{"var": "form_id"}, "xapt-formsubmit-moved"]},
     "actions": [{"type": "RedirectToUrl", "url": "%1"}]},
    {"id": "rewrite-form", "scope": "FormSubmit", "direction": "Outbound",
     "conditions": {"==": [{"var": "form_id"}, "xapt-formsubmit-translated"]},
     "actions": [{"type": "TranslateBeforeUpload", "pattern": "secret", "replacement": "XX"}]}
]})")
        .arg(landing)
        .toUtf8();
}

// The page's own listener keeps links and buttons from leaving the page; forms go to a frame,
// so that no late navigation of the page meets the next test's load.
const QByteArray eventsPage = R"(<!doctype html><html><head><title>Events</title>
<script src="/errors.js"></script></head><body>
<a id="next" href="/next" target="_blank">Next  page</a>
<a id="wrapped" href="/wrapped"><span id="inner" class="label strong">Inner text</span></a>
<div><p class="note big">Just <b>text</b></p></div>
<button id="one" type="button">One</button><button id="two" type="button">Two</button>
<button id="xapt-click-probe" type="button">Probe</button>
<input id="pw" type="password">
<input id="fa" type="file" name="field-a"><input id="fb" type="file" name="field-b">
<input id="fprobe" type="file" name="xapt-fileupload-field">
<form id="twice-a" action="/done" method="post" target="sink"><input name="q" value="a"></form>
<form id="twice-b" action="/done" method="post" target="sink"><input name="q" value="b"></form>
<form id="xapt-formsubmit-probe" action="/done" method="post" target="sink">
  <input name="q" value="p"></form>
<iframe name="sink"></iframe>
<script>document.addEventListener("click", function (event) { event.preventDefault(); });</script>
</body></html>)";

// Errors of the page's own making: for an error object a host's script made, the engine
// raises no rejection event.
const QByteArray errorsScript =
    R"(function failLater(text) { setTimeout(function () { throw new Error(text); }, 0); }
function rejectLater(text) { Promise.reject(new Error(text)); }
function rejectTextLater(text) { Promise.reject(text); }
)";

// Forms go to a frame, but for a redirect, which moves the page itself.
const QByteArray formsPage = R"(<!doctype html><title>Forms</title>
<form id="xapt-formsubmit-blocked" action="/blocked-action" method="post" target="sink">
  <input name="q" value="v"><button id="blocked-go">Send</button></form>
<form id="xapt-formsubmit-scripted" action="/scripted-action" method="post" target="sink">
  <input name="q" value="v"></form>
<form id="xapt-formsubmit-moved" action="/moved-action" method="post" target="sink">
  <input name="q" value="v"><button id="moved-go">Send</button></form>
<form id="xapt-formsubmit-translated" action="/translated-action" method="post" target="sink">
  <input name="title" value="my secret"><textarea name="notes">secret notes</textarea>
  <input type="checkbox" name="keep" value="secret" checked>
  <button id="translated-go" name="go" value="secret">Send</button></form>
<form id="plain" action="/plain-action" method="post" target="sink">
  <input name="q" value="secret"></form>
<form id="login" action="/login-action" method="post" target="sink">
  <input id="user" name="username" type="email" value="alice@example.test"
         autocomplete="username">
  <input id="pw" name="password" type="password">
  <input type="checkbox" name="remember_me">
  <input type="hidden" name="csrf_token" value="t0k">
  <button id="login-go">Log in</button></form>
<iframe name="sink"></iframe>)";

const QByteArray uploadPage = R"(<!doctype html><title>Upload</title>
<form id="up" action="/upload-action" method="post" target="sink"
      enctype="multipart/form-data">
  <div><input class="picker" type="file" name="attachment" multiple></div>
  <input type="file" name="empty"></form>
<iframe name="sink"></iframe>)";

// Timers the test fires itself, so that batches are told apart without a clock: each entry
// keeps the delay asked for.
const QByteArray mutationsPage = R"(<!doctype html><title>Mutations</title>
<script>
window.__timers = [];
window.setTimeout = function (callback, delay) {
    window.__timers.push({callback: callback, delay: delay});
    return window.__timers.length;
};
window.fireTimer = function () {
    var timer = window.__timers.shift();
    timer.callback();
    return timer.delay;
};
</script><div id="box" class="panel" title="old"><span id="leaf">leaf</span></div>
<input id="pw" type="password">)";

// Goes the hooks' own way to the bridge, so it arrives after the reports sent before it.
const QString markerScript =
    QStringLiteral("window.__xaptHookSupport.report({method: 'clickRuleDecision', retries: 0},"
                   " {element_id: 'marker-%1'});");

QList<QVariantMap> payloadsOf(const QList<RuleBridgeCall> &calls)
{
    QList<QVariantMap> payloads;
    for (const RuleBridgeCall &call : calls)
        payloads.append(call.payload);
    return payloads;
}

// The map's values of the keys as "key=value" texts, so that a payload and the
// values expected of it compare in one step.
QStringList fieldTexts(const QVariantMap &map, const QStringList &keys)
{
    QStringList texts;
    for (const QString &key : keys)
        texts.append(key + QLatin1Char('=') + map.value(key).toString());
    return texts;
}

QString jsonOf(const QVariantMap &map)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

int countOf(const QList<RuleHookDiagnostic> &diagnostics, const QString &message)
{
    return int(std::count_if(diagnostics.cbegin(), diagnostics.cend(),
                             [&](const RuleHookDiagnostic &d) { return d.message == message; }));
}

} // namespace

// The page event hooks in a real page, reporting to a bridge over a real rule engine:
// what each hook reports, the form submit decisions carried out, the batching of DOM
// changes, diagnostics and install guards.
class TestXAPTPageEventHooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void clicks_data();
    void clicks();
    void formDecisions_data();
    void formDecisions();
    void translatedFormArrivesRewrittenAndShowsOldValues();
    void failedTransformKeepsTheForm_data();
    void failedTransformKeepsTheForm();
    void passwordsStayInThePage();
    void fileUploads_data();
    void fileUploads();
    void cookies_data();
    void cookies();
    void storage_data();
    void storage();
    void mutationBatches_data();
    void mutationBatches();
    void mutationPayloads_data();
    void mutationPayloads();
    void errors_data();
    void errors();
    void failedImageIsNoError();
    void diagnosticsOnMarkedEvents_data();
    void diagnosticsOnMarkedEvents();
    void markedPageAnnouncesHooks();
    void hooksInjectedTwiceInstallOnce_data();
    void hooksInjectedTwiceInstallOnce();

private:
    QVariantMap lastPayload(const QString &method) const;
    // Runs the script and waits for that many more calls of the method.
    bool runAndWait(const QString &script, const QString &method, int calls);
    // Until a marker sent the hooks' way has reached the bridge: the reports the page sent
    // before it have too.
    bool waitForMarker();
    bool loadEvents();
    bool loadMutationsWithHook();

    RuleHookHost m_host;
};

void TestXAPTPageEventHooks::initTestCase()
{
    QVERIFY(m_host.isValid());
    QString error;
    QVERIFY2(m_host.setRules(formRules(m_host.url(QStringLiteral("/landing")).toString()), &error),
             qPrintable(error));
    m_host.setPage("/events", eventsPage);
    m_host.setPage("/forms", formsPage);
    m_host.setPage("/upload", uploadPage);
    m_host.setPage("/mutations", mutationsPage);
    m_host.setPage("/landing", "<!doctype html><title>Landing</title>");
    m_host.setPage("/xapt-rule-test-runner", "<!doctype html><title>Runner</title>");
    m_host.server().setResponse("/errors.js", 200, errorsScript,
                                {{"Content-Type", "text/javascript"}});
    for (const QByteArray target :
         {"/done", "/blocked-action", "/scripted-action", "/moved-action", "/translated-action",
          "/plain-action", "/login-action", "/upload-action"})
        m_host.server().setResponse(target, 204, QByteArray());
}

void TestXAPTPageEventHooks::init()
{
    m_host.setHookScripts(RuleHookHost::availableHookScripts());
}

QVariantMap TestXAPTPageEventHooks::lastPayload(const QString &method) const
{
    const QList<RuleBridgeCall> calls = m_host.bridgeCalls(method);
    return calls.isEmpty() ? QVariantMap() : calls.last().payload;
}

bool TestXAPTPageEventHooks::runAndWait(const QString &script, const QString &method, int calls)
{
    const int before = int(m_host.bridgeCalls(method).size());
    m_host.runJavaScript(script);
    return m_host.waitForBridgeCalls(method, before + calls);
}

bool TestXAPTPageEventHooks::waitForMarker()
{
    const QString method = QStringLiteral("clickRuleDecision");
    const int markers = int(m_host.bridgeCalls(method).size());
    m_host.runJavaScript(markerScript.arg(markers));
    return m_host.waitForBridgeCalls(method, markers + 1);
}

bool TestXAPTPageEventHooks::loadEvents()
{
    return m_host.load(m_host.url(QStringLiteral("/events")));
}

void TestXAPTPageEventHooks::clicks_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVariantMap>("expected");

    const QString href = m_host.url(QStringLiteral("/next")).toString();
    QTest::newRow("text node inside a link")
        << "document.getElementById('next').firstChild.dispatchEvent("
           "new MouseEvent('click', {bubbles: true, detail: 2, ctrlKey: true}));"
        << QVariantMap{{"element_tag", "A"},
                       {"element_id", "next"},
                       {"is_link", true},
                       {"element_href", href},
                       {"element_text", "Next page"},
                       {"element_target", "_blank"},
                       {"selected_element_path", "a#next"},
                       {"click_count", 2},
                       {"ctrl_key", true},
                       {"shift_key", false},
                       {"is_button", false},
                       {"page_title", "Events"}};
    QTest::newRow("element inside a link")
        << "document.getElementById('inner').click();"
        << QVariantMap{{"element_tag", "A"},
                       {"element_id", "wrapped"},
                       {"is_link", true},
                       {"element_href", m_host.url(QStringLiteral("/wrapped")).toString()},
                       {"element_text", "Inner text"}};
    QTest::newRow("text without a link, path through classes")
        << "document.querySelector('b').firstChild.dispatchEvent("
           "new MouseEvent('click', {bubbles: true}));"
        << QVariantMap{{"element_tag", "B"},
                       {"is_link", false},
                       {"element_href", ""},
                       {"selected_element_path",
                        "html:nth-of-type(1) > body:nth-of-type(1) > div:nth-of-type(1) > "
                        "p.note:nth-of-type(1) > b:nth-of-type(1)"}};
    QTest::newRow("button") << "document.getElementById('two').click();"
                            << QVariantMap{{"element_tag", "BUTTON"},
                                           {"element_type", "button"},
                                           {"is_button", true},
                                           {"is_form_control", true},
                                           {"submit_button_text", "Two"},
                                           {"submit_button_type", "button"}};
}

void TestXAPTPageEventHooks::clicks()
{
    QFETCH(QString, script);
    QFETCH(QVariantMap, expected);

    QVERIFY(loadEvents());
    QVERIFY(runAndWait(script, QStringLiteral("clickRuleDecision"), 1));
    const QVariantMap payload = lastPayload(QStringLiteral("clickRuleDecision"));
    QCOMPARE(fieldTexts(payload, expected.keys()), fieldTexts(expected, expected.keys()));
    QCOMPARE(payload.value(QStringLiteral("page_url")).toString(),
             m_host.url(QStringLiteral("/events")).toString());
}

void TestXAPTPageEventHooks::formDecisions_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QByteArray>("sentTo"); // empty: nothing may be sent
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("blocked submit stays")
        << "document.getElementById('blocked-go').click();" << QByteArray("/blocked-action")
        << QByteArray() << QByteArray();
    QTest::newRow("blocked submit() from a script")
        << "document.getElementById('xapt-formsubmit-scripted').submit();"
        << QByteArray("/scripted-action") << QByteArray() << QByteArray();
    QTest::newRow("redirect navigates instead")
        << "document.getElementById('moved-go').click();" << QByteArray("/moved-action")
        << QByteArray("/landing") << QByteArray();
    QTest::newRow("submit() without a rule goes out after the decision")
        << "document.getElementById('plain').submit();" << QByteArray("/plain-action")
        << QByteArray("/plain-action") << QByteArray("q=secret");
}

void TestXAPTPageEventHooks::formDecisions()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, sentTo);
    QFETCH(QByteArray, body);

    QVERIFY(m_host.load(m_host.url(QStringLiteral("/forms"))));
    const QString method = QStringLiteral("formSubmitHookDebug");
    const int blockedBefore = countOf(m_host.diagnostics(method), QStringLiteral("blocked"));
    m_host.server().clearRequests();
    bool landed = false;
    const QMetaObject::Connection loads =
        connect(m_host.page(), &QWebEnginePage::loadFinished, this, [&](bool ok) {
            landed = ok && m_host.page()->url().path() == QLatin1String(sentTo);
        });
    m_host.runJavaScript(script);
    if (sentTo.isEmpty()) {
        // The hook has acted once it says so; a blocked form is never submitted later.
        QVERIFY(m_host.waitFor([&] {
            return countOf(m_host.diagnostics(method), QStringLiteral("blocked")) > blockedBefore;
        }));
        QCOMPARE(m_host.runJavaScript(QStringLiteral("location.pathname")).toString(),
                 QStringLiteral("/forms"));
    } else {
        QVERIFY(m_host.waitForRequests(sentTo, 1));
        QCOMPARE(m_host.requestsTo(sentTo).first().body, body);
    }
    // A redirect moves the page itself: loaded before the next test loads its own.
    if (sentTo == "/landing")
        QVERIFY(m_host.waitFor([&] { return landed; }));
    disconnect(loads);
    if (action != sentTo)
        QVERIFY(m_host.requestsTo(action).isEmpty());
}

void TestXAPTPageEventHooks::translatedFormArrivesRewrittenAndShowsOldValues()
{
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/forms"))));
    m_host.server().clearRequests();
    const int reports = int(m_host.bridgeCalls(QStringLiteral("bodyTransformResult")).size());
    m_host.runJavaScript(QStringLiteral("document.getElementById('translated-go').click();"));
    QVERIFY(m_host.waitForRequests("/translated-action", 1));

    // Text fields rewritten; the checkbox and the button keep their values.
    QCOMPARE(m_host.requestsTo("/translated-action").first().body,
             QByteArray("title=my+XX&notes=XX+notes&keep=secret&go=secret"));
    QVERIFY(m_host.waitForBridgeCalls(QStringLiteral("bodyTransformResult"), reports + 1));
    const QVariantMap report =
        m_host.bridgeCalls(QStringLiteral("bodyTransformResult")).last().payload;
    QCOMPARE(report.value(QStringLiteral("direction")).toString(), QStringLiteral("outbound"));
    QCOMPARE(report.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(report.value(QStringLiteral("count")).toInt(), 2);
    // Put back in a later task of the page's: the page answers once they are.
    const RuleHookHost::ScriptOutcome shown = m_host.awaitJavaScript(
        QStringLiteral("var f = document.getElementById('xapt-formsubmit-translated');"
                       "while (f.elements.title.value !== 'my secret')"
                       "    await new Promise(function (resolve) { setTimeout(resolve, 10); });"
                       "return f.elements.title.value + '|' + f.elements.notes.value;"));
    QVERIFY(shown.settled);
    QCOMPARE(shown.value.toString(), QStringLiteral("my secret|secret notes"));
}

void TestXAPTPageEventHooks::failedTransformKeepsTheForm_data()
{
    QTest::addColumn<QVariantMap>("failing"); // the second transform of the decision
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("invalid expression")
        << QVariantMap{{"mode", "regex"}, {"pattern", "("}, {"replacement", ""}}
        << "Invalid regular expression";
    QTest::newRow("empty pattern")
        << QVariantMap{{"pattern", ""}, {"replacement", "x"}} << "Transform pattern is empty";
}

// Decisions no rules file can give: the bridge answers them as given.
void TestXAPTPageEventHooks::failedTransformKeepsTheForm()
{
    QFETCH(QVariantMap, failing);
    QFETCH(QString, errorStart);

    const QVariantMap rewrite{{"pattern", "secret"}, {"replacement", "XX"}};
    m_host.ruleBridge()->answerWith(QStringLiteral("formSubmitRuleDecision"),
                                    {{"block", false},
                                     {"matched", true},
                                     {"beforeUploadTransforms", QVariantList{rewrite, failing}}});
    const auto answerFromRules = qScopeGuard([&] { m_host.ruleBridge()->answerFromRules(); });
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/forms"))));
    m_host.server().clearRequests();
    const QString method = QStringLiteral("bodyTransformResult");
    QVERIFY(runAndWait(QStringLiteral("document.getElementById('translated-go').click();"), method,
                       1));

    // Reported, and the hook returned without submitting.
    const QVariantMap report = lastPayload(method);
    QCOMPARE(report.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(report.value(QStringLiteral("count")).toInt(), 0);
    QVERIFY2(report.value(QStringLiteral("error")).toString().startsWith(errorStart),
             qPrintable(report.value(QStringLiteral("error")).toString()));
    QVERIFY(m_host.requestsTo("/translated-action").isEmpty());
    QCOMPARE(m_host
                 .runJavaScript(QStringLiteral(
                     "var f = document.getElementById('xapt-formsubmit-translated');"
                     "f.elements.title.value + '|' + f.elements.notes.value"))
                 .toString(),
             QStringLiteral("my secret|secret notes"));
}

void TestXAPTPageEventHooks::passwordsStayInThePage()
{
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/forms"))));
    m_host.server().clearRequests();
    const int clicks = int(m_host.bridgeCalls(QStringLiteral("clickRuleDecision")).size());
    const int forms = int(m_host.bridgeCalls(QStringLiteral("formSubmitRuleDecision")).size());
    m_host.runJavaScript(
        QStringLiteral("var pw = document.getElementById('pw');"
                       "pw.value = 'hunter2-typed'; pw.setAttribute('value', 'hunter2-attribute');"
                       "pw.dispatchEvent(new MouseEvent('click', {bubbles: true}));"
                       "pw.focus(); document.getElementById('login').requestSubmit();"));
    QVERIFY(m_host.waitForBridgeCalls(QStringLiteral("clickRuleDecision"), clicks + 1));
    QVERIFY(m_host.waitForBridgeCalls(QStringLiteral("formSubmitRuleDecision"), forms + 1));
    QVERIFY(m_host.waitFor([&] {
        const QList<QVariantMap> changes =
            payloadsOf(m_host.bridgeCalls(QStringLiteral("domMutationRuleDecision")));
        return std::any_of(changes.cbegin(), changes.cend(), [](const QVariantMap &change) {
            return change.value(QStringLiteral("element_id")) == QLatin1String("pw");
        });
    }));
    QVERIFY(m_host.waitForRequests("/login-action", 1));

    const QVariantMap form = lastPayload(QStringLiteral("formSubmitRuleDecision"));
    const QVariantMap expected{{"element_id", "pw"},
                               {"element_text", ""},
                               {"password_present", true},
                               {"username_value", "alice@example.test"},
                               {"email_present", true},
                               {"remember_me_present", true},
                               {"csrf_token_present", true},
                               {"checkbox_present", true},
                               {"form_method", "POST"},
                               {"input_value", "alice@example.test\non\nt0k"},
                               {"input_type", "email\npassword\ncheckbox\nhidden"}};
    QCOMPARE(fieldTexts(form, expected.keys()), fieldTexts(expected, expected.keys()));
    for (const RuleBridgeCall &call : m_host.bridgeCalls() + m_host.testBridgeCalls())
        QVERIFY2(!jsonOf(call.payload).contains(QLatin1String("hunter2")),
                 qPrintable(call.method + QLatin1Char(' ') + jsonOf(call.payload)));
}

void TestXAPTPageEventHooks::fileUploads_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");

    QTest::newRow("last full stop, lower-cased") << "Report.Final.PDF"
                                                 << "pdf";
    QTest::newRow("full stop ends the name") << "archive."
                                             << "";
    QTest::newRow("no full stop") << "README"
                                  << "";
    QTest::newRow("name starting with one") << ".profile"
                                            << "profile";
}

// A change reports the selection; the submit then reports each file field that has files.
void TestXAPTPageEventHooks::fileUploads()
{
    QFETCH(QString, fileName);
    QFETCH(QString, extension);

    m_host.setHookScripts({QStringLiteral("xapt-fileupload-hook.js")});
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/upload"))));
    const QString method = QStringLiteral("fileUploadRuleDecision");
    QVERIFY(runAndWait(QStringLiteral("var input = document.querySelector('.picker');"
                                      "var files = new DataTransfer();"
                                      "files.items.add(new File(['hello'], '%1',"
                                      " {type: 'application/pdf'}));"
                                      "files.items.add(new File(['x'], 'second.txt'));"
                                      "input.files = files.files;"
                                      "input.dispatchEvent(new Event('change', {bubbles: true}));")
                           .arg(fileName),
                       method, 1));
    QVariantMap change = lastPayload(method);
    const QVariantMap expected{
        {"file_name", fileName},
        {"file_extension", extension},
        {"file_size", 5},
        {"file_type", "application/pdf"},
        {"file_count", 2},
        {"file_present", true},
        {"file_field_name", "attachment"},
        {"request_url", m_host.url(QStringLiteral("/upload-action")).toString()},
        {"request_method", "POST"},
        {"request_content_type", "multipart/form-data"},
        {"remote_hostname", "127.0.0.1"},
        {"selected_element_path", "html:nth-of-type(1) > body:nth-of-type(1) > "
                                  "form:nth-of-type(1) > div:nth-of-type(1) > "
                                  "input:nth-of-type(1)"}};
    QCOMPARE(change.value(QStringLiteral("file_upload_phase")).toString(),
             QStringLiteral("change"));

    const int changes = int(m_host.bridgeCalls(method).size());
    m_host.runJavaScript(QStringLiteral("document.getElementById('up').requestSubmit();"));
    QVERIFY(waitForMarker());
    // The form's empty file field is not reported.
    QCOMPARE(m_host.bridgeCalls(method).size(), changes + 1);
    const QVariantMap submit = lastPayload(method);
    QCOMPARE(submit.value(QStringLiteral("file_upload_phase")).toString(),
             QStringLiteral("submit"));
    for (const QVariantMap &payload : {change, submit}) {
        QCOMPARE(fieldTexts(payload, expected.keys()), fieldTexts(expected, expected.keys()));
    }
    QVERIFY(m_host.waitForRequests("/upload-action", 1));
}

void TestXAPTPageEventHooks::cookies_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QVariantMap>("expected");

    // First: the profile's jar then holds this one cookie alone.
    QTest::newRow("read") << "document.cookie = 'first=1'; document.cookie;" << 2
                          << QVariantMap{
                                 {"cookie_operation", "Read"}, {"request_cookie", "first=1"},
                                 {"response_set_cookie", ""},  {"cookie_name", "first"},
                                 {"cookie_value", "1"},        {"cookie_secure", false}};
    QTest::newRow("write with Secure and SameSite=Lax")
        << "document.cookie = 'a=b; Secure; SameSite=Lax';" << 1
        << QVariantMap{{"cookie_operation", "Write"},
                       {"request_cookie", "a=b; Secure; SameSite=Lax"},
                       {"response_set_cookie", "a=b; Secure; SameSite=Lax"},
                       {"cookie_name", "a"},
                       {"cookie_value", "b"},
                       {"cookie_secure", true},
                       {"cookie_same_site", "Lax"},
                       {"cookie_http_only", false}};
    QTest::newRow("write: name trimmed, value as written, attributes in any case")
        << "document.cookie = ' session = x=1 ;PATH= /app ; domain=localhost;HttpOnly';" << 1
        << QVariantMap{{"cookie_name", "session"}, {"cookie_value", " x=1 "},
                       {"cookie_path", "/app"},    {"cookie_domain", "localhost"},
                       {"cookie_http_only", true}, {"cookie_secure", false},
                       {"cookie_same_site", ""}};
}

void TestXAPTPageEventHooks::cookies()
{
    QFETCH(QString, script);
    QFETCH(int, calls);
    QFETCH(QVariantMap, expected);

    QVERIFY(loadEvents());
    QVERIFY(runAndWait(script, QStringLiteral("cookieAccessRuleDecision"), calls));
    const QVariantMap payload = lastPayload(QStringLiteral("cookieAccessRuleDecision"));
    QCOMPARE(fieldTexts(payload, expected.keys()), fieldTexts(expected, expected.keys()));
    QCOMPARE(payload.value(QStringLiteral("page_url")).toString(),
             m_host.url(QStringLiteral("/events")).toString());
}

void TestXAPTPageEventHooks::storage_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QStringList>("expected"); // type, operation, key, value

    QTest::newRow("setItem") << "localStorage.setItem('colour', 'blue');" << 1
                             << QStringList{"localStorage", "setItem", "colour", "blue"};
    QTest::newRow("getItem") << "localStorage.setItem('size', 'XL'); localStorage.getItem('size');"
                             << 2 << QStringList{"localStorage", "getItem", "size", "XL"};
    QTest::newRow("getItem of a missing key")
        << "localStorage.getItem('absent');" << 1
        << QStringList{"localStorage", "getItem", "absent", ""};
    QTest::newRow("removeItem reports the value before")
        << "sessionStorage.setItem('gone', 'was here'); sessionStorage.removeItem('gone');" << 2
        << QStringList{"sessionStorage", "removeItem", "gone", "was here"};
    QTest::newRow("clear") << "sessionStorage.clear();" << 1
                           << QStringList{"sessionStorage", "clear", "", ""};
    QTest::newRow("key reports the index and the name")
        << "sessionStorage.clear(); sessionStorage.setItem('only', '1'); sessionStorage.key(0);"
        << 3 << QStringList{"sessionStorage", "key", "0", "only"};
}

void TestXAPTPageEventHooks::storage()
{
    QFETCH(QString, script);
    QFETCH(int, calls);
    QFETCH(QStringList, expected);

    QVERIFY(loadEvents());
    QVERIFY(runAndWait(script, QStringLiteral("storageAccessRuleDecision"), calls));
    const QVariantMap payload = lastPayload(QStringLiteral("storageAccessRuleDecision"));
    QCOMPARE((QStringList{payload.value(QStringLiteral("storage_type")).toString(),
                          payload.value(QStringLiteral("storage_operation")).toString(),
                          payload.value(QStringLiteral("storage_key")).toString(),
                          payload.value(QStringLiteral("storage_value")).toString()}),
             expected);
}

// The hook injected after the load meets no changes of the page's own making, and its
// timers are the page's stand-ins from the start.
bool TestXAPTPageEventHooks::loadMutationsWithHook()
{
    m_host.setHookScripts({});
    if (!m_host.load(m_host.url(QStringLiteral("/mutations"))))
        return false;
    m_host.runJavaScript(RuleHookHost::scriptSource(QStringLiteral("xapt-dommutation-hook.js")));
    return true;
}

void TestXAPTPageEventHooks::mutationBatches_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("firstReported");

    QTest::newRow("40 changes in four batches") << 40 << 1;
    QTest::newRow("200 changes: the newest 80") << 200 << 121;
}

void TestXAPTPageEventHooks::mutationBatches()
{
    QFETCH(int, changes);
    QFETCH(int, firstReported);

    QVERIFY(loadMutationsWithHook());
    const QString method = QStringLiteral("domMutationRuleDecision");
    const int before = int(m_host.bridgeCalls(method).size());
    m_host.runJavaScript(QStringLiteral("var box = document.getElementById('box');"
                                        "for (var i = 1; i <= %1; ++i)"
                                        "    box.setAttribute('data-step', String(i));")
                             .arg(changes));
    QCOMPARE(m_host.runJavaScript(QStringLiteral("window.__timers.length")).toInt(), 1);

    const int batches = (changes - firstReported + 1) / 10;
    for (int batch = 0; batch < batches; ++batch) {
        QCOMPARE(m_host.runJavaScript(QStringLiteral("window.fireTimer()")).toInt(),
                 batch == 0 ? 20 : 50);
        QVERIFY(waitForMarker());
        // Everything the flush sent arrived before the marker sent after it. A change is
        // told by its old value: the new one is the attribute's value when reported.
        const QList<QVariantMap> reported = payloadsOf(m_host.bridgeCalls(method)).mid(before);
        QCOMPARE(reported.size(), (batch + 1) * 10);
        for (int i = batch * 10; i < reported.size(); ++i)
            QCOMPARE(reported.at(i).value(QStringLiteral("old_value")).toString(),
                     i + firstReported == 1 ? QString() : QString::number(firstReported + i - 1));
    }
    QCOMPARE(m_host.runJavaScript(QStringLiteral("window.__timers.length")).toInt(), 0);
}

void TestXAPTPageEventHooks::mutationPayloads_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("attribute") << "document.getElementById('box').setAttribute('title', 'new');"
                               << QVariantMap{{"mutation_type", "attributes"},
                                              {"attribute_name", "title"},
                                              {"old_value", "old"},
                                              {"new_value", "new"},
                                              {"element_tag", "DIV"},
                                              {"element_id", "box"},
                                              {"element_class", "panel"},
                                              {"selected_element_path", "div#box"},
                                              {"target_path", "div#box"}};
    QTest::newRow("nodes added")
        << "var p = document.createElement('p'); p.textContent = 'added text';"
           "document.getElementById('box').appendChild(p);"
        << QVariantMap{{"mutation_type", "childList"}, {"added_nodes_count", 1},
                       {"removed_nodes_count", 0},     {"element_tag", "P"},
                       {"new_value", "added text"},    {"target_path", "div#box"}};
    QTest::newRow("node removed") << "document.getElementById('leaf').remove();"
                                  << QVariantMap{{"mutation_type", "childList"},
                                                 {"added_nodes_count", 0},
                                                 {"removed_nodes_count", 1},
                                                 {"element_id", "leaf"}};
    QTest::newRow("text changed: its element stands for it")
        << "document.getElementById('leaf').firstChild.data = 'green';"
        << QVariantMap{{"mutation_type", "characterData"},
                       {"old_value", "leaf"},
                       {"new_value", "green"},
                       {"element_id", "leaf"},
                       {"selected_element_path", "span#leaf"}};
    QTest::newRow("password value attribute stays in the page")
        << "document.getElementById('pw').setAttribute('value', 'hunter2');"
        << QVariantMap{{"mutation_type", "attributes"},
                       {"attribute_name", "value"},
                       {"old_value", ""},
                       {"new_value", ""}};
}

void TestXAPTPageEventHooks::mutationPayloads()
{
    QFETCH(QString, script);
    QFETCH(QVariantMap, expected);

    QVERIFY(loadMutationsWithHook());
    QVERIFY(runAndWait(script + QStringLiteral("Promise.resolve().then(window.fireTimer);"),
                       QStringLiteral("domMutationRuleDecision"), 1));
    const QVariantMap payload = lastPayload(QStringLiteral("domMutationRuleDecision"));
    QCOMPARE(fieldTexts(payload, expected.keys()), fieldTexts(expected, expected.keys()));
    QCOMPARE(payload.value(QStringLiteral("page_title")).toString(), QStringLiteral("Mutations"));
}

void TestXAPTPageEventHooks::errors_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("source"); // path of the script, or of the page
    QTest::addColumn<int>("line");

    QTest::newRow("thrown error") << "failLater('boom');"
                                  << "Uncaught Error: boom"
                                  << "/errors.js" << 1;
    QTest::newRow("rejected with an error") << "rejectLater('refused');"
                                            << "refused"
                                            << "/events" << 0;
    QTest::newRow("rejected with a text") << "rejectTextLater('just text');"
                                          << "just text"
                                          << "/events" << 0;
}

void TestXAPTPageEventHooks::errors()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(QString, source);
    QFETCH(int, line);

    QVERIFY(loadEvents());
    QVERIFY(runAndWait(script, QStringLiteral("reportInjectedError"), 1));
    const QVariantMap payload = lastPayload(QStringLiteral("reportInjectedError"));
    QCOMPARE(payload.value(QStringLiteral("message")).toString(), message);
    QCOMPARE(payload.value(QStringLiteral("source")).toString(), m_host.url(source).toString());
    QCOMPARE(payload.value(QStringLiteral("line")).toInt(), line);
    QCOMPARE(payload.value(QStringLiteral("column")).toInt() == 0, line == 0);
    QCOMPARE(payload.value(QStringLiteral("page_url")).toString(),
             m_host.url(QStringLiteral("/events")).toString());
}

// The image's error event comes first: reported, it would be the first report.
void TestXAPTPageEventHooks::failedImageIsNoError()
{
    QVERIFY(loadEvents());
    QVERIFY(runAndWait(QStringLiteral("var image = document.createElement('img');"
                                      "document.body.appendChild(image);"
                                      "image.onerror = function () { failLater('after image'); };"
                                      "image.src = '/missing.png';"),
                       QStringLiteral("reportInjectedError"), 1));
    QCOMPARE(lastPayload(QStringLiteral("reportInjectedError"))
                 .value(QStringLiteral("message"))
                 .toString(),
             QStringLiteral("Uncaught Error: after image"));
}

void TestXAPTPageEventHooks::diagnosticsOnMarkedEvents_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("script"); // an unmarked event, then a marked one
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("tellsFrame");

    const QString fileChange =
        QStringLiteral("var t = new DataTransfer(); t.items.add(new File(['x'], 'a.txt'));"
                       "var i = document.getElementById('%1'); i.files = t.files;"
                       "i.dispatchEvent(new Event('change', {bubbles: true}));");
    QTest::newRow("click") << "clickHookDebug"
                           << "document.getElementById('one').click();"
                              "document.getElementById('xapt-click-probe').click();"
                           << "event"
                           << "element_id"
                           << "xapt-click-probe" << true;
    QTest::newRow("form submit") << "formSubmitHookDebug"
                                 << "document.getElementById('twice-a').submit();"
                                    "document.getElementById('xapt-formsubmit-probe').submit();"
                                 << "event"
                                 << "form_id"
                                 << "xapt-formsubmit-probe" << true;
    QTest::newRow("file upload") << "fileUploadHookDebug"
                                 << fileChange.arg(QStringLiteral("fa"))
                                        + fileChange.arg(QStringLiteral("fprobe"))
                                 << "change"
                                 << "file_field_name"
                                 << "xapt-fileupload-field" << false;
    QTest::newRow("cookie access")
        << "cookieAccessHookDebug"
        << "document.cookie = 'plain=1'; document.cookie = 'xapt-cookieaccess-probe=1';"
        << "event"
        << "cookie_name"
        << "xapt-cookieaccess-probe" << true;
    QTest::newRow("storage access")
        << "storageAccessHookDebug"
        << "localStorage.setItem('plain', '1'); localStorage.setItem('xapt-storageaccess-k', '1');"
        << "event"
        << "storage_key"
        << "xapt-storageaccess-k" << false;
    QTest::newRow("error") << "errorHookDebug"
                           << "failLater('plain'); failLater('xapt_rule_test=Error');"
                           << "event"
                           << "message"
                           << "Uncaught Error: xapt_rule_test=Error" << false;
}

void TestXAPTPageEventHooks::diagnosticsOnMarkedEvents()
{
    QFETCH(QString, method);
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, tellsFrame);

    QVERIFY(loadEvents());
    const int before = int(m_host.diagnostics(method).size());
    m_host.runJavaScript(script);
    QVERIFY(m_host.waitForTestBridgeCalls(method, before + 1));
    const RuleHookDiagnostic first = m_host.diagnostics(method).at(before);
    QCOMPARE(first.message, message);
    QCOMPARE(first.payload.value(key).toString(), value);
    QCOMPARE(first.payload.value(QStringLiteral("__xapt_frame")).toString(),
             tellsFrame ? QStringLiteral("main") : QString());
}

void TestXAPTPageEventHooks::markedPageAnnouncesHooks()
{
    QVERIFY(m_host.load(m_host.url(QStringLiteral("/xapt-rule-test-runner"))));
    for (const QString &method :
         {QStringLiteral("clickHookDebug"), QStringLiteral("formSubmitHookDebug")}) {
        QVERIFY2(m_host.waitFor([&] {
            return countOf(m_host.diagnostics(method), QStringLiteral("installed")) > 0;
        }),
                 qPrintable(method));
    }
}

void TestXAPTPageEventHooks::hooksInjectedTwiceInstallOnce_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("script"); // event a, then event b
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("valueA");
    QTest::addColumn<QString>("valueB");

    const QString fileChange =
        QStringLiteral("var t = new DataTransfer(); t.items.add(new File(['x'], 'a.txt'));"
                       "var i = document.getElementById('%1'); i.files = t.files;"
                       "i.dispatchEvent(new Event('change', {bubbles: true}));");
    QTest::newRow("click") << "clickRuleDecision"
                           << "document.getElementById('one').click();"
                              "document.getElementById('two').click();"
                           << "element_id"
                           << "one"
                           << "two";
    QTest::newRow("form submit") << "formSubmitRuleDecision"
                                 << "document.getElementById('twice-a').submit();"
                                    "document.getElementById('twice-b').submit();"
                                 << "form_id"
                                 << "twice-a"
                                 << "twice-b";
    QTest::newRow("file upload") << "fileUploadRuleDecision"
                                 << fileChange.arg(QStringLiteral("fa"))
                                        + fileChange.arg(QStringLiteral("fb"))
                                 << "file_field_name"
                                 << "field-a"
                                 << "field-b";
    QTest::newRow("cookie access") << "cookieAccessRuleDecision"
                                   << "document.cookie = 'twicea=1'; document.cookie = 'twiceb=1';"
                                   << "cookie_name"
                                   << "twicea"
                                   << "twiceb";
    QTest::newRow("storage access")
        << "storageAccessRuleDecision"
        << "localStorage.setItem('twice-a', '1'); localStorage.setItem('twice-b', '1');"
        << "storage_key"
        << "twice-a"
        << "twice-b";
    QTest::newRow("DOM mutation")
        << "domMutationRuleDecision"
        << "document.body.setAttribute('data-twice', 'a');"
           "setTimeout(function () { document.body.setAttribute('data-twice', 'b'); }, 0);"
        << "new_value"
        << "a"
        << "b";
    QTest::newRow("error") << "reportInjectedError"
                           << "failLater('twice-a'); failLater('twice-b');"
                           << "message"
                           << "Uncaught Error: twice-a"
                           << "Uncaught Error: twice-b";
}

// Reports keep their order: once b's report is in, a doubled report of a would be too.
void TestXAPTPageEventHooks::hooksInjectedTwiceInstallOnce()
{
    QFETCH(QString, method);
    QFETCH(QString, script);
    QFETCH(QString, key);
    QFETCH(QString, valueA);
    QFETCH(QString, valueB);

    m_host.setHookScripts(RuleHookHost::availableHookScripts(), 2);
    QVERIFY(loadEvents());
    const int before = int(m_host.bridgeCalls(method).size());
    const auto withValue = [&](const QString &value) {
        const QList<QVariantMap> payloads = payloadsOf(m_host.bridgeCalls(method)).mid(before);
        return int(std::count_if(payloads.cbegin(), payloads.cend(), [&](const QVariantMap &p) {
            return p.value(key).toString() == value;
        }));
    };
    m_host.runJavaScript(script);
    QVERIFY(m_host.waitFor([&] { return withValue(valueB) > 0; }));
    QCOMPARE(withValue(valueA), 1);
}

ENGINE_TEST_MAIN(TestXAPTPageEventHooks)
#include "tst_xaptpageeventhooks.moc"
