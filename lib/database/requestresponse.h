#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

class QStandardItem;

// One HTTP exchange seen by the instrumented browser, published to QML.
// Members are not locked: the record is changed and read only on the thread it
// lives in (readers elsewhere re-dispatch to it). `parent`/`setParent` name the
// parent exchange and hide the QObject operations of the same names; the QObject
// parent is a separate thing (use QObject::setParent for it).
class NORVALIB_EXPORT RequestResponse : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong requestTimeStamp READ requestTimeStamp WRITE setRequestTimeStamp
                   NOTIFY requestTimeStampChanged)
    Q_PROPERTY(QString captureId READ captureId WRITE setCaptureId NOTIFY captureIdChanged)
    Q_PROPERTY(qlonglong redirectIndex READ redirectIndex WRITE setRedirectIndex
                   NOTIFY redirectIndexChanged)
    Q_PROPERTY(QString requestTimeStampGUI READ requestTimeStampGUI
                   WRITE setRequestTimeStampGUI NOTIFY requestTimeStampChanged)
    Q_PROPERTY(QUrl requestUrl READ requestUrl WRITE setRequestUrl NOTIFY requestUrlChanged)
    Q_PROPERTY(QString requestMethod READ requestMethod WRITE setRequestMethod
                   NOTIFY requestMethodChanged)
    Q_PROPERTY(QString requestResourceType READ requestResourceType
                   WRITE setRequestResourceType NOTIFY requestResourceTypeChanged)
    Q_PROPERTY(QString responseMimeType READ responseMimeType WRITE setResponseMimeType
                   NOTIFY responseMimeTypeChanged)
    Q_PROPERTY(QString responseRawHeaders READ responseRawHeaders WRITE setResponseRawHeaders
                   NOTIFY responseRawHeadersChanged)
    Q_PROPERTY(QString requestRawHeaders READ requestRawHeaders WRITE setRequestRawHeaders
                   NOTIFY requestRawHeadersChanged)
    Q_PROPERTY(QByteArray responseBody READ responseBody WRITE setResponseBody
                   NOTIFY responseBodyChanged)
    Q_PROPERTY(QByteArray requestBody READ requestBody WRITE setRequestBody
                   NOTIFY requestBodyChanged)
    Q_PROPERTY(QString blockedReason READ blockedReason WRITE setBlockedReason
                   NOTIFY blockedReasonChanged)
    Q_PROPERTY(QString statusCode READ statusCode WRITE setStatusCode NOTIFY statusCodeChanged)
    Q_PROPERTY(QUrl remoteAddress READ remoteAddress WRITE setRemoteAddress
                   NOTIFY remoteAddressChanged)
    Q_PROPERTY(RequestResponse *parent READ parent WRITE setParent NOTIFY parentChanged)
    Q_PROPERTY(uint32_t id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(uint32_t renderId READ renderId WRITE setRenderId NOTIFY renderIdChanged)
    Q_PROPERTY(bool blocked READ blocked WRITE setBlocked NOTIFY blockedChanged)
    Q_PROPERTY(qlonglong responseBodySize READ responseBodySize WRITE setResponseBodySize
                   NOTIFY responseBodySizeChanged)
    Q_PROPERTY(qlonglong requestBodySize READ requestBodySize WRITE setRequestBodySize
                   NOTIFY requestBodySizeChanged)
    Q_PROPERTY(QString image READ image WRITE setImage NOTIFY imageChanged)

public:
    // An empty uid is replaced by a new braced UUID; the time stamp is "now" (UTC).
    RequestResponse(const uint32_t &id, const QString &requestRawHeaders,
                    const int resourceTypeId, const int navigationTypeId,
                    const QString &requestMethod, const QUrl &requestUrl,
                    const QUrl &firstPartyUrl, const QUrl &initiator,
                    const qint64 requestTime, const qint64 responseTime,
                    const QString &target = QString(), const QString &uid = QString(),
                    QObject *parent = nullptr);

    qint64 requestTimeStamp() const;
    QString captureId() const;
    qint64 redirectIndex() const;
    QString requestTimeStampGUI() const;
    QUrl requestUrl() const;
    QString requestMethod() const;
    // Name of the browser resource type, "Unknown type" outside the known ids.
    QString requestResourceType() const;
    QString responseMimeType() const;
    QString responseRawHeaders() const;
    QString requestRawHeaders() const;
    QByteArray responseBody() const;
    QByteArray requestBody() const;
    QString blockedReason() const;
    QString statusCode() const;
    QUrl remoteAddress() const;
    // The parent exchange; null once it has been destroyed.
    RequestResponse *parent() const;
    uint32_t id() const;
    uint32_t renderId() const;
    bool blocked() const;
    qint64 responseBodySize() const;
    qint64 requestBodySize() const;
    QString image() const;
    int requestResourceTypeId() const;
    int requestNavigationTypeId() const;

    void setRequestTimeStamp(const qint64 &value);
    void setCaptureId(const QString &value);
    void setRedirectIndex(qint64 value);
    // Derived property: accepts the value and changes nothing.
    void setRequestTimeStampGUI(const QString &value);
    void setRequestUrl(const QUrl &value);
    void setRequestMethod(const QString &value);
    // Derived property: accepts the value and changes nothing.
    void setRequestResourceType(const QString &value);
    void setResponseMimeType(const QString &value);
    // NUL separators become newlines; also derives the header lines, the protocol
    // word and the status code.
    void setResponseRawHeaders(const QString &value);
    void setRequestRawHeaders(const QString &value);
    void setResponseBody(const QByteArray &value);
    void setRequestBody(const QByteArray &value);
    void setBlockedReason(const QString &value);
    void setStatusCode(const QString &value);
    void setRemoteAddress(const QUrl &value);
    void setParent(RequestResponse *value);
    void setId(const uint32_t &value);
    void setRenderId(const uint32_t &value);
    void setBlocked(const bool &value);
    // The three setters below store and emit on every call.
    void setResponseBodySize(const qint64 &value);
    void setRequestBodySize(const qint64 &value);
    void setImage(const QString &value);

    // Value of the first header line starting with `name` (case-sensitive; callers
    // pass lower-case names), the name removed. The request form is trimmed, the
    // response form is not. Empty when no line matches.
    QString getRequestHeader(const QString &name) const;
    QString getResponseHeader(const QString &name) const;

    QStandardItem *treeItem = nullptr;
    QStandardItem *treeParentItem = nullptr;
    QString uid;
    // Row of the exchange in its request/response table; -1 until written.
    qint64 rowId = -1;
    // Lower-cased response header lines; the status line first.
    QStringList responseHeaderLines;
    QString httpVersion;
    QUrl firstPartyUrl;
    QUrl initiator;
    // The engine's own values; with id they pair an exchange with its bodies.
    qint64 requestTime = 0;
    qint64 responseTime = 0;
    QString target;
    QString tabKey;
    QString resourceKey;
    QString workspaceKey;
    QDateTime requestDateTime;
    bool logged = false;
    int resourceTypeId = 0;
    int navigationTypeId = 0;

signals:
    void remoteAddressChanged();
    void statusCodeChanged();
    void blockedReasonChanged();
    void requestBodyChanged();
    void responseBodyChanged();
    void parentChanged();
    void requestRawHeadersChanged();
    void requestTimeStampChanged();
    void captureIdChanged();
    void redirectIndexChanged();
    // Declared for QML; never emitted since the resource type is fixed.
    void requestResourceTypeChanged();
    void responseRawHeadersChanged();
    void requestMethodChanged();
    void requestUrlChanged();
    void responseMimeTypeChanged();
    void responseBodySizeChanged();
    void imageChanged();
    void requestBodySizeChanged();
    void idChanged();
    void renderIdChanged();
    void blockedChanged();

private:
    void applyTimeStamp(const qint64 &value);

    QString m_requestTimeStampGUI;
    bool m_blocked = false;
    uint32_t m_id = 0;
    uint32_t m_renderId = 0;
    qint64 m_requestTimeStamp = 0;
    QString m_captureId;
    qint64 m_redirectIndex = -1;
    QPointer<RequestResponse> m_parent;
    QUrl m_requestUrl;
    QString m_requestMethod;
    QString m_blockedReason;
    QString m_responseMimeType;
    QString m_responseRawHeaders;
    QString m_requestRawHeaders;
    QByteArray m_responseBody;
    QUrl m_remoteAddress;
    QByteArray m_requestBody;
    QString m_statusCode;
    qint64 m_responseBodySize = -1;
    qint64 m_requestBodySize = -1;
    QString m_image;
};
