// The moments of a captured exchange at which a host asks XAPTRuleEngine for
// its matches. The field lists split a scope's rules between header time and
// body time: a rule reading a body waits for the body call.
#include "rules/xaptruleengine.h"

#include "database/requestresponse.h"
#include "rules/xaptrulecontextfields.h"

namespace {

using Scope = XAPTRuleScope;
using Direction = XAPTRuleDirection;

const QString HasBody = QStringLiteral("has_body");
const QString RequestBody = QStringLiteral("request_body");
const QString ResponseBody = QStringLiteral("response_body");
const QString ScriptMimeType = QStringLiteral("script_mime_type");
const QStringList ScriptBodyFields{QStringLiteral("script_content"),
                                   QStringLiteral("script_content_hash"),
                                   QStringLiteral("script_size_bytes")};

} // namespace

QList<XAPTRuleMatch> XAPTRuleEngine::evaluatePageLoad(const RequestResponse *record)
{
    return evaluate(Scope::PageLoad, Direction::Both, pageLoadContext(record));
}

QList<XAPTRuleMatch> XAPTRuleEngine::evaluateRequest(const RequestResponse *record, bool withBody)
{
    const QJsonObject context = requestContext(record, withBody);
    const QStringList bodyFields{RequestBody, HasBody};
    QList<XAPTRuleMatch> matches;
    if (withBody) {
        matches += evaluate(Scope::RequestBody, Direction::Outbound, context);
        matches +=
            evaluateScoped(Scope::Request, Direction::Outbound, context, bodyFields, {}, {});
        return matches;
    }
    matches += evaluateScoped(Scope::Request, Direction::Outbound, context, {}, bodyFields, {});
    matches += evaluate(Scope::RequestHeader, Direction::Outbound, context);
    if (XAPTRuleContextFields::isScript(record))
        matches += evaluateScoped(Scope::ScriptDownload, Direction::Outbound,
                                  scriptDownloadContext(record, false), {},
                                  QStringList{ScriptMimeType} + ScriptBodyFields, {});
    return matches;
}

QList<XAPTRuleMatch> XAPTRuleEngine::evaluateResponse(const RequestResponse *record, bool withBody)
{
    const QJsonObject context = responseContext(record, withBody);
    QList<XAPTRuleMatch> matches;
    if (withBody) {
        matches += evaluate(Scope::ResponseBody, Direction::Inbound, context);
        matches += evaluateScoped(Scope::Response, Direction::Inbound, context,
                                  {ResponseBody, HasBody}, {}, {});
        if (XAPTRuleContextFields::isScript(record))
            matches += evaluateScoped(Scope::ScriptDownload, Direction::Outbound,
                                      scriptDownloadContext(record, true), ScriptBodyFields, {},
                                      {});
        return matches;
    }
    // A response that will carry no body settles its "has_body" rules now.
    QStringList bodyFields{ResponseBody};
    if (XAPTRuleContextFields::responseHasBody(record))
        bodyFields.append(HasBody);
    matches += evaluateScoped(Scope::Response, Direction::Inbound, context, {}, bodyFields, {});
    matches += evaluate(Scope::ResponseHeader, Direction::Inbound, context);
    if (XAPTRuleContextFields::isScript(record))
        matches += evaluateScoped(Scope::ScriptDownload, Direction::Outbound,
                                  scriptDownloadContext(record, false), {ScriptMimeType},
                                  ScriptBodyFields, {});
    return matches;
}
