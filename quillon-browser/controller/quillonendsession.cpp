// The end of the session as asked (sessionend.cpp runs it), what the end
// asks of the controller, and the acquisition's time limit.
#include "controller/quillon.h"
#include "controller/review/acquisitionreview.h"
#include "controller/screen/desktopscreenshot.h"
#include "controller/screen/screenrecorder.h"
#include "controller/end/sessionend.h"
#include "controller/downloads/standalonedownload.h"
#include "controller/profiles/webprofiles.h"

#include "acquisitionkinds/mobilecontroller.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QTimer>

#include <limits>

void Quillon::endSession(int reason)
{
    m_sessionEnd->request(reason);
}

void Quillon::endSessionOnSignal(int signalNumber)
{
    m_sessionEnd->requestOnSignal(signalNumber);
}

void Quillon::armMaximumTime(qint64 remainingMs)
{
    // Zero or less starts no timer, so such a value means no limit and not an immediate end.
    if (remainingMs <= 0)
        return;
    const qint64 step = qMin<qint64>(remainingMs, std::numeric_limits<int>::max());
    QTimer::singleShot(int(step), this, [this, rest = remainingMs - step] {
        if (rest > 0)
            armMaximumTime(rest);
        else
            maximumTimeReached();
    });
}

void Quillon::maximumTimeReached()
{
    // A running capture ends the session once it has finished.
    if (m_windowState.isBusy()) {
        // This branch returns without calling endSession, so the limit does not cut a capture
        // short.
        m_windowState.closeWhenIdle();
        return;
    }
    // The same reason value that a batch run passes when it closes after its page shot.
    endSession(1);
}

WebUrlRequestInterceptor *Quillon::interceptor() const
{
    return m_services.interceptor();
}

bool Quillon::videoEvidenceRunning() const
{
    return m_runningVideo.running();
}

// A video evidence that runs but is not downloading is left alone.
void Quillon::cancelVideoEvidenceDownload()
{
    if (m_runningVideo.downloading())
        requestVideoCancellation();
}

// The scrapper is stopped only outside an acquisition review and if there is one; the standalone
// download is told to cancel in either case.
void Quillon::cancelRunningCaptures()
{
    if (!m_services.session()->isAcquisitionReview() && m_captureParts.scrapper())
        m_captureParts.scrapper()->cancelInitScrap();
    m_standaloneDownload->cancelRunning();
}

// The cookie consent controller may be absent, the desktop screenshot is expected to exist.
void Quillon::shutDownWaitingWork()
{
    m_desktopScreenshot->discardWaitingSnapshot();
    if (m_captureParts.cookieConsent())
        m_captureParts.cookieConsent()->shutdown();
}

void Quillon::closeReview()
{
    m_review.review().close();
}

RecorderClient *Quillon::windowRecorder() const
{
    return m_screenRecorder->recorder();
}

// Does nothing when there is no mobile controller, so callers need not test for one.
void Quillon::disconnectMobileDevice()
{
    if (m_windowControllers.mobile())
        m_windowControllers.mobile()->disconnectFromDevice();
}

CookieTimeline *Quillon::cookieTimeline() const
{
    return m_webProfiles->cookieTimeline();
}

TlsCertificateTimeline *Quillon::tlsTimeline() const
{
    return m_webProfiles->tlsTimeline();
}

// Outside debug mode nothing is written, and the caller is not told.
void Quillon::saveIncompleteSocialWarning()
{
    if (m_windowState.debug())
        m_incompleteSocialEvidence.saveWarning(m_services.storage()->AcquisitionErrorsFile(),
                                               m_services.session()->acquisitionId());
}
