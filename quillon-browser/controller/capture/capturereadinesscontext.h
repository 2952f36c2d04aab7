#pragma once

#include "foundation/enums.h"

#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

class CookieConsentController;
class Crawler;
class EvidenceBaseline;

// What the readiness run before a capture needs of the session's controller
// beyond the services of EvidenceController. The controller implements it;
// the readiness never reaches into the controller.
class CaptureReadinessContext
{
public:
    // Null in a review.
    virtual Crawler *crawler() const = 0;
    virtual CookieConsentController *cookieConsent() const = 0;
    // The end of the session has begun.
    virtual bool sessionEnding() const = 0;
    // The stored baseline of the session's evidence; null without one.
    virtual QSharedPointer<const EvidenceBaseline> currentEvidenceBaseline() const = 0;
    virtual bool isBaselineCurrent(const EvidenceBaseline &baseline) const = 0;

    // The window's state, which a wait takes over and gives back.
    virtual bool isBusy() const = 0;
    virtual void setIsBusy(bool value) = 0;
    virtual bool canNavigate() const = 0;
    virtual void setCanNavigate(bool value) = 0;
    virtual QString busyText() const = 0;
    virtual void setIsScreenshot(bool value) = 0;
    virtual void setEvidenceComment(const QString &value) = 0;
    virtual void openPageShotProgress() = 0;
    virtual void closePageShotProgress() = 0;
    // Stops a running crawl.
    virtual void stopCrawl() = 0;
    // The investigator is told why no capture was prepared.
    virtual void reportCapturePreparationFailure(const QString &message) = 0;

    virtual bool recordEvent(Enums::EventType type, const QString &description,
                             Enums::EvidenceType evidenceType) = 0;
    // One record of the autoscroll diagnostics trace.
    virtual void traceElementAutoscroll(QString stage, qlonglong attempt, QVariantMap state) = 0;

protected:
    ~CaptureReadinessContext() = default;
};
