/*
 * Runs the consent script in real offscreen pages served by a local server and checks which
 * control it clicks, what it reports and how it ends. A test serves a page, opens it in a
 * ConsentPage and injects a body built from rules and overrides, with an Attempt supplying key,
 * token and deadlines. The reactor this leaves in world 103 is then polled until it has a
 * candidate, told to run and polled to its end. Three sources are compared: the reactor's status,
 * its console reports and the /hit/ requests the server received. Requests are cleared before each
 * test.
 */
#include "capture/cookieconsent/consentscript.h"

#include "enginebridge/frametree.h"
#include "enginebridge/webviewadapter.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "platformhosts.h"
#include "signalwait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// An isolated JavaScript world: scripts in it share the page's DOM but not its globals. runInPage
// uses world 0 instead, so the two can be set against each other.
constexpr quint32 ConsentWorld = 103;
// Each poll is also a status query, which makes the reactor rescan the page, so this interval
// bounds how soon a change is seen that no observer notices.
constexpr int PollIntervalMs = 200;
// Longer than either default deadline in Attempt, 8000 and 10000, so the reactor's own timeout is
// seen before a poll gives up.
constexpr int WaitMs = 20000;
// Serves twice: pages are opened under this name through PlatformHosts::url, and Attempt hands it
// to the script as the host that URL matchers test.
const QString MainHost = QStringLiteral("www.facebook.com");
// Expected word for word in the report when a control was found by its label. Plain links are not
// in it, but a link with role=button is, which the "link never by label" row uses.
const QString ControlSelector =
    QStringLiteral("button, input[type=button], input[type=submit], [role=button]");
// Phases in which the reactor has finished. "searching" and "candidate" are missing because a
// reactor in them can still go on.
const QStringList EndPhases{QStringLiteral("handled"), QStringLiteral("failed"),
                            QStringLiteral("timeout"), QStringLiteral("stopped")};

// Text that is not a JSON object gives an empty object without any error, so a slip in a literal
// passed here looks like an empty entry or matcher.
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// One rule whose dialog is the element the selector finds.
QJsonObject rulesFor(const QString &name, const QString &selector)
{
    // Both matchers use the same selector. The showing one adds displayFilter, so a dialog that is
    // in the document but hidden is present without being shown.
    const QJsonObject target{{"selector", selector}};
    QJsonObject showing = target;
    showing.insert("displayFilter", true);
    const QJsonObject present{{"type", "css"}, {"target", target}};
    const QJsonObject shown{{"type", "css"}, {"target", showing}};
    const QJsonObject detector{{"presentMatcher", present}, {"showingMatcher", shown}};
    // The "$schema" member sits beside the rule and is a plain string, so the script is given an
    // object in which one member is not a rule.
    return {{"$schema", "https://rules.invalid/schema.json"},
            {name, QJsonObject{{"detectors", QJsonArray{detector}}}}};
}

// The selector is the id that dialogPage gives its dialog, so the demo rule fits every page made
// by it.
const QJsonObject DemoRules = rulesFor(QStringLiteral("demo"), QStringLiteral("#cmp"));

// Wraps one entry the way the script expects it: rule "demo" with {"accept":"#accept-all"} becomes
// {"rules":{"demo":{"accept":"#accept-all"}}}.
QJsonObject overridesFor(const QString &rule, const QString &entry)
{
    return QJsonObject{{"rules", QJsonObject{{rule, json(entry)}}}};
}

const QJsonObject DemoOverrides =
    overridesFor(QStringLiteral("demo"), R"({"accept":"#accept-all","reject":"#reject-all"})");

// The page's controls call hit(): a request the server counts, and the dialog goes.
const QString HitScript = QStringLiteral(
    "function hit(name, keep) { fetch('/hit/' + name, {cache: 'no-store'});"
    " if (!keep) document.getElementById('cmp').remove(); }");

// The settings button is a decoy: no test expects it to be clicked, and a click on it would show
// up as /hit/settings in hits().
const QString DefaultControls = QStringLiteral(
    "<button id='accept-all' onclick=\"hit('accept')\">Accept all</button>"
    "<button id='reject-all' onclick=\"hit('reject')\">Reject all</button>"
    "<button id='settings' onclick=\"hit('settings')\">Settings</button>");

QByteArray pageWith(const QString &body, const QString &script = {})
{
    // The script comes after the markup, so it finds the elements of the body when it runs. The
    // fixed position is what the style rows of matcherKindsOfTheRuleFormat look for.
    return (QStringLiteral("<!doctype html><html><head><meta charset='utf-8'><style>"
                           "#cmp{position:fixed;left:0;right:0;bottom:0;padding:8px}"
                           "</style></head><body><p>Article text</p>")
            + body + QStringLiteral("<script>") + HitScript + script
            + QStringLiteral("</script></body></html>"))
        .toUtf8();
}

QByteArray dialogPage(const QString &controls, const QString &script = {})
{
    // The paragraph's wording matters: the "css text" row filters on "cookies" and the row beside
    // it on a word that is absent.
    return pageWith(QStringLiteral("<div id='cmp'><p>We use cookies.</p>") + controls
                        + QStringLiteral("</div>"),
                    script);
}

QString jsonText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or object at the top, so the value is wrapped in an array
    // and the brackets are cut off again: demo becomes ["demo"] and then "demo" with its quotes, 1
    // becomes [1] and then 1.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Filled by position in the tests, so the order of the members must stay as it is; all four are
// strings and a swap would still compile.
struct ReportMatch
{
    QString match;
    // The control's visible text, which can differ from the matched text: a button showing a tick
    // with aria-label "Accept all" has the tick here and "Accept all" in text.
    QString label;
    // Where the match was made: "selector" for an explicit match, otherwise "innerText", "value"
    // or "aria-label".
    QString attribute;
    QString text;
};

// The click report of rule "demo" in the main frame of the path, as the page
// writes it: members in the protocol's order.
QString reportText(const QString &action, const QString &selector, const QString &path,
                   const ReportMatch &match)
{
    // A list of pairs, because QJsonObject sorts its keys and would lose the order. The report is
    // compared as text, so order and spacing count; sequence is 1 since each of these attempts
    // reports a single click.
    const QList<QPair<QString, QJsonValue>> members{
        {"rule", "demo"},
        {"action", action},
        {"selector", selector},
        {"frameUrl", PlatformHosts::url(MainHost, path).toString()},
        {"mode", "direct"},
        {"match", match.match},
        {"label", match.label},
        {"matchedAttribute", match.attribute},
        {"matchedText", match.text},
        {"sequence", 1}};
    QStringList parts;
    for (const auto &[key, value] : members)
        parts.append(jsonText(key) + QLatin1Char(':') + jsonText(value));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The settings of one injection. Each object draws its own random token, so reports and reactors
// of different attempts cannot be confused; injecting the same object twice reuses the key on
// purpose.
struct Attempt
{
    // Must stay declared before key: members are initialised in declaration order, and key is
    // built from this value. Id128 gives 32 hex digits without dashes, so the key needs no
    // escaping inside quotes.
    QString token = QUuid::createUuid().toString(QUuid::Id128);
    QString key = QStringLiteral("__zkqConsent_") + token;
    // 1 asks for the accept control, 2 for the reject control.
    int action = 1;
    // Time for the whole search, which also runs out for a candidate that is never told to run.
    int searchMs = 8000;
    // Time for the dialog to close after the click; the "never closes" row shortens it to 1500.
    int handlingMs = 10000;
    QString host = MainHost;

    // The member names are a contract with the script: its generated first and last lines read
    // config.host and config.key.
    QJsonObject config() const
    {
        return {{"key", key},           {"token", token},     {"host", host},
                {"action", action},     {"searchMs", searchMs}, {"handlingMs", handlingMs}};
    }
};

// A page in an offscreen view with its frames, console and consent commands run
// in world 103 of a frame, the way the consent controller drives them.
class ConsentPage
{
public:
    bool open(const QUrl &url, int frameCount = 1)
    {
        // Everything else in the class works through this view and its frame tree, so open must
        // come before any other call.
        m_view = std::make_unique<EngineTestSupport::View>();
        QQuickWebEngineView *view = m_view->item();
        m_tree = FrameTree::forView(view);
        // Connected before the load starts, so console messages from the page's first scripts are
        // kept too. The list lives outside the page and therefore survives a navigation.
        QObject::connect(view, &QQuickWebEngineView::javaScriptConsoleMessage, view,
                         [this](QQuickWebEngineView::JavaScriptConsoleMessageLevel,
                                const QString &message, int, const QString &) {
                             m_console.append(message);
                         });
        if (!m_view->load(url))
            return false;
        // A loaded page is not enough, because commands are sent to frames. A frame counts only
        // when its address is valid, since frameAt finds frames by the path of that address.
        return SignalWait::until(
            m_tree, &FrameTree::framesChanged,
            [this, frameCount] {
                const QList<EngineFrame> frames = m_tree->frames();
                return frames.size() >= frameCount
                    && std::all_of(frames.cbegin(), frames.cend(),
                                   [](const EngineFrame &frame) { return frame.url().isValid(); });
            },
            WaitMs);
    }

    QQuickWebEngineView *view() const { return m_view->item(); }

    bool waitForFrame(const QString &path) const
    {
        // For child frames: open asks for one frame by default and can return before a nested
        // document is there.
        return SignalWait::until(
            m_tree, &FrameTree::framesChanged, [this, path] { return frameAt(path).isValid(); },
            WaitMs);
    }
    QList<EngineFrame> frames() const { return m_tree->frames(); }
    EngineFrame main() const { return m_tree->mainFrame(); }
    QStringList console() const { return m_console; }

    EngineFrame frameAt(const QString &path) const
    {
        // Compares the path alone, without host or query, and returns the first match, so pages in
        // one test need different paths. With no match the result is an invalid frame, which
        // waitForFrame relies on.
        for (const EngineFrame &frame : frames()) {
            if (frame.url().path() == path)
                return frame;
        }
        return {};
    }

    // The script's value; a marker text when no answer came.
    static QVariant run(const EngineFrame &frame, const QString &script)
    {
        // Shared with the callback, because an answer may still arrive after the wait has timed
        // out and this function has returned; a reference to a local would then dangle.
        auto value = std::make_shared<QVariant>();
        const bool answered = SignalWait::forCallback(
            [&](const std::function<void()> &done) {
                frame.runJavaScript(script, ConsentWorld, [value, done](const QVariant &result) {
                    *value = result;
                    done();
                });
            },
            WaitMs);
        // The marker is a valid QVariant, while a script that yields undefined gives an invalid
        // one. Tests that expect no reactor check isValid(), so a lost answer fails them instead
        // of passing as "nothing there". Turned into a map, the marker is empty.
        return answered ? *value : QVariant(QStringLiteral("no answer"));
    }

    // In the page's own world.
    QVariant runInPage(const QString &script) const
    {
        auto value = std::make_shared<QVariant>();
        // The outcome of the wait is not looked at: without an answer the result is simply an
        // invalid value, and no marker text is used here.
        SignalWait::forCallback(
            [&](const std::function<void()> &done) {
                WebViewAdapter::forView(view())->runJavaScript(
                    script, 0, [value, done](const QVariant &result) {
                        *value = result;
                        done();
                    });
            },
            WaitMs);
        return *value;
    }

    static QVariantMap inject(const EngineFrame &frame, const Attempt &attempt,
                              const QString &body)
    {
        // The body ends by returning the new reactor's status, so the map holds its first phase.
        // It is empty when the script returned no object, which callers detect by the missing
        // "phase".
        return run(frame, ConsentScript::injection(attempt.config(), body)).toMap();
    }

    static QVariantMap status(const EngineFrame &frame, const Attempt &attempt)
    {
        // Without a reactor under the key the query yields undefined, and the map is empty.
        return run(frame, ConsentScript::statusQuery(attempt.key)).toMap();
    }

    // Polls the status until its phase is one of those given or the time is up.
    static QVariantMap poll(const EngineFrame &frame, const Attempt &attempt,
                            const QStringList &phases, int timeoutMs = WaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // The status is read before the clock is checked, so there is at least one query even
            // with no time left. On a timeout the last state is returned as it is, and the caller
            // has to compare the phase.
            const QVariantMap state = status(frame, attempt);
            if (phases.contains(state.value("phase").toString()) || clock.elapsed() > timeoutMs)
                return state;
            // Waits by running the event loop, not by sleeping, so page, server and timers go on
            // working between two queries.
            EngineTestSupport::runEventLoop(PollIntervalMs);
        }
    }

    // Inject, wait for a candidate, run it and wait for its end.
    static QVariantMap handle(const EngineFrame &frame, const Attempt &attempt, const QString &body)
    {
        // The normal path is inject, poll to "candidate", run, poll to an end phase. Either early
        // return hands back the state reached so far, so a test sees the reason of a failure
        // before the click just like one after it.
        const QVariantMap injected = inject(frame, attempt, body);
        // No phase means no reactor was made; polling for it would only use up the whole wait.
        if (!injected.contains("phase"))
            return injected;
        const QVariantMap found = poll(frame, attempt, EndPhases + QStringList{"candidate"});
        // Reached when the reactor ended by itself before there was a candidate, or when the poll
        // ran out of time. A run command would add nothing to that state.
        if (found.value("phase") != "candidate")
            return found;
        // The command's own answer is dropped, since closing takes time after the click; the
        // outcome is read by the poll that follows.
        run(frame, ConsentScript::run(attempt.key));
        return poll(frame, attempt, EndPhases);
    }

    QStringList reports(const Attempt &attempt) const
    {
        // A report is a console line of this marker, the token, a colon and the JSON text.
        // Matching the token leaves out other attempts, and only the JSON part is returned.
        const QString prefix = QStringLiteral("ZKQ-CONSENT:") + attempt.token + QLatin1Char(':');
        QStringList texts;
        for (const QString &line : m_console) {
            if (line.startsWith(prefix))
                texts.append(line.mid(prefix.size()));
        }
        return texts;
    }

    bool anyReport() const
    {
        // Ignores the token, so tests that expect silence also notice a report written under a
        // wrong one.
        return std::any_of(m_console.cbegin(), m_console.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("ZKQ-CONSENT:"));
        });
    }

private:
    std::unique_ptr<EngineTestSupport::View> m_view;
    FrameTree *m_tree = nullptr;
    QStringList m_console;
};

// Section -1 is the text after the last line break, or the whole text when it has none.
QString lastLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), -1);
}

} // namespace

// The consent page script in real pages: recognising a dialog with the package's
// detectors, clicking the one control its overrides name, and refusing every
// control it cannot click safely.
class TestConsentReactor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        {
            // waitForBridge runs while this view exists, and the view is gone again at the end of
            // the block, before tracking starts and any test opens its own page.
            EngineTestSupport::View warmUp;
            QVERIFY(EngineTestSupport::waitForBridge());
        }
        // Done once before the first ConsentPage, whose open depends on the frame trees.
        FrameTree::startTracking();
        QVERIFY(PlatformHosts::listen(m_server));
        // 204 answers the page's fetch without a body. The replies stay registered for all tests,
        // as init clears only the requests. "leak" is the address the console hooks in
        // pageCannotSeeTheReactorOrToken send to.
        for (const char *name : {"accept", "reject", "settings", "other", "leak"})
            m_server.setResponse(QByteArray("/hit/") + name, 204, {});
        m_demoBody = ConsentScript::body(DemoRules, DemoOverrides);
    }

    // Runs before every data row as well, so hits() holds only what the current row caused.
    void init() { m_server.clearRequests(); }

    void commandsNameTheReactorByKey()
    {
        // The commands are compared in full. Their ?. makes each call yield undefined, not an
        // error, in a frame that has no reactor.
        const QString key = QStringLiteral("__zkqConsent_0123456789abcdef0123456789abcdef");
        QCOMPARE(ConsentScript::statusQuery(key), "globalThis['" + key + "']?.status()");
        QCOMPARE(ConsentScript::run(key), "globalThis['" + key + "']?.run()");
        QCOMPARE(ConsentScript::stopOtherFrame(key),
                 "globalThis['" + key + "']?.stop('another-frame-selected')");
        QCOMPARE(ConsentScript::cleanup(key), "globalThis['" + key
                     + "']?.stop('native-cleanup'); delete globalThis['" + key + "'];");
        // A key that could leave the quoted name gives no command at all.
        for (const QString &bad : {QStringLiteral("x'];alert(1);//"), QString()}) {
            QVERIFY(ConsentScript::statusQuery(bad).isEmpty());
            QVERIFY(ConsentScript::cleanup(bad).isEmpty());
        }
    }

    void modulesBecomePlainScriptWithTheirLineNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("tools") << "Tools.js";
        QTest::newRow("matcher") << "Matcher.js";
        QTest::newRow("detector") << "Detector.js";
    }

    void modulesBecomePlainScriptWithTheirLineNumbers()
    {
        QFETCH(QString, name);
        QFile file(":/consent/upstream/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList original = QString::fromUtf8(file.readAll()).split('\n');
        const QStringList plain = ConsentScript::loadUpstreamScript(name).split('\n');
        // Equal line counts are the first half of the rule: an import line is emptied, not
        // removed, so line N of the plain script is still line N of the module and error positions
        // stay usable.
        QCOMPARE(plain.size(), original.size());
        for (int i = 0; i < plain.size(); ++i) {
            const QString &line = original.at(i);
            if (line.startsWith("import "))
                QCOMPARE(plain.at(i), QString());
            else if (line.startsWith("export default "))
                QCOMPARE(plain.at(i), line.mid(15));
            else if (line.startsWith("export "))
                QCOMPARE(plain.at(i), line.mid(7));
            else
                QCOMPARE(plain.at(i), line);
        }
        // An unknown module gives empty text.
        QVERIFY(ConsentScript::loadUpstreamScript("Missing.js").isEmpty());
    }

    void bodyJoinsPreludeModulesReactorAndRules()
    {
        const QString body = ConsentScript::body(DemoRules, DemoOverrides);
        QVERIFY(body.startsWith("const chrome = {}; const ConsentEngine = "
                                "{debugValues:{},topFrameUrl:config.host};\n"));
        // The first line is taken from the body itself, because its start was checked just above.
        // The rest is rebuilt piece by piece, so both the order of the modules and the line break
        // after each one are fixed by the comparison.
        QString expected = body.section('\n', 0, 0) + '\n';
        for (const char *module : {"Tools.js", "Matcher.js", "Detector.js"})
            expected += ConsentScript::loadUpstreamScript(module) + '\n';
        QFile reactor(":/consent/Reactor.js");
        QVERIFY(reactor.open(QIODevice::ReadOnly));
        expected += QString::fromUtf8(reactor.readAll()) + '\n';
        // The reactor is stored under its key and its status returned in the same statement line;
        // inject depends on this return value.
        expected += QStringLiteral("globalThis[config.key] = createConsentReactor(config,")
            + QString::fromUtf8(QJsonDocument(DemoRules).toJson(QJsonDocument::Compact)) + ','
            + QString::fromUtf8(QJsonDocument(DemoOverrides).toJson(QJsonDocument::Compact))
            + QStringLiteral("); return globalThis[config.key].status();");
        QCOMPARE(body, expected);
        // The creation call is the whole last line, so the compact JSON of rules and overrides
        // must bring in no line breaks of its own.
        QVERIFY(lastLine(body).startsWith(
            "globalThis[config.key] = createConsentReactor(config,{"));
    }

    void clicksTheOverrideNamedControl_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("reportAction");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("label");
        // Each row ties the number sent in the config to the names seen outside: action 1 is
        // reported as accept-all and must reach /hit/accept only.
        QTest::newRow("accept")
            << 1 << "/hit/accept" << "accept-all" << "#accept-all" << "Accept all";
        QTest::newRow("reject")
            << 2 << "/hit/reject" << "reject-all" << "#reject-all" << "Reject all";
    }

    void clicksTheOverrideNamedControl()
    {
        QFETCH(int, action);
        QFETCH(QString, endpoint);
        QFETCH(QString, reportAction);
        QFETCH(QString, selector);
        QFETCH(QString, label);
        const QString path = "/consent/direct-" + reportAction;
        ConsentPage page;
        QVERIFY(open(page, path, dialogPage(DefaultControls)));
        Attempt attempt;
        attempt.action = action;
        const QVariantMap end = ConsentPage::handle(page.main(), attempt, m_demoBody);
        QCOMPARE(end.value("phase").toString(), "handled");
        QCOMPARE(end.value("reason").toString(), "dialog-closed");
        QCOMPARE(end.value("rule").toString(), "demo");
        QCOMPARE(end.value("clicks").toInt(), 1);
        QVERIFY(end.value("matchErrors").toList().isEmpty());
        // awaitHits is satisfied by the first matching request. The settling time and the exact
        // list after it are what rule out a second click or a click on another button.
        QVERIFY(awaitHits(endpoint, 1));
        settle();
        QCOMPARE(hits(), QStringList{endpoint});
        // For an explicit match the selector appears twice, as the selector used and as the
        // matched text.
        const QString expected = reportText(reportAction, selector, path,
                                            {"explicit-selector", label, "selector", selector});
        QCOMPARE(page.reports(attempt), QStringList{expected});
    }

    void textFallbackMatchesExactLabels_data()
    {
        QTest::addColumn<QString>("controls");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("matched");
        QTest::addColumn<QString>("label");
        // Rows that end in a refusal leave the last three columns empty, as the test returns
        // before it uses them.
        const QString ok = QStringLiteral("dialog-closed");
        const QString none = QStringLiteral("direct-accept-all-button-not-found");
        const QString reject =
            QStringLiteral("<button onclick=\"hit('reject')\">Reject all</button>");
        const QString onclick = QStringLiteral(" onclick=\"hit('accept')\"");
        QTest::newRow("inner text") << "<button" + onclick + ">Accept all</button>" + reject << ok
                                    << "innerText" << "Accept all" << "Accept all";
        QTest::newRow("input value")
            << "<input type=button value='Accept all' onclick=\"hit('accept')\">" + reject << ok
            << "value" << "Accept all" << "Accept all";
        // The visible text is a tick, so only the aria-label can match; the report still carries
        // the tick as label.
        QTest::newRow("aria-label")
            << "<button aria-label='Accept all' onclick=\"hit('accept')\">\u2713</button>" + reject
            << ok << "aria-label" << "Accept all" << "\u2713";
        // The line feed, two no-break spaces, the tab and the outer blanks are reduced to "Accept
        // all" before comparing.
        QTest::newRow("role button, spaces normalised")
            << "<div role=button" + onclick + ">\n Accept&nbsp;&nbsp;\tall </div>" + reject
            << ok << "innerText" << "Accept all" << "Accept all";
        // Labels are compared with their case, so this lower-case text is not found.
        QTest::newRow("other case") << "<button" + onclick + ">accept all</button>" + reject
                                    << none << "" << "" << "";
        // The label must be the whole text: "Accept all cookies" merely begins with it.
        QTest::newRow("longer text")
            << "<button" + onclick + ">Accept all cookies</button>" + reject << none << ""
            << "" << "";
        // The role makes the link one of the controls looked through, so the refusal comes from
        // its being a link.
        QTest::newRow("link never by label")
            << "<a role=button href='#ok' onclick=\"hit('accept')\">Accept all</a>" + reject << none
            << "" << "" << "";
        // The text says accept and the aria-label says reject. A control that carries a label from
        // the opposite list is passed over even though one of its labels fits.
        QTest::newRow("opposite label on the same control")
            << "<button aria-label='Reject all'" + onclick + ">Accept all</button>" << none
            << "" << "" << "";
        QTest::newRow("disabled") << "<button disabled" + onclick + ">Accept all</button>"
                                  << none << "" << "" << "";
        // The two texts are different entries of the same accept list. Two fitting controls are
        // refused, not settled by taking the first.
        QTest::newRow("two labelled controls")
            << "<button onclick=\"hit('accept')\">Accept all</button>"
               "<button onclick=\"hit('other')\">Allow all</button>"
            << "ambiguous-direct-accept-all-button" << "" << "" << "";
    }

    void textFallbackMatchesExactLabels()
    {
        QFETCH(QString, controls);
        QFETCH(QString, reason);
        QFETCH(QString, attribute);
        QFETCH(QString, matched);
        QFETCH(QString, label);
        // A number from the shared counter gives every row a path of its own, so its page cannot
        // be mixed up with the one served for another row.
        const QString path = "/consent/text-" + QString::number(m_pageNumber++);
        ConsentPage page;
        QVERIFY(open(page, path, dialogPage(controls)));
        // There are no selectors in this entry, only labels, so the script has to look through the
        // controls by their text.
        const QJsonObject overrides =
            overridesFor("demo", R"({"textFallback":{"accept":["Accept all","Allow all"],)"
                                 R"("reject":["Reject all"]}})");
        const QString body = ConsentScript::body(DemoRules, overrides);
        Attempt attempt;
        const QVariantMap end = ConsentPage::handle(page.main(), attempt, body);
        QCOMPARE(end.value("reason").toString(), reason);
        // A refusal has to show in three places at once: no click counted by the reactor, no
        // request at the server and no report on the console.
        if (reason != "dialog-closed") {
            QCOMPARE(end.value("phase").toString(), "failed");
            QCOMPARE(end.value("clicks").toInt(), 0);
            settle();
            QCOMPARE(hits(), QStringList());
            QVERIFY(!page.anyReport());
            return;
        }
        QVERIFY(awaitHits("/hit/accept", 1));
        // For a text match the report names the general control selector, not one from the
        // overrides.
        const QString expected = reportText("accept-all", ControlSelector, path,
                                            {"exact-text-fallback", label, attribute, matched});
        QCOMPARE(page.reports(attempt), QStringList{expected});
    }

    void refusesWithoutClicking_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("controls");
        QTest::addColumn<QString>("reason");
        const QString plain = QStringLiteral(R"({"accept":"#accept-all","reject":"#reject-all"})");
        const QString unsupported = QStringLiteral("unsupported-direct-accept-all-selector");
        const QString notFound = QStringLiteral("direct-accept-all-button-not-found");
        const QString onclick = QStringLiteral(" onclick=\"hit('accept')\"");
        // One class on two buttons: a selector that fits more than one control is not narrowed
        // down by the label.
        QTest::newRow("ambiguous")
            << R"({"accept":".accept"})"
            << "<button class=accept onclick=\"hit('accept')\">Accept all</button>"
               "<button class=accept onclick=\"hit('other')\">Accept</button>"
            << "ambiguous-direct-accept-all-button";
        // The accept selector and the reject selector both find the same button, so clicking it
        // for "accept" could reject, and nothing is clicked.
        QTest::newRow("overlapping")
            << R"({"accept":"button.primary","reject":"#reject-all"})"
            << "<button class=primary id=reject-all onclick=\"hit('reject')\">Reject all</button>"
            << "overlapping-direct-accept-all-selector";
        // The raw string needs the delimiter j: the selector contains )" after nth-child(2, which
        // would otherwise end the literal.
        QTest::newRow("nth-child")
            << R"j({"accept":"#cmp button:nth-child(2)"})j" << DefaultControls << unsupported;
        // The blank after the bracket must not hide the attribute from the check. The reason is
        // "unsupported" and not "not found", so the selector is refused by its form.
        QTest::newRow("aria-label attribute")
            << R"({"accept":"button[ aria-label='Accept all']"})" << DefaultControls << unsupported;
        // A leading blank and mixed case still have to be recognised as the xpath prefix.
        QTest::newRow("xpath prefix") << R"({"accept":" XPath=//button[1]"})" << DefaultControls
                                      << unsupported;
        QTest::newRow("text prefix") << R"({"accept":"text=Accept all"})" << DefaultControls
                                     << unsupported;
        // Accepting is refused although its own selector is fine, because the opposite selector is
        // checked as well; without a usable one an overlap could not be ruled out.
        QTest::newRow("unsafe opposite selector")
            << R"({"accept":"#accept-all","reject":"[title=Reject]"})" << DefaultControls
            << unsupported;
        // After JSON decoding the selector is #accept\-all, which in CSS means the same as
        // #accept-all and would find the button. It is refused for the backslash alone.
        QTest::newRow("backslash") << R"({"accept":"#accept\\-all"})" << DefaultControls
                                   << unsupported;
        // The attempt asks for accept while the entry names only reject; the script must not fall
        // back to the other control.
        QTest::newRow("no entry for the action") << R"({"reject":"#reject-all"})" << DefaultControls
                                                 << unsupported;
        QTest::newRow("repeated fallback label")
            << R"({"textFallback":{"accept":["Accept all","Accept\u00a0all"]}})" << DefaultControls
            << "invalid-text-fallback";
        // A label in both lists cannot tell accept from reject, so the entry is invalid as a
        // whole, whatever the page contains.
        QTest::newRow("label in both lists")
            << R"({"textFallback":{"accept":["OK"],"reject":["OK"]}})" << DefaultControls
            << "invalid-text-fallback";
        // The star means any non-empty reason, since the text of a selector error comes from the
        // browser.
        QTest::newRow("invalid selector")
            << R"({"accept":"#accept-all["})" << DefaultControls << "*";
        QTest::newRow("missing control") << R"({"accept":"#accept-everything"})" << DefaultControls
                                         << notFound;
        // From here on the selector finds its element, but the element cannot be used, and the
        // reason is the same as for a missing control.
        QTest::newRow("disabled control")
            << plain << "<button id=accept-all disabled" + onclick + ">Accept all</button>"
            << notFound;
        // The button has no attribute of its own that blocks it; the inert ancestor has to be
        // taken into account.
        QTest::newRow("inert ancestor")
            << plain
            << "<div inert><button id=accept-all" + onclick + ">Accept all</button></div>"
            << notFound;
        QTest::newRow("link to another page")
            << plain << "<a id=accept-all href='/consent/elsewhere'" + onclick + ">Accept</a>"
            << notFound;
        // This row and the next differ from the link that fragmentLinkIsClickedAsExplicitMatch
        // accepts by one attribute each, target and download.
        QTest::newRow("fragment link opening a new tab")
            << plain << "<a id=accept-all href='#accepted' target=_blank" + onclick + ">Accept</a>"
            << notFound;
        QTest::newRow("fragment link that downloads")
            << plain << "<a id=accept-all href='#accepted' download" + onclick + ">Accept</a>"
            << notFound;
        // The button itself is fine, but a click would also reach the link around it. This has its
        // own reason, because a control was found and then refused.
        QTest::newRow("new tab through a link")
            << plain
            << "<a href='/consent/elsewhere' target=_blank><button id=accept-all "
               "onclick=\"hit('accept', true); return false\">Accept all</button></a>"
            << "new-tab-action-not-supported";
        // The upper-case _BLANK checks that the keyword is compared without regard to case.
        QTest::newRow("new tab through formtarget")
            << plain
            << "<form action='/hit/other'><button id=accept-all formtarget=_BLANK "
               "onclick=\"hit('accept'); return false\">Accept all</button></form>"
            << "new-tab-action-not-supported";
        // The input has no formtarget, so the target of its form applies.
        QTest::newRow("new tab through the form")
            << plain
            << "<form action='/hit/other' target=_blank><input type=submit id=accept-all "
               "value='Accept all' onclick=\"hit('accept'); return false\"></form>"
            << "new-tab-action-not-supported";
    }

    void refusesWithoutClicking()
    {
        QFETCH(QString, entry);
        QFETCH(QString, controls);
        QFETCH(QString, reason);
        const QString path = "/consent/refuse-" + QString::number(m_pageNumber++);
        ConsentPage page;
        QVERIFY(open(page, path, dialogPage(controls)));
        Attempt attempt;
        const QVariantMap end =
            ConsentPage::handle(page.main(), attempt,
                                ConsentScript::body(DemoRules, overridesFor("demo", entry)));
        QCOMPARE(end.value("phase").toString(), "failed");
        if (reason == "*")
            QVERIFY2(!end.value("reason").toString().isEmpty(), "the selector error's own text");
        else
            QCOMPARE(end.value("reason").toString(), reason);
        QCOMPARE(end.value("clicks").toInt(), 0);
        settle();
        QCOMPARE(hits(), QStringList());
        QVERIFY(!page.anyReport());
    }

    // An explicit match on a link is clicked when it only moves within the page.
    void fragmentLinkIsClickedAsExplicitMatch()
    {
        // The counterpart of the refused links above: the href is a bare fragment without target
        // or download, and the control is named by a selector, not by its label.
        const QString path = QStringLiteral("/consent/fragment-link");
        ConsentPage page;
        QVERIFY(open(page, path,
                     dialogPage("<a id=accept-all href='#accepted' onclick=\"hit('accept')\">"
                                "Accept all</a>")));
        Attempt attempt;
        const QVariantMap end = ConsentPage::handle(page.main(), attempt, m_demoBody);
        QCOMPARE(end.value("reason").toString(), "dialog-closed");
        QVERIFY(awaitHits("/hit/accept", 1));
        QCOMPARE(page.reports(attempt).size(), 1);
    }

    void matcherKindsOfTheRuleFormat_data()
    {
        QTest::addColumn<QString>("matcher");
        QTest::addColumn<QString>("phase");
        // The phase is the one returned by the injection itself, so a fitting matcher must be
        // recognised in the very first scan.
        const QString found = QStringLiteral("candidate");
        const QString none = QStringLiteral("searching");
        QTest::newRow("css text")
            << R"({"type":"css","target":{"selector":"#cmp p","textFilter":"cookies"}})" << found;
        // The text filter may be one string, as in the row above, or a list.
        QTest::newRow("css other text")
            << R"({"type":"css","target":{"selector":"#cmp p","textFilter":["biscuits"]}})" << none;
        QTest::newRow("css in parent")
            << R"({"type":"css","parent":{"selector":"#cmp"},"target":{"selector":".note"}})"
            << found;
        QTest::newRow("css without parent")
            << R"({"type":"css","parent":{"selector":"#nowhere"},"target":{"selector":".note"}})"
            << none;
        // The target selector div is wide on purpose: the child filter has to pick a div that
        // contains #on.
        QTest::newRow("css with child")
            << R"({"type":"css","target":{"selector":"div",)"
               R"("childFilter":{"target":{"selector":"#on"}}}})"
            << found;
        // The same child is there, so negating the filter turns the match off.
        QTest::newRow("css with child negated")
            << R"({"type":"css","target":{"selector":"#cmp",)"
               R"("childFilter":{"target":{"selector":"#on"}},"childFilterNegated":true}})"
            << none;
        QTest::newRow("css style")
            << R"({"type":"css","target":{"selector":"#cmp",)"
               R"("styleFilter":{"option":"position","value":"fixed"}}})"
            << found;
        QTest::newRow("css style negated")
            << R"({"type":"css","target":{"selector":"#cmp","styleFilter":{"option":"position",)"
               R"("value":"fixed","negated":true}}})"
            << none;
        // The page is opened as the top frame, where a target limited to frames must not match.
        QTest::newRow("css only in frames")
            << R"({"type":"css","target":{"selector":"#cmp","iframeFilter":true}})" << none;
        QTest::newRow("checkbox checked")
            << R"({"type":"checkbox","target":{"selector":"#on"}})" << found;
        QTest::newRow("checkbox clear")
            << R"({"type":"checkbox","target":{"selector":"#off"}})" << none;
        QTest::newRow("onoff pressed")
            << R"({"type":"onoff","target":{"selector":"#pressed"}})" << found;
        QTest::newRow("onoff released")
            << R"({"type":"onoff","target":{"selector":"#released"}})" << none;
        // The onoff kind also reads the state of a checkbox, not only aria-pressed.
        QTest::newRow("onoff checked")
            << R"({"type":"onoff","target":{"selector":"#on"}})" << found;
        QTest::newRow("url of the host") << R"({"type":"url","url":["facebook.com"]})" << found;
        QTest::newRow("url of another host") << R"({"type":"url","url":"tiktok.com"})" << none;
        // The doubled backslashes are JSON escapes, so the expression the script gets is
        // ^www\.facebook\.com$.
        QTest::newRow("url expression")
            << R"({"type":"url","url":["^www\\.facebook\\.com$"],"regex":true})" << found;
    }

    void matcherKindsOfTheRuleFormat()
    {
        QFETCH(QString, matcher);
        QFETCH(QString, phase);
        const QString path = QStringLiteral("/consent/matchers");
        ConsentPage page;
        const QString controls = QStringLiteral(
            "<p class=note>We keep cookies.</p><input type=checkbox id=on checked>"
            "<input type=checkbox id=off><button id=pressed aria-pressed=true>A</button>"
            "<button id=released aria-pressed=false>B</button>");
        QVERIFY(open(page, path, dialogPage(controls + DefaultControls)));
        QJsonObject rules = DemoRules;
        // QJsonObject hands out copies, so the changed detector has to be put back into the rule
        // and the rule back into the set; without these inserts the matcher under test would never
        // reach the script.
        QJsonObject demo = rules.value("demo").toObject();
        QJsonObject detector = demo.value("detectors").toArray().first().toObject();
        // Only the present matcher is replaced. The showing matcher still finds the visible #cmp,
        // so the phase depends on the matcher of the row.
        detector.insert("presentMatcher", json(matcher));
        demo.insert("detectors", QJsonArray{detector});
        rules.insert("demo", demo);
        Attempt attempt;
        const QVariantMap state =
            ConsentPage::inject(page.main(), attempt, ConsentScript::body(rules, DemoOverrides));
        QCOMPARE(state.value("phase").toString(), phase);
        // Shows that a "searching" result means no match, and not a matcher that threw and was
        // skipped.
        QVERIFY(state.value("matchErrors").toList().isEmpty());
    }

    void dialogGoneBeforeRun()
    {
        const QString path = QStringLiteral("/consent/gone-before-run");
        ConsentPage page;
        Attempt attempt;
        QVERIFY(openCandidate(page, path, attempt, dialogPage(DefaultControls)));
        // Removed from the page's own world, which shares the DOM with the reactor's. The
        // candidate is now out of date, and run has to look again before it clicks.
        page.runInPage("document.getElementById('cmp').remove(); true");
        ConsentPage::run(page.main(), ConsentScript::run(attempt.key));
        const QVariantMap end = ConsentPage::poll(page.main(), attempt, EndPhases);
        QCOMPARE(end.value("phase").toString(), "failed");
        QCOMPARE(end.value("reason").toString(), "dialog-changed-before-action");
        QCOMPARE(end.value("clicks").toInt(), 0);
    }

    void supportedRuleWinsOverUnsupported_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("reason");
        // Both rules recognise the dialog in both rows. With a usable entry for b the reactor must
        // pass over a; with an empty entry neither is supported, and a is the one reported.
        QTest::newRow("supported rule shown") << R"({"accept":"#accept-all"})" << "b-supported"
                                              << "dialog-closed";
        QTest::newRow("only unsupported shown") << R"({})" << "a-unsupported"
                                                << "unsupported-direct-accept-all-selector";
    }

    void supportedRuleWinsOverUnsupported()
    {
        QFETCH(QString, entry);
        QFETCH(QString, rule);
        QFETCH(QString, reason);
        const QString path = "/consent/two-rules-" + QString::number(m_pageNumber++);
        ConsentPage page;
        QVERIFY(open(page, path, dialogPage(DefaultControls)));
        // Rule a has no entry in the overrides and sorts before b, so taking the first match would
        // pick the rule that cannot be carried out.
        QJsonObject rules = rulesFor("a-unsupported", "#cmp");
        rules.insert("b-supported", rulesFor("b-supported", "div#cmp").value("b-supported"));
        const QJsonObject overrides{{"rules", QJsonObject{{"b-supported", json(entry)}}}};
        Attempt attempt;
        const QVariantMap end =
            ConsentPage::handle(page.main(), attempt, ConsentScript::body(rules, overrides));
        QCOMPARE(end.value("rule").toString(), rule);
        QCOMPARE(end.value("reason").toString(), reason);
    }

    void dialogInAFrame_data()
    {
        QTest::addColumn<QString>("frameHost");
        QTest::newRow("same site") << MainHost;
        QTest::newRow("other site") << "site-a.test";
    }

    // The dialog lives in a child frame; the top page's host is what URL
    // matchers see in every frame.
    void dialogInAFrame()
    {
        QFETCH(QString, frameHost);
        // The counter is read here and raised on the next line, so the top page and its frame
        // share a number.
        const QString top = "/consent/framed-" + QString::number(m_pageNumber);
        const QString inner = "/consent/frame-dialog-" + QString::number(m_pageNumber++);
        serve(top, pageWith("<iframe src='" + PlatformHosts::url(frameHost, inner).toString()
                            + "' width=600 height=300></iframe>"));
        serve(inner, dialogPage(DefaultControls));
        QJsonObject rules = DemoRules;
        QJsonObject demo = rules.value("demo").toObject();
        QJsonObject detector = demo.value("detectors").toArray().first().toObject();
        // Fits only by the top page's host: in the "other site" row the frame's own host is
        // site-a.test, and the dialog must be recognised there all the same.
        const QJsonObject onHost{{"type", "url"}, {"url", QJsonArray{"facebook.com"}}};
        detector.insert("presentMatcher", QJsonArray{onHost, detector.value("presentMatcher")});
        demo.insert("detectors", QJsonArray{detector});
        rules.insert("demo", demo);
        const QString body = ConsentScript::body(rules, DemoOverrides);

        ConsentPage page;
        QVERIFY(page.open(PlatformHosts::url(MainHost, top)));
        QVERIFY(page.waitForFrame(inner));
        const EngineFrame child = page.frameAt(inner);
        QVERIFY(child.isValid());
        Attempt attempt;
        // One attempt serves both frames. Each frame has its own global object, so the same key
        // names two separate reactors. The top page meets the URL matcher but has no #cmp and goes
        // on searching.
        QCOMPARE(ConsentPage::inject(page.main(), attempt, body).value("phase").toString(),
                 "searching");
        QCOMPARE(ConsentPage::inject(child, attempt, body).value("phase").toString(), "candidate");
        // The frame that was not chosen is stopped before the chosen one runs, so it cannot find
        // and click a dialog of its own in the meantime.
        ConsentPage::run(page.main(), ConsentScript::stopOtherFrame(attempt.key));
        ConsentPage::run(child, ConsentScript::run(attempt.key));
        const QVariantMap end = ConsentPage::poll(child, attempt, EndPhases);
        QCOMPARE(end.value("phase").toString(), "handled");
        QVERIFY(awaitHits("/hit/accept", 1));
        const QVariantMap other = ConsentPage::status(page.main(), attempt);
        QCOMPARE(other.value("phase").toString(), "stopped");
        QCOMPARE(other.value("reason").toString(), "another-frame-selected");
        const QStringList reports = page.reports(attempt);
        QCOMPARE(reports.size(), 1);
        // The report must name the frame that was clicked in, not the top page.
        QVERIFY(reports.first().contains(
            "\"frameUrl\":\"" + PlatformHosts::url(frameHost, inner).toString() + "\""));
        settle();
        QCOMPARE(hits(), QStringList{"/hit/accept"});
    }

    void dialogInsideOpenShadowRoot_data()
    {
        QTest::addColumn<QString>("detected");
        QTest::addColumn<QString>("script");
        // The buttons get their handler here and not through hit(): document.getElementById does
        // not look into shadow roots, so hit() would not find the dialog. Removing the host takes
        // the dialog away with it.
        const QString dialog = QStringLiteral(
            "const host = document.getElementById('host');"
            "const shadow = host.attachShadow({mode: 'open'});"
            "shadow.innerHTML = \"<div id='cmp'><p>We use cookies.</p>"
            "<button id='accept-all'>Accept all</button></div>\";"
            "shadow.getElementById('accept-all').onclick = () => { fetch('/hit/accept');"
            " host.remove(); };");
        // The dialog is in the first root and its button in a second root inside that, so finding
        // the control takes two steps down.
        const QString nested = QStringLiteral(
            "const host = document.getElementById('host');"
            "const shadow = host.attachShadow({mode: 'open'});"
            "shadow.innerHTML = \"<div id='cmp'><p>We use cookies.</p>"
            "<span id='inner'></span></div>\";"
            "const deeper = shadow.getElementById('inner').attachShadow({mode: 'open'});"
            "deeper.innerHTML = \"<button id='accept-all'>Accept all</button>\";"
            "deeper.getElementById('accept-all').onclick = () => { fetch('/hit/accept');"
            " host.remove(); };");
        QTest::newRow("dialog inside the root") << "#cmp" << dialog;
        // The rule finds the host element in the normal document, while the control is only in the
        // root below it.
        QTest::newRow("host with the dialog in its root") << "#host" << dialog;
        QTest::newRow("control in a nested root") << "#cmp" << nested;
    }

    void dialogInsideOpenShadowRoot()
    {
        QFETCH(QString, detected);
        QFETCH(QString, script);
        const QString path = "/consent/shadow-" + QString::number(m_pageNumber++);
        ConsentPage page;
        QVERIFY(open(page, path, pageWith("<div id='host'></div>", script)));
        Attempt attempt;
        const QVariantMap end = ConsentPage::handle(
            page.main(), attempt, ConsentScript::body(rulesFor("demo", detected), DemoOverrides));
        QCOMPARE(end.value("reason").toString(), "dialog-closed");
        QVERIFY(awaitHits("/hit/accept", 1));
        QCOMPARE(page.reports(attempt).size(), 1);
    }

    void lateDialog_data()
    {
        QTest::addColumn<QString>("script");
        // Served without a dialog; the element is added a second after the page script runs, while
        // the reactor is already searching.
        QTest::newRow("added") << QStringLiteral(
            "setTimeout(() => { const cmp = document.createElement('div'); cmp.id = 'cmp';"
            " cmp.innerHTML = \"<button id='accept-all' onclick=\\\"hit('accept')\\\">Accept all"
            "</button>\"; document.body.append(cmp); }, 1000);");
        // A style sheet rule changes no observed attribute: only the status
        // query's rescan sees it.
        QTest::newRow("revealed by a style sheet") << QStringLiteral(
            "const sheet = document.head.appendChild(document.createElement('style')).sheet;"
            "sheet.insertRule('#cmp { display: none }');"
            "document.body.insertAdjacentHTML('beforeend', \"<div id='cmp'><button id='accept-all'"
            " onclick=\\\"hit('accept')\\\">Accept all</button></div>\");"
            "setTimeout(() => sheet.deleteRule(0), 1000);");
    }

    void lateDialog()
    {
        QFETCH(QString, script);
        const QString path = "/consent/late-" + QString::number(m_pageNumber++);
        ConsentPage page;
        QVERIFY(open(page, path, pageWith(QString(), script)));
        Attempt attempt;
        // The phase is checked before the dialog appears. Without this the test could pass on a
        // dialog that was found by the first scan and would say nothing about late ones.
        QCOMPARE(ConsentPage::inject(page.main(), attempt, m_demoBody).value("phase").toString(),
                 "searching");
        const QVariantMap found =
            ConsentPage::poll(page.main(), attempt, EndPhases + QStringList{"candidate"});
        QCOMPARE(found.value("phase").toString(), "candidate");
        ConsentPage::run(page.main(), ConsentScript::run(attempt.key));
        QCOMPARE(ConsentPage::poll(page.main(), attempt, EndPhases).value("reason").toString(),
                 "dialog-closed");
        QVERIFY(awaitHits("/hit/accept", 1));
    }

    void dialogThatStaysOrComesBack_data()
    {
        QTest::addColumn<QString>("onclick");
        QTest::addColumn<int>("handlingMs");
        QTest::addColumn<QString>("reason");
        // The click hides the dialog and it is shown again 150 ms later. A reactor that took the
        // first disappearance for success would report "handled".
        QTest::newRow("comes back within the confirmation wait")
            << "hit('accept', true); cmp.hidden = true; setTimeout(() => cmp.hidden = false, 150)"
            << 10000 << "dialog-still-visible";
        // The shorter handling time keeps the row quick, as nothing but the deadline can end it.
        QTest::newRow("never closes") << "hit('accept', true)" << 1500 << "handling-timeout";
    }

    void dialogThatStaysOrComesBack()
    {
        QFETCH(QString, onclick);
        QFETCH(int, handlingMs);
        QFETCH(QString, reason);
        const QString path = "/consent/stays-" + QString::number(m_pageNumber++);
        ConsentPage page;
        // The page script defines cmp for the inline handler of the first row, which hides the
        // dialog by that name.
        QVERIFY(open(page, path,
                     dialogPage("<button id=accept-all onclick=\"" + onclick
                                    + "\">Accept all</button>",
                                "const cmp = document.getElementById('cmp');")));
        Attempt attempt;
        attempt.handlingMs = handlingMs;
        const QVariantMap end = ConsentPage::handle(page.main(), attempt, m_demoBody);
        QCOMPARE(end.value("phase").toString(), "failed");
        QCOMPARE(end.value("reason").toString(), reason);
        // The count stays at 1 and so does the number of requests: a dialog that does not close is
        // given up, not clicked again.
        QCOMPARE(end.value("clicks").toInt(), 1);
        QVERIFY(awaitHits("/hit/accept", 1));
        settle();
        QCOMPARE(hits(), QStringList{"/hit/accept"});
        QCOMPARE(page.reports(attempt).size(), 1);
    }

    // The report goes out before the click's navigation can take the frame away.
    void reportSurvivesTheClicksNavigation()
    {
        const QString path = QStringLiteral("/consent/navigates");
        // Registered before the click, since the page asks for it as soon as its handler runs.
        serve("/consent/after", pageWith("<p>Thanks</p>"));
        ConsentPage page;
        Attempt attempt;
        QVERIFY(openCandidate(page, path, attempt,
                              dialogPage("<button id=accept-all onclick=\"hit('accept', true);"
                                         " location.href = '/consent/after'\">"
                                         "Accept all</button>")));
        ConsentPage::run(page.main(), ConsentScript::run(attempt.key));
        // Both conditions are needed: the path alone may change while the page is still loading,
        // and "not loading" is also true before the navigation starts.
        QVERIFY(SignalWait::until(
            page.view(), &QQuickWebEngineView::loadingChanged,
            [&] {
                return !page.view()->isLoading()
                    && page.view()->url().path() == "/consent/after";
            },
            WaitMs));
        QCOMPARE(page.reports(attempt).size(), 1);
        // sequence is the last member, so this ending shows that the text arrived whole and was
        // not cut off by the navigation.
        QVERIFY(page.reports(attempt).first().endsWith("\"sequence\":1}"));
        // The new document starts without a reactor.
        QVERIFY(!ConsentPage::status(page.main(), attempt).contains("phase"));
    }

    void documentWithoutBodyIsNotReady()
    {
        // An SVG document has no body element, so the script has nothing to search in yet.
        serve("/consent/drawing.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'></svg>",
              "image/svg+xml");
        ConsentPage page;
        QVERIFY(page.open(PlatformHosts::url(MainHost, "/consent/drawing.svg")));
        Attempt attempt;
        const QVariantMap answer = ConsentPage::inject(page.main(), attempt, m_demoBody);
        // The answer holds the phase and nothing else, and the query after it shows that no
        // reactor was stored.
        QCOMPARE(answer, (QVariantMap{{"phase", "not-ready"}}));
        QVERIFY(!ConsentPage::run(page.main(), ConsentScript::statusQuery(attempt.key)).isValid());
    }

    void reinjectionStopsTheEarlierReactor()
    {
        const QString path = QStringLiteral("/consent/reinjected");
        ConsentPage page;
        Attempt attempt;
        QVERIFY(openCandidate(page, path, attempt, dialogPage(DefaultControls)));
        // The next injection uses the same key and replaces the reactor there; the extra name is
        // the only way to still ask the first one.
        keepReactorAsEarlier(page.main(), attempt);
        QCOMPARE(ConsentPage::inject(page.main(), attempt, m_demoBody).value("phase").toString(),
                 "candidate");
        // Calling run on the replaced reactor must only give back its stopped state. If it still
        // clicked, the exact list of hits at the end would show a second request.
        const QVariantMap earlier = ConsentPage::run(page.main(), "earlier.run()").toMap();
        QCOMPARE(earlier.value("phase").toString(), "stopped");
        QCOMPARE(earlier.value("reason").toString(), "frame-reinitialized");
        ConsentPage::run(page.main(), ConsentScript::run(attempt.key));
        QCOMPARE(ConsentPage::poll(page.main(), attempt, EndPhases).value("phase").toString(),
                 "handled");
        QVERIFY(awaitHits("/hit/accept", 1));
        settle();
        QCOMPARE(hits(), QStringList{"/hit/accept"});
    }

    void cleanupStopsAndRemovesTheReactor()
    {
        const QString path = QStringLiteral("/consent/cleaned");
        ConsentPage page;
        Attempt attempt;
        QVERIFY(openCandidate(page, path, attempt, dialogPage(DefaultControls)));
        // cleanup deletes the key, so without a second name it could not be seen whether the
        // reactor was stopped or only made unreachable.
        keepReactorAsEarlier(page.main(), attempt);
        ConsentPage::run(page.main(), ConsentScript::cleanup(attempt.key));
        QVERIFY(!ConsentPage::run(page.main(), ConsentScript::statusQuery(attempt.key)).isValid());
        const QVariantMap earlier = ConsentPage::run(page.main(), "earlier.status()").toMap();
        QCOMPARE(earlier.value("phase").toString(), "stopped");
        QCOMPARE(earlier.value("reason").toString(), "native-cleanup");
        // A late run command after the cleanup finds nothing and yields undefined, not an error.
        QVERIFY(!ConsentPage::run(page.main(), ConsentScript::run(attempt.key)).isValid());
        settle();
        QCOMPARE(hits(), QStringList());
    }

    void searchDeadlineEndsTheReactor_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("phaseBefore");
        // The reason is the same in both rows, although in the second a dialog was recognised and
        // only the run command never came.
        QTest::newRow("no dialog") << "<p>No dialog here</p>" << "searching";
        QTest::newRow("candidate never run") << "<div id='cmp'>" + DefaultControls + "</div>"
                                             << "candidate";
    }

    void searchDeadlineEndsTheReactor()
    {
        QFETCH(QString, body);
        QFETCH(QString, phaseBefore);
        const QString path = "/consent/deadline-" + QString::number(m_pageNumber++);
        ConsentPage page;
        QVERIFY(open(page, path, pageWith(body)));
        Attempt attempt;
        attempt.searchMs = 1500;
        QElapsedTimer clock;
        // Started before the injection, so the measured time contains the whole search time and
        // the lower limit below cannot fail through a late start of the clock.
        clock.start();
        QCOMPARE(ConsentPage::inject(page.main(), attempt, m_demoBody).value("phase").toString(),
                 phaseBefore);
        const QVariantMap end = ConsentPage::poll(page.main(), attempt, EndPhases);
        QVERIFY(clock.elapsed() >= 1500);
        QCOMPARE(end.value("phase").toString(), "timeout");
        QCOMPARE(end.value("reason").toString(), "no-recognized-dialog");
        // A timed-out reactor no longer runs.
        const QVariant afterRun = ConsentPage::run(page.main(), ConsentScript::run(attempt.key));
        QCOMPARE(afterRun.toMap().value("phase").toString(), "timeout");
        settle();
        QCOMPARE(hits(), QStringList());
    }

    void brokenRuleIsSkippedAndReported()
    {
        const QString path = QStringLiteral("/consent/broken-rule");
        ConsentPage page;
        QVERIFY(open(page, path, dialogPage(DefaultControls)));
        // Nine rules that throw; eight texts are kept.
        QJsonObject rules = DemoRules;
        for (int i = 0; i < 9; ++i) {
            // These names sort before "demo", so all nine are tried first and must not keep the
            // working rule from being reached.
            const QString name = "a-broken-" + QString::number(i);
            // The unclosed bracket makes the selector invalid, so matching throws. rulesFor
            // returns a whole set, and only the rule itself is taken from it.
            rules.insert(name, rulesFor(name, "#cmp[").value(name));
        }
        Attempt attempt;
        const QVariantMap end =
            ConsentPage::handle(page.main(), attempt, ConsentScript::body(rules, DemoOverrides));
        QCOMPARE(end.value("reason").toString(), "dialog-closed");
        QCOMPARE(end.value("rule").toString(), "demo");
        const QVariantList errors = end.value("matchErrors").toList();
        QCOMPARE(errors.size(), 8);
        for (int i = 0; i < errors.size(); ++i) {
            const QString text = errors.at(i).toString();
            // "a-broken-0: " is 12 characters long, so a longer text has an error message after
            // the name. The index shows that the first eight are kept, in order.
            QVERIFY2(text.startsWith("a-broken-" + QString::number(i) + ": ") && text.size() > 12,
                     qPrintable(text));
        }
    }

    // A detector configuration the detection layer refuses makes the whole
    // injection answer nothing, and no reactor exists afterwards.
    void refusedDetectorMakesTheInjectionFail()
    {
        const QString path = QStringLiteral("/consent/refused-detector");
        ConsentPage page;
        QVERIFY(open(page, path, dialogPage(DefaultControls)));
        const QJsonObject rules =
            json(R"({"demo":{"detectors":[{"presentMatcher":{"type":"xpath"}}]}})");
        Attempt attempt;
        const QString body = ConsentScript::body(rules, DemoOverrides);
        // An empty map stands for an injection that returned no status. The reactor is stored only
        // after createConsentReactor has returned, so a failure inside it leaves the key unset.
        QVERIFY(!ConsentPage::inject(page.main(), attempt, body).contains("phase"));
        QVERIFY(!ConsentPage::run(page.main(), ConsentScript::statusQuery(attempt.key)).isValid());
    }

    // The page's own scripts neither see the reactor nor the token, not even
    // through their own console hooks.
    void pageCannotSeeTheReactorOrToken()
    {
        const QString path = QStringLiteral("/consent/isolated");
        ConsentPage page;
        Attempt attempt;
        QVERIFY(openCandidate(page, path, attempt,
                              dialogPage(DefaultControls,
                                         "for (const level of ['log', 'info', 'debug', 'warn']) {"
                                         " console[level] = (...args) => fetch('/hit/leak?' +"
                                         " encodeURIComponent(args.join(' '))); }")));
        // Six names and two searches. typeof is used because it gives "undefined" for a name that
        // does not exist, where reading it would throw. %1 is the key, %2 the token.
        const QString probe = QStringLiteral(
            "JSON.stringify([typeof globalThis['%1'], typeof createConsentReactor, typeof Detector,"
            " typeof Tools, typeof ConsentEngine, typeof config,"
            " Object.getOwnPropertyNames(globalThis).some(name => name.startsWith('__zkq')),"
            " document.documentElement.outerHTML.includes('%2')])")
                                  .arg(attempt.key, attempt.token);
        const QString hidden = QStringLiteral(R"(["undefined","undefined","undefined","undefined",)"
                                              R"("undefined","undefined",false,false])");
        // Asked while a live candidate exists in world 103, so "undefined" means hidden and not
        // merely absent.
        QCOMPARE(page.runInPage(probe).toString(), hidden);
        ConsentPage::run(page.main(), ConsentScript::run(attempt.key));
        QCOMPARE(ConsentPage::poll(page.main(), attempt, EndPhases).value("phase").toString(),
                 "handled");
        QVERIFY(awaitHits("/hit/accept", 1));
        QCOMPARE(page.reports(attempt).size(), 1);
        settle();
        // A report that went through the page's replaced console functions would have fetched
        // /hit/leak, which would appear in this list.
        QCOMPARE(hits(), QStringList{"/hit/accept"});
    }

private:
    bool open(ConsentPage &page, const QString &path, const QByteArray &body)
    {
        // The reply has to be registered before the load asks for it.
        serve(path, body);
        return page.open(PlatformHosts::url(MainHost, path));
    }

    // Opens the page and installs a reactor of the demo rules that finds its dialog at once.
    bool openCandidate(ConsentPage &page, const QString &path, const Attempt &attempt,
                       const QByteArray &body)
    {
        // False if the page did not load or its first scan found no dialog. On success the reactor
        // waits and has not clicked, so the test decides what happens before run.
        return open(page, path, body)
            && ConsentPage::inject(page.main(), attempt, m_demoBody).value("phase") == "candidate";
    }

    // A second name for the reactor in world 103, which outlives the key's.
    static void keepReactorAsEarlier(const EngineFrame &frame, const Attempt &attempt)
    {
        // The trailing true makes the answer a plain value in place of the reactor object.
        ConsentPage::run(frame, "globalThis.earlier = globalThis['" + attempt.key + "']; true");
    }

    void serve(const QString &path, const QByteArray &body,
               const QByteArray &type = QByteArrayLiteral("text/html; charset=utf-8"))
    {
        // A second call for the same path sets its reply anew. Replies are not removed between
        // tests.
        m_server.setResponse(path.toUtf8(), 200, body, {{"Content-Type", type}});
    }

    // The paths of the control endpoints hit so far, in order.
    QStringList hits() const
    {
        QStringList paths;
        for (const LocalHttpServer::Request &request : m_server.requests()) {
            const QString target = QString::fromUtf8(request.target);
            // Page loads and other requests are left out. The query is cut off, so /hit/leak?text
            // counts as /hit/leak.
            if (target.startsWith("/hit/"))
                paths.append(target.section('?', 0, 0));
        }
        return paths;
    }

    bool awaitHits(const QString &endpoint, int count)
    {
        // Counts at least this many, so by itself it does not exclude extra requests; tests that
        // need an exact number call settle and compare hits().
        return SignalWait::until(
            &m_server, &LocalHttpServer::requestReceived,
            [&] { return hits().count(endpoint) >= count; }, WaitMs);
    }

    // Room for a request that must not come (a second click, a leak).
    static void settle() { EngineTestSupport::runEventLoop(500); }

    LocalHttpServer m_server;
    // The demo rules and overrides as a script, built once in initTestCase. It contains no key or
    // token; those come from the Attempt when it is injected.
    QString m_demoBody;
    // Kept across tests and rows, so that numbered paths do not repeat within a run.
    int m_pageNumber = 0;
};

PLATFORM_ENGINE_TEST_MAIN(TestConsentReactor)

#include "tst_consentreactor.moc"
