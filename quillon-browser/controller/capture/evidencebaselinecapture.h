#pragma once

#include "controller/capture/baselinecapturerequest.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <functional>

struct BaselineSide;
class EncodedScreenshot;
class EvidenceBaseline;
class EvidenceBaselineContext;
class EvidenceBaselinePreparation;
class EvidenceController;
class WebUrlRequestInterceptor;

// The evidence baseline of a capture: the image and page facts taken before
// anything of the capture is stored, one preparation at a time, and the
// engine's autoscroll gate built on it, which prepares the baseline of an
// autoscroll before the engine starts the run. GUI thread.
class EvidenceBaselineCapture
{
public:
    // interceptor, when given, reads the social metadata of the pages.
    EvidenceBaselineCapture(EvidenceController &session, EvidenceBaselineContext &context,
                            WebUrlRequestInterceptor *interceptor);
    Q_DISABLE_COPY_MOVE(EvidenceBaselineCapture)

    // Replaces the running preparation; done runs once, with whether the
    // baseline is stored.
    void prepare(const BaselineCaptureRequest &request, std::function<void(bool)> done);
    bool preparing() const;
    // Cancels the running preparation, if there is one.
    void cancelPreparation(const QString &reason);
    // The baseline is still the current capture's and its pages are unchanged.
    bool isStillValid(const QSharedPointer<const EvidenceBaseline> &baseline) const;

    // The engine's pre-capture notice.
    void captureStarting();
    // The QML preparation of an autoscroll: calls back whether it may start.
    void prepareAutoscrollCapture(const QVariant &webLeft, const QVariant &webRight,
                                  const QVariant &control, const QJSValue &callback,
                                  qlonglong diagnosticAttempt);
    // The engine's capture start gate.
    void prepareAutoscrollBaseline(QQuickItem *item, std::function<void(bool)> done);
    // Releases the window from a capture the engine never started; false,
    // and nothing done, while another capture owns the state.
    bool releaseUnstartedCapture();

private:
    bool crawlerConsentHolds(bool forDownload) const;
    EvidenceBaseline baselineRequest(const BaselineCaptureRequest &capture, bool consentGated);
    BaselineSide baselineSide(QQuickWebEngineView *view, const QString &side,
                              const QString &userAgent) const;
    std::function<bool()> consentReadiness(const EvidenceBaseline &request) const;
    // The baseline image is encoded on a worker that touches nothing of the
    // controller; its files and records are written here, on the GUI thread.
    bool persistImage(const EncodedScreenshot &image, const EvidenceBaseline &baseline);
    void complete(const QString &evidenceId, qint64 generation,
                  const QSharedPointer<const EvidenceBaseline> &baseline, const QString &reason,
                  const std::function<void(bool)> &done, bool resetUiOnFailure);
    void logSocialCollection(const EvidenceBaseline &baseline);
    void watchCrawlerCancel(EvidenceBaselinePreparation *preparation);
    void autoscrollBaselineChecked(const QSharedPointer<const EvidenceBaseline> &baseline,
                                   bool ready, const QJSValue &callback);
    void abandonAutoscroll(const QString &evidenceId);
    void scrapeForAutoscroll(const QSharedPointer<const EvidenceBaseline> &baseline,
                             std::function<void(bool)> done);

    EvidenceController &m_session;
    EvidenceBaselineContext &m_context;
    WebUrlRequestInterceptor *m_interceptor = nullptr;
    // The running preparation.
    QPointer<EvidenceBaselinePreparation> m_preparation;
    // An autoscroll's prepared baseline waiting for the engine's pre-capture notice.
    bool m_autoscrollBaselineReady = false;
    // The evidence id an autoscroll preparation drew; cleared by the engine's
    // next pre-capture notice.
    QString m_preparedAutoscrollId;
    // The guard of the calls back into the capture: none reaches one that has gone.
    QObject m_lifetime;
};
