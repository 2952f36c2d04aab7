/*
 * Copies what Qt tells about a request into a Data value when the object is built and answers the
 * getters from that copy, so they work alike in both phases. Only block and setHttpHeader reach
 * back to Qt's request, through a pointer that the Recorded constructor leaves null.
 */
#include "extendedrequestinfo.h"

#include <QDateTime>

#include <utility>

// The request is kept by address and not owned, so block and setHttpHeader may be called only
// while Qt's object is alive.
ExtendedRequestInfo::ExtendedRequestInfo(QWebEngineUrlRequestInfo &request,
                                         const QString &profileStorageName)
    : m_phase(Phase::Intercept)
    , m_request(&request)
{
    // Ids and raw headers keep their defaults (0 or empty) in this phase, since they are not taken
    // from Qt's request.
    m_data.requestUrl = request.requestUrl();
    m_data.firstPartyUrl = request.firstPartyUrl();
    m_data.initiator = request.initiator();
    m_data.requestMethod = request.requestMethod();
    m_data.resourceType = request.resourceType();
    m_data.navigationType = request.navigationType();
    m_data.profileStorageName = profileStorageName;
    // Read from the wall clock at construction, not from the engine; the interceptor passes it to
    // the correlator as the time of the call.
    m_data.startTimeMs = QDateTime::currentMSecsSinceEpoch();
}

ExtendedRequestInfo::ExtendedRequestInfo(Data data)
    : m_phase(Phase::Recorded)
    , m_data(std::move(data))
{
}

ExtendedRequestInfo::Phase ExtendedRequestInfo::phase() const { return m_phase; }
QUrl ExtendedRequestInfo::requestUrl() const { return m_data.requestUrl; }
QUrl ExtendedRequestInfo::firstPartyUrl() const { return m_data.firstPartyUrl; }
QUrl ExtendedRequestInfo::initiator() const { return m_data.initiator; }
QByteArray ExtendedRequestInfo::requestMethod() const { return m_data.requestMethod; }

QWebEngineUrlRequestInfo::ResourceType ExtendedRequestInfo::resourceType() const
{
    return m_data.resourceType;
}

QWebEngineUrlRequestInfo::NavigationType ExtendedRequestInfo::navigationType() const
{
    return m_data.navigationType;
}

QByteArray ExtendedRequestInfo::headersRaw() const { return m_data.headersRaw; }
QString ExtendedRequestInfo::profileStorageName() const { return m_data.profileStorageName; }
qint64 ExtendedRequestInfo::browserTabId() const { return m_data.browserTabId; }
qint64 ExtendedRequestInfo::rendererId() const { return m_data.rendererId; }
quint64 ExtendedRequestInfo::redirectIndex() const { return m_data.redirectIndex; }
quint64 ExtendedRequestInfo::captureId() const { return m_data.captureId; }
qint64 ExtendedRequestInfo::requestId() const { return m_data.requestId; }
qint64 ExtendedRequestInfo::startTimeMs() const { return m_data.startTimeMs; }
QString ExtendedRequestInfo::devToolsRequestId() const { return m_data.devToolsRequestId; }
QString ExtendedRequestInfo::devToolsSessionId() const { return m_data.devToolsSessionId; }
EngineFidelityMarks ExtendedRequestInfo::fidelity() const { return m_data.fidelity; }
// A reference into this object: copy the data to keep it longer than the object.
const ExtendedRequestInfo::Data &ExtendedRequestInfo::data() const { return m_data; }

void ExtendedRequestInfo::block(bool shouldBlock)
{
    if (m_request)
        m_request->block(shouldBlock);
}

void ExtendedRequestInfo::setHttpHeader(const QByteArray &name, const QByteArray &value)
{
    if (m_request)
        m_request->setHttpHeader(name, value);
}
