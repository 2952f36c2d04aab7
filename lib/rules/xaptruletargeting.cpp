#include "rules/pathwildcard.h"
#include "rules/xaptruleengine.h"

#include <QUrl>

#include <initializer_list>

namespace {

// The defaults of every rule: decided without building an expression.
bool isCatchAll(const QString &trimmedPattern)
{
    return trimmedPattern.isEmpty() || trimmedPattern == QLatin1String("*");
}

// A string member of the context, or of one of its objects when object is
// given; anything missing or of another type reads as empty.
QString textAt(const QJsonObject &context, const char *object, const char *key)
{
    const QJsonObject source = object ? context.value(QLatin1String(object)).toObject() : context;
    return source.value(QLatin1String(key)).toString();
}

struct Source
{
    const char *object;
    const char *key;
};

QString firstNonEmpty(const QJsonObject &context, std::initializer_list<Source> sources)
{
    for (const Source &source : sources) {
        const QString text = textAt(context, source.object, source.key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString eventHost(const QJsonObject &context)
{
    const QString host = firstNonEmpty(
        context, {{"remote", "hostname"}, {nullptr, "remote_hostname"}, {nullptr, "page_domain"}});
    if (!host.isEmpty())
        return host;
    return QUrl(textAt(context, nullptr, "navigation_to_url"), QUrl::TolerantMode)
        .host(QUrl::FullyDecoded);
}

// What a pattern beginning with "/" is tested against: the decoded path, then
// the readable query after a "?" when there is one.
QString pathAndQuery(const QString &urlText)
{
    const QUrl url(urlText, QUrl::TolerantMode);
    QString text = url.path(QUrl::FullyDecoded);
    if (url.hasQuery())
        text += QLatin1Char('?') + url.query(QUrl::PrettyDecoded);
    return text;
}

} // namespace

bool XAPTRuleEngine::ruleTargetMatches(const XAPTRuleDefinition &rule, const QJsonObject &context)
{
    if (!wildcardMatches(rule.domain, eventHost(context)))
        return false;
    const QString eventUrl = firstNonEmpty(context, {{"request", "url"},
                                                     {nullptr, "request_url"},
                                                     {nullptr, "navigation_to_url"},
                                                     {nullptr, "page_url"}});
    if (urlPatternMatches(rule.url, eventUrl))
        return true;
    // A redirected response may match by its final address.
    const QString responseUrl =
        firstNonEmpty(context, {{"response", "url"}, {nullptr, "response_url"}});
    return !responseUrl.isEmpty() && responseUrl != eventUrl
           && urlPatternMatches(rule.url, responseUrl);
}

bool XAPTRuleEngine::wildcardMatches(const QString &pattern, const QString &value)
{
    const QString trimmed = pattern.trimmed();
    if (isCatchAll(trimmed))
        return true;
    if (value.isEmpty())
        return false;
    // "*.shop.test" stands for the bare host too.
    if (trimmed.startsWith(QLatin1String("*."))
        && value.compare(QStringView(trimmed).mid(2), Qt::CaseInsensitive) == 0)
        return true;
    return PathWildcard(trimmed).matches(value);
}

bool XAPTRuleEngine::urlPatternMatches(const QString &pattern, const QString &url)
{
    const QString trimmed = pattern.trimmed();
    if (isCatchAll(trimmed))
        return true;
    if (url.isEmpty())
        return false;
    if (wildcardMatches(trimmed, url))
        return true;
    return trimmed.startsWith(QLatin1Char('/')) && wildcardMatches(trimmed, pathAndQuery(url));
}
