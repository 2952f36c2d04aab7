#include "harentryfields.h"

#include "harbodyreferences.h"
#include "harcookies.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>

namespace {

QString captureStateOf(const std::optional<HarRecorder::BodyReference> &body)
{
    return body ? HarBodyReferences::stateName(body->captureState)
                : QStringLiteral("not-observed");
}

QJsonArray queryString(const QUrl &url)
{
    QJsonArray items;
    const auto pairs = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : pairs)
        items.append(QJsonObject{{QStringLiteral("name"), item.first},
                                 {QStringLiteral("value"), item.second}});
    return items;
}

} // namespace

HarEntryFields::HarEntryFields(const HarRecorder::Private::Entry &entry)
    : m_entry(entry),
      m_request(HarHeaderBlock::parse(entry.request.rawHeaders, HarHeaderBlock::Request)),
      m_response(HarHeaderBlock::parse(entry.response.rawHeaders, HarHeaderBlock::Response))
{
}

QString HarEntryFields::serverAddress(const QString &remoteAddress)
{
    const QString text = remoteAddress.trimmed();
    if (text.isEmpty())
        return {};
    const qsizetype close = text.indexOf(QChar(']'));
    if (text.startsWith(QChar('[')) && close >= 2)
        return text.mid(1, close - 1);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.host().isEmpty())
        return url.host(QUrl::FullyDecoded);
    if (text.count(QChar(':')) == 1 && !text.startsWith(QChar(':')))
        return text.left(text.indexOf(QChar(':')));
    return text;
}

qint64 HarEntryFields::bodySize(const std::optional<HarRecorder::BodyReference> &body)
{
    if (!HarBodyReferences::isComplete(body))
        return -1;
    return body->totalSize >= 0 ? body->totalSize : body->capturedSize;
}

double HarEntryFields::latencyMs() const
{
    const auto &response = m_entry.response;
    if (!m_entry.responseReceived || response.requestTime < 1
        || response.responseTime < response.requestTime)
        return 0;
    return double(response.responseTime - response.requestTime) / 1000.0;
}

QJsonObject HarEntryFields::timings() const
{
    return {{QStringLiteral("blocked"), -1},
            {QStringLiteral("comment"),
             QStringLiteral("Only request-to-response-header latency is available; DNS, "
                            "connection, SSL and body receive timings were not captured.")},
            {QStringLiteral("connect"), -1},
            {QStringLiteral("dns"), -1},
            {QStringLiteral("receive"), 0},
            {QStringLiteral("send"), 0},
            {QStringLiteral("ssl"), -1},
            {QStringLiteral("wait"), latencyMs()}};
}

QJsonObject HarEntryFields::sablonetMembers() const
{
    QJsonObject members{
        {QStringLiteral("correlationAmbiguous"), m_entry.correlationAmbiguous},
        {QStringLiteral("incomplete"), m_entry.incomplete},
        {QStringLiteral("requestBodyCaptureState"), captureStateOf(m_entry.requestBody)},
        {QStringLiteral("responseBodyCaptureState"), captureStateOf(m_entry.responseBody)}};
    // content.text then holds what the engine decoded, not what the server sent.
    if (m_entry.responseBody && m_entry.responseBody->decoded)
        members.insert(QStringLiteral("responseBodyDecoded"), true);
    return members;
}

QJsonObject HarEntryFields::entryMembers() const
{
    const qint64 started = m_entry.request.startedMs >= 1 ? m_entry.request.startedMs
                                                          : QDateTime::currentMSecsSinceEpoch();
    QJsonObject members{
        {QStringLiteral("_sablonet"), sablonetMembers()},
        {QStringLiteral("cache"), QJsonObject()},
        {QStringLiteral("startedDateTime"),
         QDateTime::fromMSecsSinceEpoch(started, Qt::UTC).toString(Qt::ISODateWithMs)},
        {QStringLiteral("time"), latencyMs()},
        {QStringLiteral("timings"), timings()}};
    const QString address = serverAddress(m_entry.response.remoteAddress);
    if (!address.isEmpty())
        members.insert(QStringLiteral("serverIPAddress"), address);
    return members;
}

QJsonObject HarEntryFields::requestMembers() const
{
    const QString version = m_request.httpVersion().isEmpty() ? m_response.httpVersion()
                                                              : m_request.httpVersion();
    const QString method = m_entry.request.method;
    return {{QStringLiteral("bodySize"), bodySize(m_entry.requestBody)},
            {QStringLiteral("cookies"), HarCookies::requestCookies(m_request)},
            {QStringLiteral("headers"), m_request.toJson()},
            {QStringLiteral("headersSize"), -1},
            {QStringLiteral("httpVersion"), version},
            {QStringLiteral("method"), method.isEmpty() ? QStringLiteral("GET") : method},
            {QStringLiteral("queryString"), queryString(m_entry.request.url)},
            {QStringLiteral("url"), QString::fromLatin1(m_entry.request.url.toEncoded())}};
}

QJsonObject HarEntryFields::responseMembers() const
{
    const bool seen = m_entry.responseReceived;
    const auto &body = m_entry.responseBody;
    return {{QStringLiteral("bodySize"), body ? body->receivedSize : -1},
            {QStringLiteral("cookies"), HarCookies::responseCookies(m_response)},
            {QStringLiteral("headers"), m_response.toJson()},
            {QStringLiteral("headersSize"), -1},
            {QStringLiteral("httpVersion"), seen ? m_response.httpVersion() : QString()},
            {QStringLiteral("redirectURL"), m_response.value(QStringLiteral("Location"))},
            {QStringLiteral("status"), seen ? m_response.status() : 0},
            {QStringLiteral("statusText"), seen ? m_response.statusText() : QString()}};
}

QJsonObject HarEntryFields::postDataBase() const
{
    return {{QStringLiteral("mimeType"), m_request.value(QStringLiteral("Content-Type"))}};
}

QJsonObject HarEntryFields::contentBase() const
{
    QString mimeType = m_response.value(QStringLiteral("Content-Type"));
    if (mimeType.isEmpty())
        mimeType = m_entry.response.mimeType.trimmed();
    QJsonObject base{{QStringLiteral("mimeType"), mimeType},
                     {QStringLiteral("size"), bodySize(m_entry.responseBody)}};
    if (!m_entry.responseBody)
        base.insert(QStringLiteral("_captureState"), QStringLiteral("not-observed"));
    return base;
}

bool HarEntryFields::postDataWanted() const
{
    const auto &body = m_entry.requestBody;
    if (!body)
        return false;
    static const QStringList bodyMethods{QStringLiteral("POST"), QStringLiteral("PUT"),
                                         QStringLiteral("PATCH")};
    return body->capturedSize > 0 || body->captureState != HarRecorder::Complete
           || body->totalSize > 0 || !body->error.isEmpty()
           || bodyMethods.contains(m_entry.request.method, Qt::CaseInsensitive)
           || !m_request.value(QStringLiteral("Content-Length")).isEmpty()
           || !m_request.value(QStringLiteral("Transfer-Encoding")).isEmpty();
}
