#include "rules/rules.h"

#include "database/requestresponse.h"
#include "foundation/filesystemutil.h"
#include "jsonlogic/jsonlogic.h"
#include "rules/legacyruleset.h"
#include "rules/xaptevaluatorlock.h"

#include <QDebug>
#include <QMutexLocker>
#include <QUrl>

#include <exception>

namespace {

std::string text(const QString &value)
{
    return value.toStdString();
}

nlohmann::json commonData(const RequestResponse *request)
{
    return {{"ssl/https", request->requestUrl().scheme() == QLatin1String("https")},
            {"cookie", text(request->getRequestHeader(QStringLiteral("cookie")))},
            {"referer", text(request->getRequestHeader(QStringLiteral("referer")))}};
}

nlohmann::json requestData(const RequestResponse *request)
{
    const QUrl url = request->requestUrl();
    nlohmann::json data = commonData(request);
    data["remote"] = {{"hostname", text(url.host(QUrl::FullyDecoded))}};
    data["request"] = {{"url", text(url.toString())},
                       {"method", text(request->requestMethod())},
                       {"body", text(QString::fromUtf8(request->requestBody()))},
                       {"headers", text(request->requestRawHeaders())}};
    return data;
}

nlohmann::json responseData(const RequestResponse *request)
{
    nlohmann::json data = commonData(request);
    data["remote"] = {{"ip", text(request->remoteAddress().toString())}};
    data["response"] = {{"url", text(request->requestUrl().toString())},
                        {"mimetype", text(request->responseMimeType())},
                        {"body", text(QString::fromUtf8(request->responseBody()))},
                        {"headers", text(request->responseRawHeaders())},
                        {"status_code", text(request->statusCode())}};
    return data;
}

} // namespace

Rules::Rules(RRLive *liveTree, QObject *parent)
    : QObject(parent)
    , m_liveTree(liveTree)
    , m_logic(json_logic::JsonLogic::GetInstance())
{
    if (!liveTree)
        qWarning() << "Rules made without a live tree: blocks are only marked on the record";
    load();
}

Rules::~Rules() = default;

bool Rules::enabled() const
{
    return m_enabled.load();
}

void Rules::setEnabled(const bool &enabled)
{
    if (m_enabled.exchange(enabled) != enabled)
        emit enabledChanged();
}

bool Rules::blockRequest(RequestResponse *request, bool hasBody)
{
    return check(Side::Request, request, hasBody);
}

bool Rules::blockResponse(RequestResponse *request, bool hasBody)
{
    return check(Side::Response, request, hasBody);
}

void Rules::load()
{
    // Read before the lock: a check never waits for the disk.
    std::shared_ptr<const LegacyRuleSet> requestRules = LegacyRuleSet::read(
        FileSystemUtil::getUserFileName(QStringLiteral("request.config.json")), "request.body");
    std::shared_ptr<const LegacyRuleSet> responseRules = LegacyRuleSet::read(
        FileSystemUtil::getUserFileName(QStringLiteral("response.config.json")), "response.body");
    const QMutexLocker locker(&m_rulesLock);
    m_requestRules.swap(requestRules);
    m_responseRules.swap(responseRules);
}

QString Rules::nameOf(Side side)
{
    return side == Side::Request ? QStringLiteral("request") : QStringLiteral("response");
}

std::shared_ptr<const LegacyRuleSet> Rules::rulesOf(Side side) const
{
    const QMutexLocker locker(&m_rulesLock);
    return side == Side::Request ? m_requestRules : m_responseRules;
}

bool Rules::needToProcess(const LegacyRuleSet &rules, bool hasBody) const
{
    return m_enabled.load() && hasBody == rules.needsBody();
}

bool Rules::check(Side side, RequestResponse *request, bool hasBody)
{
    const std::shared_ptr<const LegacyRuleSet> rules = rulesOf(side);
    if (!request || !needToProcess(*rules, hasBody) || rules->conditions().empty())
        return false;
    if (!anyConditionHolds(side, *rules, request))
        return false;
    reportBlock(request, side);
    return true;
}

// Nothing the evaluator or the JSON library throws leaves here: a condition
// that fails ends the check without a block.
bool Rules::anyConditionHolds(Side side, const LegacyRuleSet &rules,
                              const RequestResponse *request) const
{
    try {
        const nlohmann::json data = side == Side::Request ? requestData(request)
                                                          : responseData(request);
        for (const nlohmann::json &condition : rules.conditions()) {
            nlohmann::json result;
            {
                const QMutexLocker locker(&evaluatorLock());
                result = m_logic->apply(condition, data);
            }
            if (result.get<bool>())
                return true;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Legacy %1 rule check failed: %2")
                                    .arg(nameOf(side), QString::fromUtf8(error.what()));
    }
    return false;
}

void Rules::reportBlock(RequestResponse *request, Side side)
{
    request->setBlockedReason(nameOf(side));
    if (m_liveTree)
        m_liveTree->blockRequest(request);
    else
        request->setBlocked(true);
}
