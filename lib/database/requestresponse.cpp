#include "requestresponse.h"

#include "foundation/timestamp.h"

#include <QUuid>

#include <array>

namespace {

// Names of the browser engine's request-info resource types, indexed by id.
const std::array<const char *, 16> ResourceTypeNames = {
    "ResourceTypeMainFrame",    "ResourceTypeSubFrame",      "ResourceTypeStylesheet",
    "ResourceTypeScript",       "ResourceTypeImage",         "ResourceTypeFontResource",
    "ResourceTypeSubResource",  "ResourceTypeObject",        "ResourceTypeMedia",
    "ResourceTypeWorker",       "ResourceTypeSharedWorker",  "ResourceTypePrefetch",
    "ResourceTypeFavicon",      "ResourceTypeXhr",           "ResourceTypePing",
    "ResourceTypeServiceWorker"};

// First line starting with the name (case-sensitive), every occurrence of the name
// removed from it; empty when none matches.
QString headerValue(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        // Only the leading name goes: the value may repeat it ("referer: https://referer.x/").
        if (line.startsWith(name))
            return line.mid(name.size());
    }
    return QString();
}

// True when the value differed and was stored.
template <typename T>
bool assignIfChanged(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

RequestResponse::RequestResponse(const uint32_t &id, const QString &requestRawHeaders,
                                 const int resourceTypeId, const int navigationTypeId,
                                 const QString &requestMethod, const QUrl &requestUrl,
                                 const QUrl &firstPartyUrl, const QUrl &initiator,
                                 const qint64 requestTime, const qint64 responseTime,
                                 const QString &target, const QString &uid, QObject *parent)
    : QObject(parent),
      uid(uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces) : uid),
      firstPartyUrl(firstPartyUrl),
      initiator(initiator),
      requestTime(requestTime),
      responseTime(responseTime),
      target(target),
      resourceTypeId(resourceTypeId),
      navigationTypeId(navigationTypeId),
      m_id(id),
      m_requestUrl(requestUrl),
      m_requestMethod(requestMethod),
      m_requestRawHeaders(requestRawHeaders)
{
    applyTimeStamp(QDateTime::currentMSecsSinceEpoch());
}

void RequestResponse::applyTimeStamp(const qint64 &value)
{
    m_requestTimeStamp = value;
    requestDateTime = QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
    m_requestTimeStampGUI = TimeStamp::ForGUIUTC(requestDateTime, false);
}

qint64 RequestResponse::requestTimeStamp() const { return m_requestTimeStamp; }
QString RequestResponse::captureId() const { return m_captureId; }
qint64 RequestResponse::redirectIndex() const { return m_redirectIndex; }
QString RequestResponse::requestTimeStampGUI() const { return m_requestTimeStampGUI; }
QString RequestResponse::requestMethod() const { return m_requestMethod; }
QString RequestResponse::responseMimeType() const { return m_responseMimeType; }
QString RequestResponse::responseRawHeaders() const { return m_responseRawHeaders; }
QString RequestResponse::requestRawHeaders() const { return m_requestRawHeaders; }
QByteArray RequestResponse::responseBody() const { return m_responseBody; }
QByteArray RequestResponse::requestBody() const { return m_requestBody; }
QString RequestResponse::blockedReason() const { return m_blockedReason; }
QString RequestResponse::statusCode() const { return m_statusCode; }
QUrl RequestResponse::remoteAddress() const { return m_remoteAddress; }
RequestResponse *RequestResponse::parent() const { return m_parent.data(); }
uint32_t RequestResponse::id() const { return m_id; }
uint32_t RequestResponse::renderId() const { return m_renderId; }
bool RequestResponse::blocked() const { return m_blocked; }
qint64 RequestResponse::responseBodySize() const { return m_responseBodySize; }
qint64 RequestResponse::requestBodySize() const { return m_requestBodySize; }
QString RequestResponse::image() const { return m_image; }
int RequestResponse::requestResourceTypeId() const { return resourceTypeId; }
int RequestResponse::requestNavigationTypeId() const { return navigationTypeId; }

// A fresh copy, so that callers never share the stored URL's cached state.
QUrl RequestResponse::requestUrl() const
{
    return QUrl(m_requestUrl.toString(QUrl::FullyEncoded), QUrl::TolerantMode);
}

QString RequestResponse::requestResourceType() const
{
    if (resourceTypeId < 0 || resourceTypeId >= int(ResourceTypeNames.size()))
        return QStringLiteral("Unknown type");
    return QString::fromLatin1(ResourceTypeNames.at(resourceTypeId));
}

void RequestResponse::setRequestTimeStamp(const qint64 &value)
{
    if (value == m_requestTimeStamp)
        return;
    applyTimeStamp(value);
    emit requestTimeStampChanged();
}

void RequestResponse::setCaptureId(const QString &value)
{
    if (assignIfChanged(m_captureId, value))
        emit captureIdChanged();
}

void RequestResponse::setRedirectIndex(qint64 value)
{
    if (assignIfChanged(m_redirectIndex, value))
        emit redirectIndexChanged();
}

void RequestResponse::setRequestUrl(const QUrl &value)
{
    if (assignIfChanged(m_requestUrl, value))
        emit requestUrlChanged();
}

void RequestResponse::setRequestMethod(const QString &value)
{
    if (assignIfChanged(m_requestMethod, value))
        emit requestMethodChanged();
}

void RequestResponse::setResponseMimeType(const QString &value)
{
    if (assignIfChanged(m_responseMimeType, value))
        emit responseMimeTypeChanged();
}

void RequestResponse::setRequestRawHeaders(const QString &value)
{
    if (assignIfChanged(m_requestRawHeaders, value))
        emit requestRawHeadersChanged();
}

void RequestResponse::setBlockedReason(const QString &value)
{
    if (assignIfChanged(m_blockedReason, value))
        emit blockedReasonChanged();
}

void RequestResponse::setStatusCode(const QString &value)
{
    if (assignIfChanged(m_statusCode, value))
        emit statusCodeChanged();
}

void RequestResponse::setRemoteAddress(const QUrl &value)
{
    if (assignIfChanged(m_remoteAddress, value))
        emit remoteAddressChanged();
}

void RequestResponse::setId(const uint32_t &value)
{
    if (assignIfChanged(m_id, value))
        emit idChanged();
}

void RequestResponse::setRenderId(const uint32_t &value)
{
    if (assignIfChanged(m_renderId, value))
        emit renderIdChanged();
}

void RequestResponse::setBlocked(const bool &value)
{
    if (assignIfChanged(m_blocked, value))
        emit blockedChanged();
}

// Compared with what parent() reads, so a destroyed parent counts as null.
void RequestResponse::setParent(RequestResponse *value)
{
    if (m_parent.data() == value)
        return;
    m_parent = value;
    emit parentChanged();
}

void RequestResponse::setRequestTimeStampGUI(const QString &) {}

void RequestResponse::setRequestResourceType(const QString &) {}

void RequestResponse::setResponseBody(const QByteArray &value)
{
    if (value == m_responseBody)
        return;
    m_responseBody = value;
    m_responseBodySize = value.size();
    emit responseBodySizeChanged();
    emit responseBodyChanged();
}

void RequestResponse::setRequestBody(const QByteArray &value)
{
    if (value == m_requestBody)
        return;
    m_requestBody = value;
    m_requestBodySize = value.size();
    emit requestBodySizeChanged();
    emit requestBodyChanged();
}

void RequestResponse::setResponseBodySize(const qint64 &value)
{
    m_responseBodySize = value;
    emit responseBodySizeChanged();
}

void RequestResponse::setRequestBodySize(const qint64 &value)
{
    m_requestBodySize = value;
    emit requestBodySizeChanged();
}

void RequestResponse::setImage(const QString &value)
{
    m_image = value;
    emit imageChanged();
}

// The engine separates header lines with NUL characters, status line first.
void RequestResponse::setResponseRawHeaders(const QString &value)
{
    if (value == m_responseRawHeaders)
        return;
    m_responseRawHeaders = value;
    m_responseRawHeaders.replace(QChar(u'\0'), QChar(u'\n'));
    responseHeaderLines = m_responseRawHeaders.toLower().split(QChar(u'\n'));

    const QStringList words = responseHeaderLines.first().split(QChar(u' '));
    httpVersion = words.first();
    setStatusCode(words.size() >= 2 ? words.at(1) : words.first());
    emit responseRawHeadersChanged();
}

QString RequestResponse::getRequestHeader(const QString &name) const
{
    return headerValue(m_requestRawHeaders.toLower().split(QChar(u'\n')), name).trimmed();
}

QString RequestResponse::getResponseHeader(const QString &name) const
{
    return headerValue(responseHeaderLines, name);
}
