// Capture readiness requested by QML (capturereadiness.cpp runs it) and what
// the readiness asks of the controller.
#include "controller/quillon.h"
#include "controller/capture/capturereadiness.h"
#include "controller/end/sessionend.h"

#include "capture/crawler.h"

// Hands QML's readiness requests on to m_readiness, and sends the progress and failure notices
// back to the root object or out as a signal. The shorter form of preparePageCapture is the longer
// one with attempt 0. Only stopCrawl acts by itself, on the crawler's flags.
void Quillon::preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback)
{
    preparePageCapture(std::move(webLeft), std::move(webRight), std::move(callback), 0);
}

void Quillon::preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback,
                                 qlonglong diagnosticAttempt)
{
    m_readiness->prepare(webLeft, webRight, callback, diagnosticAttempt);
}

void Quillon::justScroll(QVariant web, bool expand)
{
    m_readiness->justScroll(web, expand);
}

void Quillon::stopCrawl()
{
    if (!m_captureParts.crawler() || !m_captureParts.crawler()->isCrawling())
        return;
    // Set before the other two flags are cleared, so that code seeing the crawl no longer waiting
    // or crawling already finds it cancelled.
    m_captureParts.crawler()->setIsCanceled(true);
    m_captureParts.crawler()->setIsWaiting(false);
    m_captureParts.crawler()->setIsCrawling(false);
}

void Quillon::openPageShotProgress()
{
    invokeOnRoot("openPageShotProgress", {});
}

void Quillon::reportCapturePreparationFailure(const QString &message)
{
    emit pageCapturePreparationFailed(message);
}
