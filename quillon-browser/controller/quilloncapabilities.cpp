// What the capability objects ask of the session.
#include "controller/quillon.h"
#include "controller/screenrecorder.h"
#include "controller/sessionend.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaselinepreparation.h"

#include <QRect>
#include <QSize>

qint64 Quillon::captureGeneration() const
{
    return m_captureGeneration;
}

AcquisitionEvidence *Quillon::acquisitionEvidence() const
{
    return m_acquisitionEvidence.data();
}

void Quillon::prepareDownloadBaseline(QQuickItem *item, QQuickWebEngineView *view, bool split,
                                      std::function<void(bool)> done)
{
    prepareEvidenceBaseline(item, view, nullptr, std::move(done), QRect(), QSize(), split, false,
                            true, 0);
}

void Quillon::cancelBaselinePreparation(const QString &reason)
{
    if (m_baselinePreparation)
        m_baselinePreparation->cancel(reason);
}

bool Quillon::recordCustodyEvent(Event *event)
{
    return recordEvent(event);
}

void Quillon::forgetIncompleteSocialEvidence(const QString &evidenceId)
{
    m_incompleteSocialEvidence.forget(evidenceId);
}

GstRecorder *Quillon::desktopRecorder() const
{
    return m_screenRecorder->recorder();
}

bool Quillon::sessionEnding() const
{
    return m_sessionEnd->ending();
}

CookieConsentController *Quillon::cookieConsent() const
{
    return m_cookieConsent;
}

RunningVideoEvidence &Quillon::runningVideo()
{
    return m_runningVideo;
}

void Quillon::announceVideoDownloadState()
{
    emit videoDownloadStateChanged();
}

int Quillon::takeDeferredEndReason()
{
    return m_sessionEnd->takeDeferredReason();
}
