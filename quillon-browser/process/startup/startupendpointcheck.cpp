#include "startupendpointcheck.h"

#include "process/startup/handedstartupdocument.h"

#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>

namespace StartupEndpointCheck {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("StartupEndpointCheck", text);
}

// The time budget of one check, shared by its requests.
class Budget
{
public:
    Budget(int totalMs, bool i2p)
        : m_totalMs(totalMs), m_capMs(i2p ? I2pRequestTimeoutMs : RequestTimeoutMs)
    {
        m_clock.start();
    }

    qint64 leftMs() const { return std::max<qint64>(0, m_totalMs - m_clock.elapsed()); }
    int nextRequestMs() const { return int(std::min<qint64>(m_capMs, leftMs())); }

private:
    QElapsedTimer m_clock;
    int m_totalMs;
    int m_capMs;
};

// The IP service addresses of the document, or an error text.
QList<QUrl> ipServiceUrls(const QJsonObject &document, QString &error)
{
    const QJsonValue member = document.value(QStringLiteral("ip"));
    if (!member.isArray() || member.toArray().isEmpty()) {
        error = tr("The startup configuration has no IP service addresses.");
        return {};
    }
    QList<QUrl> urls;
    for (const QJsonValue &entry : member.toArray()) {
        const QUrl url(entry.toString(), QUrl::StrictMode);
        if (!entry.isString() || !isServiceUrl(url)) {
            error = tr("The startup configuration contains an invalid IP service address.");
            return {};
        }
        urls.append(url);
    }
    return urls;
}

// Asks the services in turn until one answers with location data.
void askIpServices(const QList<QUrl> &urls, const QNetworkProxy &routeProxy,
                   const Budget &budget, Cancellation *cancellation, Result &result)
{
    for (const QUrl &url : urls) {
        if (cancellation && cancellation->isCancelled()) {
            result.error = QStringLiteral("Cancelled");
            return;
        }
        if (budget.leftMs() < 1) {
            result.error = tr("The startup connection check timed out.");
            return;
        }
        const FetchResult fetched =
            fetchBounded(url, routeProxy, budget.nextRequestMs(), cancellation);
        const QJsonObject answer = QJsonDocument::fromJson(fetched.body).object();
        if (fetched.error.isEmpty() && isLocationData(answer)) {
            result.location = answer;
            result.ok = true;
            result.error.clear();
            return;
        }
        result.error = tr("Could not contact IP service %1: %2")
                           .arg(url.host(), fetched.error.isEmpty()
                                                ? tr("The IP service returned invalid location data.")
                                                : fetched.error);
    }
}

} // namespace

Result checkEndpoints(const QUrl &configurationUrl, const QNetworkProxy &routeProxy,
                      int totalTimeoutMs, bool i2p, Cancellation *cancellation)
{
    const Budget budget(totalTimeoutMs, i2p);
    Result result;
    if (totalTimeoutMs <= 0) {
        result.error = tr("The startup connection check timed out.");
        return result;
    }
    if (!isServiceUrl(configurationUrl)) {
        result.error = tr("The startup configuration service address is invalid.");
        return result;
    }
    const QNetworkProxy documentProxy = i2p ? routeProxy : QNetworkProxy(QNetworkProxy::NoProxy);
    const FetchResult fetched =
        fetchBounded(configurationUrl, documentProxy, budget.nextRequestMs(), cancellation);
    if (!fetched.error.isEmpty()) {
        result.error = tr("Could not load startup configuration from %1: %2")
                           .arg(configurationUrl.host(), fetched.error);
        return result;
    }
    QJsonParseError parseError;
    result.configuration = QJsonDocument::fromJson(fetched.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !result.configuration.isObject()) {
        result.error = tr("The startup configuration service returned invalid JSON.");
        return result;
    }
    const QList<QUrl> urls = ipServiceUrls(result.configuration.object(), result.error);
    if (!urls.isEmpty())
        askIpServices(urls, routeProxy, budget, cancellation, result);
    return result;
}

Result checkHandedDocument(const HandedStartupDocument &handed, const QNetworkProxy &routeProxy,
                           int totalTimeoutMs, bool i2p, Cancellation *cancellation)
{
    Result result;
    result.error = handed.error;
    if (!result.error.isEmpty())
        return result;
    result.configuration = handed.document;
    if (!handed.online) {
        // The texts of an exit-node lookup without any service to ask.
        result.location = {{QStringLiteral("ip"), QCoreApplication::translate("Proxy", "Not reachable")},
                           {QStringLiteral("ciso2"), QCoreApplication::translate("Proxy", "Unknown")}};
        result.ok = true;
        return result;
    }
    const Budget budget(totalTimeoutMs, i2p);
    const QList<QUrl> urls = ipServiceUrls(handed.document.object(), result.error);
    if (!urls.isEmpty())
        askIpServices(urls, routeProxy, budget, cancellation, result);
    return result;
}

bool isServiceUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host(QUrl::FullyDecoded).isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool isLocationData(const QJsonObject &answer)
{
    static const QRegularExpression twoLetters(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2}")));
    static const QRegularExpression addressCharacters(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f:.]+")));
    const QString ip = answer.value(QStringLiteral("ip")).toString();
    const QJsonValue country = answer.value(QStringLiteral("ciso2"));
    QHostAddress address;
    return address.setAddress(ip) && address.scopeId().isEmpty()
           && addressCharacters.match(ip).hasMatch() && country.isString()
           && twoLetters.match(country.toString()).hasMatch();
}

QUrl configurationUrl(const QString &domain)
{
    return QUrl(SystemVars::GetInstance()->domainInfoUrlTemplate.arg(domain));
}

std::optional<Result> runWithRetry(const std::function<Result()> &attempt,
                                   const std::function<bool(const QString &error)> &failureHandler)
{
    for (;;) {
        Result result = attempt();
        if (result.succeeded())
            return result;
        if (!failureHandler(result.error))
            return std::nullopt;
    }
}

} // namespace StartupEndpointCheck
