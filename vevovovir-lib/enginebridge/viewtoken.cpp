#include "viewtoken.h"

#include "webviewadapter.h"

#include "foundation/scriptliteral.h"

#include <QWebEnginePage>

namespace {

const QString TokenName = QStringLiteral("__devtoolsViewToken");

} // namespace

bool ViewToken::write(QObject *view, const QString &token)
{
    // The token is a UUID; a script literal keeps any text a value anyway.
    const QString script =
        QStringLiteral("globalThis.%1 = %2; true").arg(TokenName, ScriptLiteral::string(token));
    if (auto *page = qobject_cast<QWebEnginePage *>(view)) {
        page->runJavaScript(script, WorldId);
        return true;
    }
    WebViewAdapter *adapter = WebViewAdapter::forView(qobject_cast<QQuickWebEngineView *>(view));
    if (!adapter)
        return false;
    adapter->runJavaScript(script, WorldId, {});
    return true;
}

QString ViewToken::readExpression()
{
    return QStringLiteral("typeof globalThis.%1 === 'string' ? globalThis.%1 : ''")
        .arg(TokenName);
}

QString ViewToken::fromEvaluation(const QJsonObject &result)
{
    return result.value(QStringLiteral("result")).toObject()
        .value(QStringLiteral("value")).toString();
}
