#include "database/requestresponse.h"
#include "rules/xaptrulecontextfields.h"
#include "rules/xaptruleengine.h"

#include <QCryptographicHash>

namespace {

using Fields = XAPTRuleContextFields;

QString requestHeader(const RequestResponse &record, const char *name)
{
    return Fields::firstHeaderValue(record.requestRawHeaders(), QLatin1String(name));
}

QString responseHeader(const RequestResponse &record, const char *name)
{
    return Fields::firstHeaderValue(record.responseRawHeaders(), QLatin1String(name));
}

QJsonObject remoteObject(const QString &hostname, const QString &ip)
{
    return {{QLatin1String("hostname"), hostname}, {QLatin1String("ip"), ip}};
}

// The nested "request" object that the request and response contexts share.
QJsonObject requestObject(const RequestResponse &record, const QString &body)
{
    return {{QLatin1String("id"), qint64(record.id())},
            {QLatin1String("url"), Fields::urlText(record.requestUrl())},
            {QLatin1String("method"), record.requestMethod()},
            {QLatin1String("body"), body},
            {QLatin1String("headers"), record.requestRawHeaders()},
            {QLatin1String("is_main_frame"), record.requestResourceTypeId() == 0}};
}

// The request header keys of the request and response contexts.
void insertRequestHeaderKeys(const RequestResponse &record, QJsonObject &context)
{
    static const char *const kKeys[][2] = {
        {"request_content_type", "content-type"},
        {"request_user_agent", "user-agent"},
        {"request_referer", "referer"},
        {"request_authorization", "authorization"},
        {"request_cookie", "cookie"},
        {"request_cache_control", "cache-control"},
        {"request_x_request_id", "x-request-id"},
    };
    for (const auto &key : kKeys)
        context.insert(QLatin1String(key[0]), requestHeader(record, key[1]));
}

QString responseContentType(const RequestResponse &record)
{
    const QString type = responseHeader(record, "content-type");
    return type.isEmpty() ? record.responseMimeType() : type;
}

// A script's page: its first-party URL, else its parent's request URL.
QUrl scriptPageUrl(const RequestResponse &record)
{
    if (record.firstPartyUrl.isValid() && !record.firstPartyUrl.isEmpty())
        return record.firstPartyUrl;
    const RequestResponse *parent = record.parent();
    return parent ? parent->requestUrl() : QUrl();
}

bool isThirdParty(const QString &pageHost, const QString &scriptHost)
{
    const QString page = pageHost.toLower();
    const QString script = scriptHost.toLower();
    return !page.isEmpty() && !script.isEmpty() && page != script;
}

QString sha256Hex(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A script's nested request object: no body and no main-frame flag.
QJsonObject scriptRequestObject(const RequestResponse &record)
{
    return {{QLatin1String("id"), qint64(record.id())},
            {QLatin1String("url"), Fields::urlText(record.requestUrl())},
            {QLatin1String("method"), record.requestMethod()},
            {QLatin1String("headers"), record.requestRawHeaders()}};
}

QJsonObject scriptResponseObject(const RequestResponse &record, const QString &mimeType,
                                 const QString &preview)
{
    return {{QLatin1String("url"), Fields::urlText(record.requestUrl())},
            {QLatin1String("mimetype"), mimeType},
            {QLatin1String("body"), preview},
            {QLatin1String("headers"), record.responseRawHeaders()},
            {QLatin1String("status_code"), Fields::statusCodeValue(record.statusCode())}};
}

// The response keys the response context adds to the request context's.
void insertResponseKeys(const RequestResponse &record, const QString &body, QJsonObject &context)
{
    const QString url = Fields::urlText(record.requestUrl());
    const QString headers = record.responseRawHeaders();
    const QJsonValue status = Fields::statusCodeValue(record.statusCode());
    const QString setCookie =
        Fields::headerValues(headers, QStringLiteral("set-cookie")).join(QChar(u'\n'));
    context.insert(QLatin1String("response"),
                   QJsonObject{{QLatin1String("url"), url},
                               {QLatin1String("mimetype"), record.responseMimeType()},
                               {QLatin1String("body"), body},
                               {QLatin1String("headers"), headers},
                               {QLatin1String("status_code"), status}});
    context.insert(QLatin1String("response_url"), url);
    context.insert(QLatin1String("response_status_code"), status);
    context.insert(QLatin1String("response_status_text"),
                   Fields::responseStatusText(headers, record.statusCode()));
    context.insert(QLatin1String("response_headers"), headers);
    context.insert(QLatin1String("response_body"), body);
    context.insert(QLatin1String("response_mimetype"), record.responseMimeType());
    context.insert(QLatin1String("response_content_type"), responseContentType(record));
    context.insert(QLatin1String("response_cache_control"),
                   responseHeader(record, "cache-control"));
    context.insert(QLatin1String("response_set_cookie"), setCookie);
    context.insert(QLatin1String("response_x_request_id"), responseHeader(record, "x-request-id"));
    context.insert(QLatin1String("response_location"), responseHeader(record, "location"));
    context.insert(QLatin1String("cookie"), setCookie);
}

} // namespace

QJsonObject XAPTRuleEngine::requestContext(const RequestResponse *record, bool withBodies)
{
    if (!record)
        return {};
    const QString url = Fields::urlText(record->requestUrl());
    const QString host = Fields::urlHost(record->requestUrl());
    const QString ip = Fields::remoteIpText(*record);
    const QString body = withBodies ? Fields::bodyPreviewText(record->requestBody()) : QString();
    QJsonObject context{
        {QLatin1String("page_url"), url},
        {QLatin1String("page_domain"), host},
        {QLatin1String("remote"), remoteObject(host, ip)},
        {QLatin1String("request"), requestObject(*record, body)},
        {QLatin1String("request_url"), url},
        {QLatin1String("request_method"), record->requestMethod()},
        {QLatin1String("request_headers"), record->requestRawHeaders()},
        {QLatin1String("request_body"), body},
        {QLatin1String("remote_hostname"), host},
        {QLatin1String("remote_ip"), ip},
        {QLatin1String("is_main_frame"), record->requestResourceTypeId() == 0},
        {QLatin1String("ssl/https"), record->requestUrl().scheme() == QLatin1String("https")},
        {QLatin1String("has_body"), record->requestBodySize() > 0}};
    insertRequestHeaderKeys(*record, context);
    context.insert(QLatin1String("cookie"), requestHeader(*record, "cookie"));
    context.insert(QLatin1String("referer"), requestHeader(*record, "referer"));
    Fields::insertTabTag(*record, context);
    return context;
}

QJsonObject XAPTRuleEngine::scriptDownloadContext(const RequestResponse *record, bool withBody)
{
    if (!record)
        return {};
    const QString scriptUrl = Fields::urlText(record->requestUrl());
    const QString scriptHost = Fields::urlHost(record->requestUrl());
    const QUrl pageUrl = scriptPageUrl(*record);
    const QString pageHost = Fields::urlHost(pageUrl);
    const QString ip = Fields::remoteIpText(*record);
    const QString mimeType = responseContentType(*record);
    const QByteArray script = withBody ? record->responseBody() : QByteArray();
    const QString preview = Fields::bodyPreviewText(script);
    QJsonObject context{
        {QLatin1String("page_url"), Fields::urlText(pageUrl)},
        {QLatin1String("page_domain"), pageHost},
        {QLatin1String("remote"), remoteObject(scriptHost, ip)},
        {QLatin1String("request"), scriptRequestObject(*record)},
        {QLatin1String("response"), scriptResponseObject(*record, mimeType, preview)},
        {QLatin1String("request_url"), scriptUrl},
        {QLatin1String("request_method"), record->requestMethod()},
        {QLatin1String("request_headers"), record->requestRawHeaders()},
        {QLatin1String("response_url"), scriptUrl},
        {QLatin1String("response_headers"), record->responseRawHeaders()},
        {QLatin1String("response_mimetype"), mimeType},
        {QLatin1String("remote_hostname"), scriptHost},
        {QLatin1String("remote_ip"), ip},
        {QLatin1String("script_url"), scriptUrl},
        {QLatin1String("script_hostname"), scriptHost},
        {QLatin1String("script_mime_type"), mimeType},
        {QLatin1String("script_content"), preview},
        {QLatin1String("script_content_hash"), sha256Hex(script)},
        {QLatin1String("script_size_bytes"), qint64(script.size())},
        {QLatin1String("is_inline"), false},
        {QLatin1String("is_third_party"), isThirdParty(pageHost, scriptHost)},
        {QLatin1String("initiator_url"), Fields::urlText(record->initiator)},
        {QLatin1String("has_body"), !script.isEmpty()}};
    Fields::insertTabTag(*record, context);
    return context;
}

QJsonObject XAPTRuleEngine::responseContext(const RequestResponse *record, bool withBodies)
{
    if (!record)
        return {};
    QJsonObject context = requestContext(record, withBodies);
    const QString body = withBodies ? Fields::bodyPreviewText(record->responseBody()) : QString();
    insertResponseKeys(*record, body, context);
    context.insert(QLatin1String("has_body"),
                   withBodies ? record->responseBodySize() > 0 : Fields::responseHasBody(record));
    return context;
}

QJsonObject XAPTRuleEngine::pageLoadContext(const RequestResponse *record)
{
    if (!record)
        return {};
    QJsonObject context = responseContext(record, false);
    const QString url = Fields::urlText(record->requestUrl());
    const QString referrer = requestHeader(*record, "referer");
    const QString title = Fields::htmlTitle(record->responseBody());
    context.insert(QLatin1String("page_title"), title);
    context.insert(QLatin1String("page_url"), url);
    context.insert(QLatin1String("page_referrer"), referrer);
    context.insert(QLatin1String("page_domain"), Fields::urlHost(record->requestUrl()));
    const QJsonValue status = context.value(QLatin1String("response_status_code"));
    const QJsonValue contentType = context.value(QLatin1String("response_content_type"));
    context.insert(QLatin1String("page_status_code"), status);
    context.insert(QLatin1String("page_content_type"), contentType);
    context.insert(QLatin1String("page_load"),
                   QJsonObject{{QLatin1String("url"), url},
                               {QLatin1String("title"), title},
                               {QLatin1String("referrer"), referrer},
                               {QLatin1String("status_code"), status},
                               {QLatin1String("content_type"), contentType}});
    return context;
}
