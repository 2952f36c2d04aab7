#include "enginebridge/webauthnguard.h"

#include "enginebridge/webviewadapter.h"

#include <QtWebEngineQuick/private/qquickwebenginescriptcollection_p.h>

#include <QRandomGenerator>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

namespace {

const QString ScriptName = QStringLiteral("webauthn-guard");

// %1: the token, %2: whether requests are refused from the start. The console
// function and the prototypes are taken before any page script runs; reports
// are "<token> start|end <document> <call>".
const char GuardScript[] = R"JS((function () {
    'use strict';
    var token = '%1';
    var closed = %2;
    if (typeof CredentialsContainer === 'undefined' || !navigator.credentials)
        return;
    var report = console.debug.bind(console);
    var random = new Uint32Array(2);
    crypto.getRandomValues(random);
    var documentId = random[0].toString(36) + random[1].toString(36);
    var nextCall = 0;
    var pending = new Map();
    function abortError() {
        return new DOMException('The operation was aborted.', 'AbortError');
    }
    function guard(name) {
        var original = CredentialsContainer.prototype[name];
        function guarded(options) {
            if (closed)
                return Promise.reject(abortError());
            var container = this;
            var controller = new AbortController();
            var own = options && options.signal;
            if (own) {
                if (own.aborted)
                    controller.abort();
                else
                    own.addEventListener('abort', function () { controller.abort(); });
            }
            var call = ++nextCall;
            return new Promise(function (resolve, reject) {
                function settle() {
                    if (pending.delete(call))
                        report(token + ' end ' + documentId + ' ' + call);
                }
                pending.set(call, function () {
                    controller.abort();
                    settle();
                    reject(abortError());
                });
                report(token + ' start ' + documentId + ' ' + call);
                var request = Object.assign({}, options, { signal: controller.signal });
                try {
                    original.call(container, request).then(
                        function (value) { settle(); resolve(value); },
                        function (error) { settle(); reject(error); });
                } catch (error) {
                    settle();
                    reject(error);
                }
            });
        }
        Object.defineProperty(CredentialsContainer.prototype, name,
                              { value: guarded, writable: false, configurable: false,
                                enumerable: true });
    }
    guard('create');
    guard('get');
    function abortAll() {
        closed = true;
        Array.from(pending.values()).forEach(function (abort) { abort(); });
    }
    window.addEventListener('message', function (event) {
        if (event.data === token + ' abort') {
            event.stopImmediatePropagation();
            abortAll();
        }
    }, true);
    window.addEventListener('pagehide', function () {
        Array.from(pending.keys()).forEach(function (call) {
            pending.delete(call);
            report(token + ' end ' + documentId + ' ' + call);
        });
    }, true);
})();)JS";

// Run in an isolated world of the main frame: posts the abort message to the
// frame and, through the cross-origin window proxies, to every frame below it.
const char AbortScript[] = R"JS((function (message) {
    function visit(target) {
        try { target.postMessage(message, '*'); } catch (error) {}
        for (var i = 0; i < target.length; ++i)
            visit(target[i]);
    }
    visit(window);
})('%1'))JS";

QString randomToken()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::number(words[0], 36) + QString::number(words[1], 36);
}

} // namespace

WebAuthnGuard *WebAuthnGuard::instance()
{
    // Lives until the process ends: views detach themselves as they go.
    static auto *guard = new WebAuthnGuard;
    return guard;
}

WebAuthnGuard::WebAuthnGuard()
    : m_token(QStringLiteral("webauthn-guard-") + randomToken())
{
}

void WebAuthnGuard::attachView(QQuickWebEngineView *view)
{
    if (!view || m_pending.contains(view))
        return;
    m_pending.insert(view, {});
    installScript(view);
    connect(view, &QObject::destroyed, this, [this, view] { m_pending.remove(view); });
    connect(view, &QQuickWebEngineView::javaScriptConsoleMessage, this,
            [this, view](QQuickWebEngineView::JavaScriptConsoleMessageLevel,
                         const QString &message) { readConsoleMessage(view, message); });
    // A new document or a dead renderer takes the calls of the old one with it.
    connect(view, &QQuickWebEngineView::loadingChanged, this,
            [this, view](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    m_pending[view].clear();
            });
    connect(view, &QQuickWebEngineView::renderProcessTerminated, this,
            [this, view] { m_pending[view].clear(); });
}

int WebAuthnGuard::beginWebAuthnShutdown()
{
    WebAuthnGuard *guard = instance();
    const int aborted = guard->pendingOperations();
    guard->m_shuttingDown = true;
    for (auto it = guard->m_pending.cbegin(); it != guard->m_pending.cend(); ++it)
        guard->installScript(it.key());
    guard->abortAll();
    return aborted;
}

int WebAuthnGuard::cancelPendingWebAuthnOperationsForShutdown()
{
    WebAuthnGuard *guard = instance();
    const int pending = guard->pendingOperations();
    if (pending > 0)
        guard->abortAll();
    return pending;
}

int WebAuthnGuard::pendingOperations() const
{
    int count = 0;
    for (const QSet<QString> &operations : m_pending)
        count += operations.size();
    return count;
}

QWebEngineScript WebAuthnGuard::guardScript() const
{
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromUtf8(GuardScript)
                             .arg(m_token, m_shuttingDown ? QStringLiteral("true")
                                                          : QStringLiteral("false")));
    return script;
}

void WebAuthnGuard::installScript(QQuickWebEngineView *view)
{
    QQuickWebEngineScriptCollection *scripts = view->userScripts();
    for (const QWebEngineScript &old : scripts->find(ScriptName))
        scripts->remove(old);
    scripts->insert(guardScript());
}

void WebAuthnGuard::readConsoleMessage(QQuickWebEngineView *view, const QString &message)
{
    const QStringList words = message.split(QLatin1Char(' '));
    if (words.size() != 4 || words.at(0) != m_token)
        return;
    const QString key = words.at(2) + QLatin1Char(':') + words.at(3);
    if (words.at(1) == QLatin1String("start"))
        m_pending[view].insert(key);
    else if (words.at(1) == QLatin1String("end"))
        m_pending[view].remove(key);
}

void WebAuthnGuard::abortAll()
{
    const QString script = QString::fromUtf8(AbortScript).arg(m_token + QStringLiteral(" abort"));
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        WebViewAdapter::forView(it.key())->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                                         {});
}
