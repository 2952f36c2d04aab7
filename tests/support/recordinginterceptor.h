#pragma once

#include "enginebridge/extendedurlrequestinterceptor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

// An extended interceptor that keeps everything the bridge reports: Qt-time
// calls, recorded requests, responses and every body whole, for tests and the
// benchmark to compare with what their server sent.
class RecordingInterceptor : public ExtendedUrlRequestInterceptor
{
    Q_OBJECT

public:
    struct Body
    {
        quint64 captureId = 0;
        qint64 requestId = 0;
        QUrl url;
        BodyCaptureInfo startInfo;
        // At the end: marks found while the body streamed are added only here.
        BodyCaptureInfo endInfo;
        QByteArray bytes;
        qint64 chunks = 0;
        bool chunksInOrder = true;
        bool started = false;
        bool ended = false;
        BodyCaptureEndReason reason = BodyCaptureEndReason::Complete;
        qint64 netError = 0;
        quint64 totalBytes = 0;
        bool finished = false;
        QString errorText;
    };

    explicit RecordingInterceptor(QObject *parent = nullptr);

    // Bodies are kept whole unless this is off (the benchmark counts only).
    void setKeepBytes(bool keep);

    QList<ExtendedRequestInfo::Data> intercepted;
    QList<ExtendedRequestInfo::Data> recorded;
    QList<TrackedResponse> responses;
    QList<std::shared_ptr<Body>> bodies;

    void interceptRequest(ExtendedRequestInfo &info) override;
    void requestRecorded(const ExtendedRequestInfo &info) override;
    std::shared_ptr<BodyCaptureSink> createBodyCaptureSink(quint64 captureId, qint64 requestId,
                                                           const QUrl &url) override;
    void responseRecorded(const TrackedResponse &response) override;

    // The recorded hops, responses and ended bodies of a URL.
    QList<ExtendedRequestInfo::Data> recordedFor(const QUrl &url) const;
    QList<TrackedResponse> responsesFor(const QUrl &url) const;
    QList<std::shared_ptr<Body>> bodiesFor(const QUrl &url, bool response) const;
    int endedBodies() const;
    // Forgets everything recorded so far (bodies still open end unseen).
    void clearRecords();

signals:
    // A body (request or response) ended; its record is complete.
    void bodyEnded(const QUrl &url);
    // A request hop or a response was recorded.
    void exchangeRecorded();

private:
    bool m_keepBytes = true;
    // Gone before the base class's destructor ends the captures still open,
    // so that their sinks no longer reach this object.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
