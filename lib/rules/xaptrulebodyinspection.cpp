// Request bodies inspected while they upload: each pending request keeps a
// predicate plan and the body's first bytes, never the whole body, and its
// body rules are evaluated when the upload ends.
#include "rules/xaptruleengine.h"

#include "rules/xaptrequestbodyinspection.h"

#include <QByteArrayView>
#include <QMutexLocker>

#include <algorithm>

namespace {

using Scope = XAPTRuleScope;
using Direction = XAPTRuleDirection;

// What an inspection keeps of the body, and what the record is left with.
const qint64 KeptBodyBytes = 65536;

const QString HasBody = QStringLiteral("has_body");
const QString RequestBody = QStringLiteral("request_body");

bool feedsRequestBodyPlan(const XAPTRuleDefinition &rule)
{
    return rule.scope == Scope::Request || rule.scope == Scope::RequestBody;
}

} // namespace

bool XAPTRuleEngine::beginRequestBodyInspection(unsigned int requestId, RequestResponse *record)
{
    if (!record)
        return false;
    auto inspection = QSharedPointer<XAPTRequestBodyInspection>::create();
    inspection->request = record;
    const XAPTRuleSnapshot rules = snapshot();
    for (const XAPTRuleDefinition &rule : rules.rules) {
        if (rules.isEnabled(rule) && feedsRequestBodyPlan(rule))
            inspection->plan.build(rule.conditions, RequestBody);
    }
    return insertRequestBodyInspection(requestId, inspection);
}

qint64 XAPTRuleEngine::consumeRequestBodyInspection(unsigned int requestId, const char *data,
                                                    qint64 length)
{
    if (length < 0 || (length > 0 && !data))
        return -1;
    const QSharedPointer<XAPTRequestBodyInspection> inspection = requestBodyInspection(requestId);
    if (!inspection)
        return -1;
    const QByteArrayView chunk(data, length);
    QMutexLocker locker(&inspection->mutex);
    inspection->plan.feed(chunk);
    const qint64 room = KeptBodyBytes - inspection->body.size();
    if (room > 0)
        inspection->body.append(chunk.first(std::min(room, length)));
    return inspection->plan.total();
}

XAPTBodyEvaluationResult XAPTRuleEngine::finishRequestBodyInspection(unsigned int requestId,
                                                                     bool evaluate)
{
    XAPTBodyEvaluationResult result;
    const QSharedPointer<XAPTRequestBodyInspection> inspection =
        takeRequestBodyInspection(requestId);
    if (!inspection) {
        result.evaluated = false;
        return result;
    }
    // Held while evaluating: the evaluation takes the rules' read lock inside it.
    QMutexLocker locker(&inspection->mutex);
    result.body = inspection->body;
    result.bodySize = inspection->plan.total();
    result.evaluated = evaluate;
    RequestResponse *record = inspection->request;
    if (record) {
        record->setRequestBody(result.body);
        record->setRequestBodySize(result.bodySize);
    }
    if (!evaluate)
        return result;
    const QJsonObject context = requestContext(record, false);
    const XAPTConditionsRewriter rewriter = inspection->plan.rewriter(RequestBody);
    if (result.bodySize > 0)
        result.matches +=
            evaluateScoped(Scope::RequestBody, Direction::Outbound, context, {}, {}, rewriter);
    result.matches += evaluateScoped(Scope::Request, Direction::Outbound, context,
                                     {RequestBody, HasBody}, {}, rewriter);
    return result;
}

bool XAPTRuleEngine::hasEnabledRequestBodyInspectionRules() const
{
    const XAPTRuleSnapshot rules = snapshot();
    const QStringList bodyFields{RequestBody, HasBody};
    return std::any_of(rules.rules.cbegin(), rules.rules.cend(),
                       [&](const XAPTRuleDefinition &rule) {
                           if (!rules.isEnabled(rule))
                               return false;
                           return rule.scope == Scope::RequestBody
                                  || (rule.scope == Scope::Request
                                      && conditionsReferenceAnyField(rule.conditions, bodyFields));
                       });
}

QSharedPointer<XAPTRequestBodyInspection> XAPTRuleEngine::requestBodyInspection(quint32 requestId)
{
    QMutexLocker locker(&m_inspectionsMutex);
    return m_requestBodyInspections.value(requestId);
}

QSharedPointer<XAPTRequestBodyInspection> XAPTRuleEngine::takeRequestBodyInspection(
    quint32 requestId)
{
    QMutexLocker locker(&m_inspectionsMutex);
    return m_requestBodyInspections.take(requestId);
}
