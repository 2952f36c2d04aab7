#pragma once

#include "rulebridgecall.h"
#include "rules/xaptrulescope.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class XAPTRuleEngine;

// The native side of the page's rule bridge, as a host registers it on the page's web
// channel: each payload is evaluated by a real engine as a context of its scope, and the
// decision carries "block", "matched", "redirectUrl" and the two transform lists the page
// scripts apply. Every call is recorded and announced. Thread: the page's (main) thread.
class RuleBridgeObject : public QObject
{
    Q_OBJECT

public:
    explicit RuleBridgeObject(XAPTRuleEngine *engine, QObject *parent = nullptr);

    QList<RuleBridgeCall> calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // The decision the engine's rules give a payload of the scope.
    QVariantMap decide(XAPTRuleScope scope, const QVariantMap &payload) const;
    // From now on the method answers this decision instead of the engine's: for what no
    // rule can ask, such as blocking an XHR (the engine takes no Block action for XHR).
    void answerWith(const QString &method, const QVariantMap &decision);
    // Every method answers from the rules again.
    void answerFromRules() { m_fixedAnswers.clear(); }

    Q_INVOKABLE QVariantMap fetchRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap xhrRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap formSubmitRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap clickRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap fileUploadRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap cookieAccessRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap storageAccessRuleDecision(const QVariantMap &payload);
    Q_INVOKABLE QVariantMap domMutationRuleDecision(const QVariantMap &payload);
    // Recorded with the payload keys "message", "stack", "source", "line", "column",
    // "page_url" and "page_title", evaluated as an Error context.
    Q_INVOKABLE QVariantMap reportInjectedError(const QVariant &message, const QVariant &stack,
                                                const QVariant &source, const QVariant &line,
                                                const QVariant &column, const QVariant &pageUrl,
                                                const QVariant &pageTitle);
    // Recorded with the payload keys "transforms", "direction", "ok", "count" and "error".
    Q_INVOKABLE void bodyTransformResult(const QVariantList &transforms, const QVariant &direction,
                                         const QVariant &ok, const QVariant &count,
                                         const QVariant &error);

signals:
    // A call was recorded; index is its place in calls().
    void called(int index);

private:
    QVariantMap answer(const QString &method, XAPTRuleScope scope, const QVariantMap &payload);
    void record(const QString &method, const QVariantMap &payload, const QVariantMap &answer);

    XAPTRuleEngine *m_engine;
    QHash<QString, QVariantMap> m_fixedAnswers;
    QList<RuleBridgeCall> m_calls;
};
