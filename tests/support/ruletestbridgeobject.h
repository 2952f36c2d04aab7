#pragma once

#include "rulebridgecall.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The diagnostics object a host may register beside the rule bridge: it keeps each message
// a hook sends, recorded with the payload keys "message" and "payload". Thread: the
// page's (main) thread.
class RuleTestBridgeObject : public QObject
{
    Q_OBJECT

public:
    explicit RuleTestBridgeObject(QObject *parent = nullptr);

    QList<RuleBridgeCall> calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    Q_INVOKABLE bool clickHookDebug(const QVariant &message, const QVariant &payload);
    Q_INVOKABLE bool formSubmitHookDebug(const QVariant &message, const QVariant &payload);
    Q_INVOKABLE bool fileUploadHookDebug(const QVariant &message, const QVariant &payload);
    Q_INVOKABLE bool cookieAccessHookDebug(const QVariant &message, const QVariant &payload);
    Q_INVOKABLE bool storageAccessHookDebug(const QVariant &message, const QVariant &payload);
    Q_INVOKABLE bool errorHookDebug(const QVariant &message, const QVariant &payload);

signals:
    // A message was recorded; index is its place in calls().
    void called(int index);

private:
    bool record(const QString &method, const QVariant &message, const QVariant &payload);

    QList<RuleBridgeCall> m_calls;
};
