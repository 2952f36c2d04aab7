#include "rulehookhost.h"

#include "rulebridgeobject.h"
#include "ruletestbridgeobject.h"
#include "signalwait.h"

#include "rules/xaptruleengine.h"
#include "webengine/consolecapturepage.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const QString outcomePrefix = QStringLiteral("xapt-host-outcome ");

QStringList supportScripts()
{
    return {QStringLiteral("qtwebchannel/qwebchannel.js"),
            QStringLiteral("xapt-webchannel-bridge.js"), QStringLiteral("xapt-body-transform.js")};
}

QList<RuleBridgeCall> callsOf(const QList<RuleBridgeCall> &calls, const QString &method)
{
    QList<RuleBridgeCall> chosen;
    for (const RuleBridgeCall &call : calls) {
        if (method.isEmpty() || call.method == method)
            chosen.append(call);
    }
    return chosen;
}

QWebEngineScript documentCreationScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// The page reports the outcome on the console, the one way out that needs no channel. The
// marker is plain text of this file's own; the body is the test's script.
QString outcomeScript(const QString &marker, const QString &body)
{
    return QStringLiteral(R"JS((function () {
    const report = (outcome) => {
        let text;
        try { text = JSON.stringify(outcome); }
        catch (e) { text = JSON.stringify({rejected: true, name: "HostError", message: String(e)}); }
        console.log(")JS")
           + marker + QStringLiteral(R"JS(" + text);
    };
    (async () => {
)JS") + body
           + QStringLiteral(R"JS(
    })().then(
        (value) => report({rejected: false, value: value === undefined ? null : value}),
        (error) => report({rejected: true,
                           name: error && error.name !== undefined ? String(error.name) : "",
                           message: error && error.message !== undefined
                               ? String(error.message) : String(error)}));
})();)JS");
}

} // namespace

RuleHookHost::RuleHookHost(Channel channel, QObject *parent)
    : QObject(parent)
    , m_engine(std::make_unique<XAPTRuleEngine>(m_rulesFolder.path()))
    , m_ruleBridge(std::make_unique<RuleBridgeObject>(m_engine.get()))
    , m_testBridge(std::make_unique<RuleTestBridgeObject>())
    , m_profile(std::make_unique<QWebEngineProfile>())
    , m_hookScripts(availableHookScripts())
{
    m_page = std::make_unique<ConsoleCapturePage>(m_profile.get(), [this](const QString &message) {
        m_consoleMessages.append(message);
        emit activity();
    });
    if (channel == Channel::MainWorld) {
        m_channel = std::make_unique<QWebChannel>();
        m_channel->registerObject(QStringLiteral("xaptRuleBridge"), m_ruleBridge.get());
        m_channel->registerObject(QStringLiteral("xaptTestBridge"), m_testBridge.get());
        m_page->setWebChannel(m_channel.get(), QWebEngineScript::MainWorld);
    }
    connect(m_ruleBridge.get(), &RuleBridgeObject::called, this, &RuleHookHost::activity);
    connect(m_testBridge.get(), &RuleTestBridgeObject::called, this, &RuleHookHost::activity);
    connect(&m_server, &LocalHttpServer::requestReceived, this, &RuleHookHost::activity);
    connect(&m_server, &LocalHttpServer::responseSent, this, &RuleHookHost::activity);
    connect(m_page.get(), &QWebEnginePage::loadFinished, this, &RuleHookHost::activity);
    m_server.listen();
}

// The page goes before its profile and the channel before the objects it carries.
RuleHookHost::~RuleHookHost()
{
    m_page.reset();
    m_profile.reset();
    m_channel.reset();
}

bool RuleHookHost::isValid() const
{
    return m_server.port() != 0 && m_rulesFolder.isValid();
}

bool RuleHookHost::setRules(const QByteArray &rulesFileText, QString *error)
{
    if (!m_rulesFolder.write(rulesFileText)) {
        if (error)
            *error = QStringLiteral("rules file not written");
        return false;
    }
    const bool loaded = m_engine->load();
    if (error)
        *error = m_engine->lastLoadError();
    return loaded;
}

XAPTRuleEngine *RuleHookHost::engine() const
{
    return m_engine.get();
}

void RuleHookHost::setHookScripts(const QStringList &names, int copies)
{
    m_hookScripts = names;
    m_copies = copies;
}

QStringList RuleHookHost::availableHookScripts()
{
    static const QStringList hooks{
        QStringLiteral("xapt-fetch-hook.js"),         QStringLiteral("xapt-xhr-hook.js"),
        QStringLiteral("xapt-click-hook.js"),         QStringLiteral("xapt-formsubmit-hook.js"),
        QStringLiteral("xapt-fileupload-hook.js"),    QStringLiteral("xapt-cookieaccess-hook.js"),
        QStringLiteral("xapt-storageaccess-hook.js"), QStringLiteral("xapt-dommutation-hook.js"),
        QStringLiteral("xapt-error-hook.js")};
    QStringList present;
    for (const QString &name : hooks) {
        if (QFile::exists(QStringLiteral(":/") + name))
            present.append(name);
    }
    return present;
}

QString RuleHookHost::scriptSource(const QString &name)
{
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void RuleHookHost::setPage(const QByteArray &path, const QByteArray &html)
{
    m_server.setResponse(path, 200, html, {{"Content-Type", "text/html; charset=utf-8"}});
}

QUrl RuleHookHost::url(const QString &path, const QString &host) const
{
    return QUrl(m_server.url(path, host));
}

QWebEnginePage *RuleHookHost::page() const
{
    return m_page.get();
}

QStringList RuleHookHost::consoleMessages() const
{
    return m_consoleMessages;
}

void RuleHookHost::installScripts()
{
    QWebEngineScriptCollection &scripts = m_page->scripts();
    scripts.clear();
    for (const QString &name : supportScripts())
        scripts.insert(documentCreationScript(name, scriptSource(name)));
    for (const QString &name : m_hookScripts) {
        for (int copy = 0; copy < m_copies; ++copy)
            scripts.insert(documentCreationScript(name, scriptSource(name)));
    }
}

bool RuleHookHost::load(const QUrl &url, int timeoutMs)
{
    installScripts();
    bool finished = false;
    bool ok = false;
    const QMetaObject::Connection connection =
        connect(m_page.get(), &QWebEnginePage::loadFinished, this, [&](bool success) {
            finished = true;
            ok = success;
        });
    m_page->load(url);
    // A hidden page's timers are throttled to one a second, and the hooks run on timers.
    // Only a page that has begun loading takes the state.
    m_page->setVisible(true);
    SignalWait::until(
        m_page.get(), &QWebEnginePage::loadFinished, [&] { return finished; }, timeoutMs);
    disconnect(connection);
    return ok;
}

QVariant RuleHookHost::runJavaScript(const QString &script, int timeoutMs)
{
    const auto run = [&](const std::function<void(const QVariant &)> &answer) {
        m_page->runJavaScript(script, QWebEngineScript::MainWorld, answer);
    };
    return SignalWait::forAnswer(run, timeoutMs).value_or(QVariant());
}

RuleHookHost::ScriptOutcome RuleHookHost::awaitJavaScript(const QString &body, int timeoutMs)
{
    const QString marker = outcomePrefix + QString::number(++m_nextOutcome) + QLatin1Char(' ');
    QString line;
    const auto reported = [&] {
        for (const QString &message : std::as_const(m_consoleMessages)) {
            if (message.startsWith(marker)) {
                line = message.mid(marker.size());
                return true;
            }
        }
        return false;
    };
    m_page->runJavaScript(outcomeScript(marker, body), QWebEngineScript::MainWorld);
    ScriptOutcome outcome;
    if (!SignalWait::until(this, &RuleHookHost::activity, reported, timeoutMs))
        return outcome;
    const QJsonObject report = QJsonDocument::fromJson(line.toUtf8()).object();
    outcome.settled = true;
    outcome.rejected = report.value(QLatin1String("rejected")).toBool();
    outcome.value = report.value(QLatin1String("value")).toVariant();
    outcome.errorName = report.value(QLatin1String("name")).toString();
    outcome.errorMessage = report.value(QLatin1String("message")).toString();
    return outcome;
}

QList<RuleBridgeCall> RuleHookHost::bridgeCalls(const QString &method) const
{
    return callsOf(m_ruleBridge->calls(), method);
}

bool RuleHookHost::waitForBridgeCalls(const QString &method, int count, int timeoutMs)
{
    return waitFor([&] { return bridgeCalls(method).size() >= count; }, timeoutMs);
}

QList<RuleBridgeCall> RuleHookHost::testBridgeCalls(const QString &method) const
{
    return callsOf(m_testBridge->calls(), method);
}

QList<RuleHookDiagnostic> RuleHookHost::diagnostics(const QString &method) const
{
    QList<RuleHookDiagnostic> diagnostics;
    for (const RuleBridgeCall &call : testBridgeCalls(method))
        diagnostics.append({call.payload.value(QStringLiteral("message")).toString(),
                            call.payload.value(QStringLiteral("payload")).toMap()});
    return diagnostics;
}

bool RuleHookHost::waitForTestBridgeCalls(const QString &method, int count, int timeoutMs)
{
    return waitFor([&] { return testBridgeCalls(method).size() >= count; }, timeoutMs);
}

QList<LocalHttpServer::Request> RuleHookHost::requestsTo(const QByteArray &target) const
{
    QList<LocalHttpServer::Request> chosen;
    for (const LocalHttpServer::Request &request : m_server.requests()) {
        if (request.target == target)
            chosen.append(request);
    }
    return chosen;
}

bool RuleHookHost::waitForRequests(const QByteArray &target, int count, int timeoutMs)
{
    return waitFor([&] { return requestsTo(target).size() >= count; }, timeoutMs);
}

bool RuleHookHost::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return SignalWait::until(this, &RuleHookHost::activity, condition, timeoutMs);
}
