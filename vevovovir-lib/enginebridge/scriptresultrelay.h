#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariant>

// The receiving end of a QML function that a web view calls with a script's
// result: QML reaches only public invokables, which the adapter keeps out of
// its own interface.
class ScriptResultRelay : public QObject
{
    Q_OBJECT

public:
    explicit ScriptResultRelay(QObject *parent);

    // A QML function (in the engine) that hands its argument to delivered()
    // together with the request id.
    QJSValue callbackFor(QJSEngine *engine, quint64 requestId);

    Q_INVOKABLE void deliver(double requestId, const QJSValue &result);

signals:
    void delivered(quint64 requestId, const QVariant &result);

private:
    QJSValue m_factory;
};
