#pragma once

#include "enginebridge/enginefidelity.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

// One request as the extended interceptor sees it, in one of two phases:
// Intercept (Qt time, before the engine has ids or raw headers: block and
// setHttpHeader act on the request) and Recorded (DevTools time, once per
// request and redirect hop, with ids, raw headers and fidelity marks; the
// actions do nothing).
class VEVOVOVIRLIB_EXPORT ExtendedRequestInfo
{
public:
    enum class Phase { Intercept, Recorded };

    struct Data
    {
        QUrl requestUrl;
        QUrl firstPartyUrl;
        QUrl initiator;
        QByteArray requestMethod;
        QWebEngineUrlRequestInfo::ResourceType resourceType =
            QWebEngineUrlRequestInfo::ResourceTypeUnknown;
        QWebEngineUrlRequestInfo::NavigationType navigationType =
            QWebEngineUrlRequestInfo::NavigationTypeOther;
        QByteArray headersRaw; // request line and header lines, CR LF ended
        QString profileStorageName;
        qint64 browserTabId = 0;
        qint64 rendererId = 0;  // renderer process id; 0 when unknown
        quint64 redirectIndex = 0;
        quint64 captureId = 0;  // one per engine request, spanning its redirects
        qint64 requestId = 0;
        qint64 startTimeMs = 0; // wall clock, milliseconds since the epoch
        QString devToolsRequestId;
        QString devToolsSessionId;
        EngineFidelityMarks fidelity;
    };

    // Intercept phase over Qt's request.
    ExtendedRequestInfo(QWebEngineUrlRequestInfo &request, const QString &profileStorageName);
    // Recorded phase.
    explicit ExtendedRequestInfo(Data data);

    Phase phase() const;

    QUrl requestUrl() const;
    QUrl firstPartyUrl() const;
    QUrl initiator() const;
    QByteArray requestMethod() const;
    QWebEngineUrlRequestInfo::ResourceType resourceType() const;
    QWebEngineUrlRequestInfo::NavigationType navigationType() const;
    QByteArray headersRaw() const;
    QString profileStorageName() const;
    qint64 browserTabId() const;
    qint64 rendererId() const;
    quint64 redirectIndex() const;
    quint64 captureId() const;
    qint64 requestId() const;
    qint64 startTimeMs() const;
    QString devToolsRequestId() const;
    QString devToolsSessionId() const;
    EngineFidelityMarks fidelity() const;
    const Data &data() const;

    // Intercept phase only.
    void block(bool shouldBlock);
    void setHttpHeader(const QByteArray &name, const QByteArray &value);

private:
    Phase m_phase;
    QWebEngineUrlRequestInfo *m_request = nullptr;
    Data m_data;
};
