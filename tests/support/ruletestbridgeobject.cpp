/*
 * Records the debug messages that hooks send, for a test to read back. The invokable methods
 * differ only in the method name they hand to record(), which appends the call to one shared list
 * and then emits called().
 */
#include "ruletestbridgeobject.h"

RuleTestBridgeObject::RuleTestBridgeObject(QObject *parent)
    : QObject(parent)
{
}

bool RuleTestBridgeObject::clickHookDebug(const QVariant &message, const QVariant &payload)
{
    return record(QStringLiteral("clickHookDebug"), message, payload);
}

bool RuleTestBridgeObject::formSubmitHookDebug(const QVariant &message, const QVariant &payload)
{
    return record(QStringLiteral("formSubmitHookDebug"), message, payload);
}

bool RuleTestBridgeObject::fileUploadHookDebug(const QVariant &message, const QVariant &payload)
{
    return record(QStringLiteral("fileUploadHookDebug"), message, payload);
}

bool RuleTestBridgeObject::cookieAccessHookDebug(const QVariant &message, const QVariant &payload)
{
    return record(QStringLiteral("cookieAccessHookDebug"), message, payload);
}

bool RuleTestBridgeObject::storageAccessHookDebug(const QVariant &message, const QVariant &payload)
{
    return record(QStringLiteral("storageAccessHookDebug"), message, payload);
}

bool RuleTestBridgeObject::errorHookDebug(const QVariant &message, const QVariant &payload)
{
    return record(QStringLiteral("errorHookDebug"), message, payload);
}

bool RuleTestBridgeObject::record(const QString &method, const QVariant &message,
                                  const QVariant &payload)
{
    // Message and payload are stored as they come, without a check, so invalid variants are kept
    // too.
    m_calls.append({method,
                    {{QStringLiteral("message"), message}, {QStringLiteral("payload"), payload}},
                    {}});
    // Emitted after the append, so a slot can already read the entry from calls(). The third call
    // gives index 2; after clearCalls() the count starts again at 0.
    emit called(int(m_calls.size()) - 1);
    return true;
}
