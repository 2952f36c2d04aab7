#pragma once

#include "localhttpserver.h"
#include "rulebridgecall.h"
#include "rulehookdiagnostic.h"
#include "rulesfilefolder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class ConsoleCapturePage;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class RuleBridgeObject;
class RuleTestBridgeObject;
class XAPTRuleEngine;

// A host of the in-page rule hooks as an embedding browser would be one: an offscreen
// QWebEnginePage on an off-the-record profile of its own, loading pages from a server of
// its own on 127.0.0.1 (cross-origin frames on "*.localhost" names, which the engine sends
// to 127.0.0.1), with Qt's web channel client, the two support scripts and the chosen hooks
// injected at document creation in the main world of every frame. With a channel, the
// page's main world carries `xaptRuleBridge` (a RuleBridgeObject over a real engine loaded
// from the rules the test gives) and `xaptTestBridge`; without one the hooks meet no bridge
// at all. Every wait is bounded and wakes on the page's, the server's or a bridge's news.
// Thread: the main thread, whose event loop the waits turn.
class RuleHookHost : public QObject
{
    Q_OBJECT

public:
    enum class Channel { MainWorld, None };

    // How a page expression awaited as a promise ended.
    struct ScriptOutcome
    {
        bool settled = false; // false: no outcome within the time-out
        bool rejected = false;
        QVariant value;    // the resolved value, through JSON
        QString errorName; // of the rejection: "TypeError" ...
        QString errorMessage;
    };

    explicit RuleHookHost(Channel channel = Channel::MainWorld, QObject *parent = nullptr);
    ~RuleHookHost() override;

    // False when the server could not listen.
    bool isValid() const;

    // The rules file's text (JSON), written and loaded into the engine; false, with the
    // load error, when it was rejected.
    bool setRules(const QByteArray &rulesFileText, QString *error = nullptr);
    XAPTRuleEngine *engine() const;

    // The hook scripts (resource names such as "xapt-fetch-hook.js") to inject, each
    // `copies` times, from the next load on. Default: every hook in the library's resources.
    void setHookScripts(const QStringList &names, int copies = 1);
    // The hooks the library carries, in their injection order.
    static QStringList availableHookScripts();
    // A script of the library's resources (":/<name>"); empty when it has none.
    static QString scriptSource(const QString &name);

    LocalHttpServer &server() { return m_server; }
    // A 200 HTML page of the server at the path.
    void setPage(const QByteArray &path, const QByteArray &html);
    // The server's address of the path, under a host name reaching 127.0.0.1.
    QUrl url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const;

    QWebEnginePage *page() const;
    RuleBridgeObject *ruleBridge() const { return m_ruleBridge.get(); }
    RuleTestBridgeObject *testBridge() const { return m_testBridge.get(); }
    QStringList consoleMessages() const;

    // Loads the address with the current scripts and waits; true when it loaded.
    bool load(const QUrl &url, int timeoutMs = 60000);
    // The script's value in the main frame's main world; invalid on time-out.
    QVariant runJavaScript(const QString &script, int timeoutMs = 60000);
    // Runs body as the body of an async function in the main frame's main world and waits
    // until its promise settles (works without a channel too).
    ScriptOutcome awaitJavaScript(const QString &body, int timeoutMs = 60000);

    // The recorded calls of the rule bridge (all methods when empty).
    QList<RuleBridgeCall> bridgeCalls(const QString &method = {}) const;
    // Until the rule bridge recorded count calls of the method; false on time-out.
    bool waitForBridgeCalls(const QString &method, int count, int timeoutMs = 60000);
    QList<RuleBridgeCall> testBridgeCalls(const QString &method = {}) const;
    bool waitForTestBridgeCalls(const QString &method, int count, int timeoutMs = 60000);
    // The test bridge's calls of the method as the hooks' messages with their payloads.
    QList<RuleHookDiagnostic> diagnostics(const QString &method) const;
    // The server's requests for the target (path with its query), in order.
    QList<LocalHttpServer::Request> requestsTo(const QByteArray &target) const;
    bool waitForRequests(const QByteArray &target, int count, int timeoutMs = 60000);
    // Until the condition holds, asked whenever the page, the server or a bridge has news.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000);

signals:
    // Something the waits look at may have changed.
    void activity();

private:
    void installScripts();

    LocalHttpServer m_server;
    RulesFileFolder m_rulesFolder;
    std::unique_ptr<XAPTRuleEngine> m_engine;
    std::unique_ptr<RuleBridgeObject> m_ruleBridge;
    std::unique_ptr<RuleTestBridgeObject> m_testBridge;
    std::unique_ptr<QWebChannel> m_channel;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<ConsoleCapturePage> m_page;
    // What the page's scripts wrote to the console, the one way out of a page without a
    // channel.
    QStringList m_consoleMessages;
    QStringList m_hookScripts;
    int m_copies = 1;
    int m_nextOutcome = 0;
};
