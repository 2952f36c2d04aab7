#include "viewtoken.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QWebEnginePage>

namespace {

const QString TokenName = QStringLiteral("__devtoolsViewToken");

} // namespace

bool ViewToken::write(QObject *view, const QString &token)
{
    // The token is a UUID; quoting through JSON keeps any text a literal anyway.
    const QString literal = QString::fromUtf8(
        QJsonDocument(QJsonArray{token}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    const QString script = QStringLiteral("globalThis.%1 = %2; true").arg(TokenName, literal);
    if (auto *page = qobject_cast<QWebEnginePage *>(view)) {
        page->runJavaScript(script, WorldId);
        return true;
    }
    // QQuickWebEngineView has no public header in this Qt: its invokable method.
    return view && QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script),
                                             Q_ARG(quint32, WorldId));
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
