/*
 * Answers a page's rule questions from the rule engine and logs each exchange. Every decision
 * method passes its own name and scope to answer(), which takes a fixed answer if the test gave
 * one and otherwise has decide() evaluate the rules. decide() gathers the actions of all matches
 * in DecisionParts and turns them into the map the page receives. record() then stores the call
 * and emits called() before the page gets its answer.
 */
#include "rulebridgeobject.h"

#include "rules/xaptbodytransformer.h"
#include "rules/xaptruledirection.h"
#include "rules/xaptruleengine.h"

#include <QJsonObject>
#include <QtDebug>

namespace {

// The one direction each hook's scope allows.
XAPTRuleDirection directionOf(XAPTRuleScope scope)
{
    // The four scopes in which the page sends something out are asked as outbound; the others used
    // here, such as clicks, cookie access and errors, as both.
    switch (scope) {
    case XAPTRuleScope::Fetch:
    case XAPTRuleScope::XHR:
    case XAPTRuleScope::FormSubmit:
    case XAPTRuleScope::FileUpload:
        return XAPTRuleDirection::Outbound;
    default:
        return XAPTRuleDirection::Both;
    }
}

// Collects what the matched actions ask the page to do.
struct DecisionParts
{
    // Once set by any action, this stays set; later actions do not lift a block.
    bool block = false;
    QString redirectUrl;
    QList<XAPTBodyTransformSpec> beforeUpload;
    QList<XAPTBodyTransformSpec> onReceive;

    void add(const XAPTRuleMatch &match, const XAPTRuleAction &action)
    {
        switch (action.type) {
        case XAPTRuleActionType::Block:
            block = true;
            return;
        case XAPTRuleActionType::RedirectToUrl:
            // The first redirect that has an address wins, in the order the engine returned the
            // matches. One with an empty url leaves the place to the next.
            if (redirectUrl.isEmpty())
                redirectUrl = action.options.value(QLatin1String("url")).toString();
            return;
        case XAPTRuleActionType::TranslateBeforeUpload:
        case XAPTRuleActionType::TranslateOnReceive:
            addTransform(match, action);
            return;
        // Other actions ask nothing of the page here, but their rule still makes the decision
        // "matched".
        default:
            return;
        }
    }

    void addTransform(const XAPTRuleMatch &match, const XAPTRuleAction &action)
    {
        XAPTBodyTransformSpec spec;
        QString error;
        // A transform that cannot be parsed is left out with a warning, and the rest of the
        // decision still stands.
        if (!XAPTBodyTransformer::parseSpec(match, action, &spec, &error)) {
            qWarning().noquote() << "rule bridge: transform of rule" << match.ruleId
                                 << "not usable:" << error;
            return;
        }
        // Both kinds are parsed alike; the action type alone decides which list the page finds the
        // transform in.
        if (action.type == XAPTRuleActionType::TranslateBeforeUpload)
            beforeUpload.append(spec);
        else
            onReceive.append(spec);
    }
};

} // namespace

// The engine is used by every call that has no fixed answer, so it must still exist when such a
// call arrives.
RuleBridgeObject::RuleBridgeObject(XAPTRuleEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
}

QVariantMap RuleBridgeObject::decide(XAPTRuleScope scope, const QVariantMap &payload) const
{
    const QList<XAPTRuleMatch> matches =
        m_engine->evaluate(scope, directionOf(scope), QJsonObject::fromVariantMap(payload));
    DecisionParts parts;
    for (const XAPTRuleMatch &match : matches) {
        for (const XAPTRuleAction &action : match.actions)
            parts.add(match, action);
    }
    // These two keys are present in every decision made here. A rule that matched without blocking
    // gives block false and matched true.
    QVariantMap decision{{QStringLiteral("block"), parts.block},
                         {QStringLiteral("matched"), !matches.isEmpty()}};
    // The optional keys are put in only when they have content, so a page can test for their
    // presence.
    if (!parts.redirectUrl.isEmpty())
        decision.insert(QStringLiteral("redirectUrl"), parts.redirectUrl);
    if (!parts.beforeUpload.isEmpty())
        decision.insert(QStringLiteral("beforeUploadTransforms"),
                        XAPTBodyTransformer::toVariantList(parts.beforeUpload));
    if (!parts.onReceive.isEmpty())
        decision.insert(QStringLiteral("onReceiveTransforms"),
                        XAPTBodyTransformer::toVariantList(parts.onReceive));
    return decision;
}

void RuleBridgeObject::answerWith(const QString &method, const QVariantMap &decision)
{
    // The name must be spelt as the method's own, such as "xhrRuleDecision", since answer() looks
    // it up as text. A second answer for the same method replaces the first.
    m_fixedAnswers.insert(method, decision);
}

QVariantMap RuleBridgeObject::fetchRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("fetchRuleDecision"), XAPTRuleScope::Fetch, payload);
}

QVariantMap RuleBridgeObject::xhrRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("xhrRuleDecision"), XAPTRuleScope::XHR, payload);
}

QVariantMap RuleBridgeObject::formSubmitRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("formSubmitRuleDecision"), XAPTRuleScope::FormSubmit, payload);
}

QVariantMap RuleBridgeObject::clickRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("clickRuleDecision"), XAPTRuleScope::Click, payload);
}

QVariantMap RuleBridgeObject::fileUploadRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("fileUploadRuleDecision"), XAPTRuleScope::FileUpload, payload);
}

QVariantMap RuleBridgeObject::cookieAccessRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("cookieAccessRuleDecision"), XAPTRuleScope::CookieAccess,
                  payload);
}

QVariantMap RuleBridgeObject::storageAccessRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("storageAccessRuleDecision"), XAPTRuleScope::StorageAccess,
                  payload);
}

QVariantMap RuleBridgeObject::domMutationRuleDecision(const QVariantMap &payload)
{
    return answer(QStringLiteral("domMutationRuleDecision"), XAPTRuleScope::DOMMutation, payload);
}

QVariantMap RuleBridgeObject::reportInjectedError(const QVariant &message, const QVariant &stack,
                                                  const QVariant &source, const QVariant &line,
                                                  const QVariant &column, const QVariant &pageUrl,
                                                  const QVariant &pageTitle)
{
    // The separate arguments become one map under these names, which are the keys that both the
    // rules and the recorded call see.
    const QVariantMap payload{
        {QStringLiteral("message"), message},     {QStringLiteral("stack"), stack},
        {QStringLiteral("source"), source},       {QStringLiteral("line"), line},
        {QStringLiteral("column"), column},       {QStringLiteral("page_url"), pageUrl},
        {QStringLiteral("page_title"), pageTitle}};
    return answer(QStringLiteral("reportInjectedError"), XAPTRuleScope::Error, payload);
}

void RuleBridgeObject::bodyTransformResult(const QVariantList &transforms,
                                           const QVariant &direction, const QVariant &ok,
                                           const QVariant &count, const QVariant &error)
{
    // This only reports how a transform went, so no rules are evaluated, a fixed answer has no
    // effect and the recorded answer is empty.
    record(QStringLiteral("bodyTransformResult"),
           {{QStringLiteral("transforms"), transforms},
            {QStringLiteral("direction"), direction},
            {QStringLiteral("ok"), ok},
            {QStringLiteral("count"), count},
            {QStringLiteral("error"), error}},
           {});
}

QVariantMap RuleBridgeObject::answer(const QString &method, XAPTRuleScope scope,
                                     const QVariantMap &payload)
{
    // Whether an entry exists decides, not what it holds, so a fixed empty map is also used as the
    // answer and keeps the engine out of it.
    const auto fixed = m_fixedAnswers.constFind(method);
    const QVariantMap decision = fixed != m_fixedAnswers.constEnd() ? *fixed
                                                                    : decide(scope, payload);
    // The decision is recorded as it is returned, so the log holds exactly what the page was told.
    record(method, payload, decision);
    return decision;
}

void RuleBridgeObject::record(const QString &method, const QVariantMap &payload,
                              const QVariantMap &answer)
{
    m_calls.append({method, payload, answer});
    // Emitted after the append, so a directly connected slot can already read the call at this
    // index; the first call gives 0.
    emit called(int(m_calls.size()) - 1);
}
