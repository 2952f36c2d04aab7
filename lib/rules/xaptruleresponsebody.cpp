// Response bodies and script contents evaluated from memory or from the file
// the capture wrote, through one predicate plan, one slice at a time.
#include "rules/xaptruleengine.h"

#include "database/requestresponse.h"
#include "foundation/erroroutput.h"
#include "rules/xaptbodypredicateplan.h"
#include "rules/xaptrulecontextfields.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>

namespace {

using Scope = XAPTRuleScope;
using Direction = XAPTRuleDirection;

// The most of a body the plan is handed at once, and of a file held at once.
const qint64 SliceBytes = 262144;

const QString HasBody = QStringLiteral("has_body");
const QString ResponseBody = QStringLiteral("response_body");
const QString ScriptContent = QStringLiteral("script_content");
const QStringList ScriptBodyFields{ScriptContent, QStringLiteral("script_content_hash"),
                                   QStringLiteral("script_size_bytes")};

bool hasTranslateOnReceive(const XAPTRuleDefinition &rule)
{
    return std::any_of(rule.actions.cbegin(), rule.actions.cend(),
                       [](const XAPTRuleAction &action) {
                           return action.type == XAPTRuleActionType::TranslateOnReceive;
                       });
}

} // namespace

QList<XAPTRuleMatch> XAPTRuleEngine::evaluateResponseBodyStream(RequestResponse *record,
                                                                const char *data, qint64 length)
{
    if (!record || length < 0 || (length > 0 && !data))
        return {};
    XAPTBodyPredicatePlan plan = responseBodyPlan();
    for (qint64 offset = 0; offset < length; offset += SliceBytes)
        plan.feed(QByteArrayView(data + offset, std::min(SliceBytes, length - offset)));
    return evaluateResponseBodyPredicates(record, plan.rewriter(ResponseBody),
                                          plan.rewriter(ScriptContent));
}

QList<XAPTRuleMatch> XAPTRuleEngine::evaluateResponseBodyFile(RequestResponse *record,
                                                              const QString &path, QString *error)
{
    setError(error, QString());
    if (!record || path.trimmed().isEmpty()) {
        setError(error, QStringLiteral("Response body file is unavailable"));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return {};
    }
    XAPTBodyPredicatePlan plan = responseBodyPlan();
    QByteArray chunk(SliceBytes, Qt::Uninitialized);
    qint64 size = 0;
    for (qint64 read = file.read(chunk.data(), SliceBytes); read > 0;
         read = file.read(chunk.data(), SliceBytes)) {
        plan.feed(QByteArrayView(chunk.constData(), read));
        size += read;
    }
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return {};
    }
    record->setResponseBodySize(size);
    return evaluateResponseBodyPredicates(record, plan.rewriter(ResponseBody),
                                          plan.rewriter(ScriptContent));
}

bool XAPTRuleEngine::hasPotentialResponseBodyTransforms(const RequestResponse *record) const
{
    if (!record)
        return false;
    const QJsonObject context = responseContext(record, false);
    const XAPTRuleSnapshot rules = snapshot();
    return std::any_of(rules.rules.cbegin(), rules.rules.cend(),
                       [&](const XAPTRuleDefinition &rule) {
                           const bool responseScope = rule.scope == Scope::Response
                                                      || rule.scope == Scope::ResponseBody;
                           const bool inbound = rule.direction == Direction::Inbound
                                                || isBothOnlyScope(rule.scope);
                           return rules.isEnabled(rule) && responseScope && inbound
                                  && ruleTargetMatches(rule, context)
                                  && hasTranslateOnReceive(rule);
                       });
}

XAPTBodyPredicatePlan XAPTRuleEngine::responseBodyPlan() const
{
    XAPTBodyPredicatePlan plan;
    const XAPTRuleSnapshot rules = snapshot();
    for (const XAPTRuleDefinition &rule : rules.rules) {
        if (!rules.isEnabled(rule))
            continue;
        if (rule.scope == Scope::Response || rule.scope == Scope::ResponseBody)
            plan.build(rule.conditions, ResponseBody);
        else if (rule.scope == Scope::ScriptDownload)
            plan.build(rule.conditions, ScriptContent);
    }
    return plan;
}

QList<XAPTRuleMatch> XAPTRuleEngine::evaluateResponseBodyPredicates(
    RequestResponse *record, const XAPTConditionsRewriter &responseBody,
    const XAPTConditionsRewriter &scriptContent)
{
    const QJsonObject context = responseContext(record, false);
    QList<XAPTRuleMatch> matches;
    matches +=
        evaluateScoped(Scope::ResponseBody, Direction::Inbound, context, {}, {}, responseBody);
    matches += evaluateScoped(Scope::Response, Direction::Inbound, context,
                              {ResponseBody, HasBody}, {}, responseBody);
    if (XAPTRuleContextFields::isScript(record))
        matches += evaluateScoped(Scope::ScriptDownload, Direction::Outbound,
                                  scriptDownloadContext(record, true), ScriptBodyFields, {},
                                  scriptContent);
    return matches;
}
