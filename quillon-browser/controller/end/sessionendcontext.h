#pragma once

#include "foundation/enums.h"

#include <QString>

class CookieTimeline;
class Event;
class RecorderClient;
class TlsCertificateTimeline;
class WebUrlRequestInterceptor;

// What the end of the session needs of the session's controller beyond the
// services of EvidenceController. The controller implements it; the end never
// reaches into the controller.
class SessionEndContext
{
public:
    // The interceptor that keeps the application's HAR; null without one.
    virtual WebUrlRequestInterceptor *interceptor() const = 0;

    // A video evidence runs: the end waits until it has ended.
    virtual bool videoEvidenceRunning() const = 0;
    // Cancels the running video evidence's download, when it downloads.
    virtual void cancelVideoEvidenceDownload() = 0;
    // Stops the social scrape and the standalone download that run.
    virtual void cancelRunningCaptures() = 0;
    // Drops the desktop snapshot that waits and shuts the cookie consent down.
    virtual void shutDownWaitingWork() = 0;
    // Closes the reviewed acquisition with the models that show it.
    virtual void closeReview() = 0;

    virtual void setIsBusy(bool value) = 0;
    // The recorder of the acquisition window; null without one.
    virtual RecorderClient *windowRecorder() const = 0;
    virtual void disconnectMobileDevice() = 0;
    // The sealed timelines; null when the session keeps none.
    virtual CookieTimeline *cookieTimeline() const = 0;
    virtual TlsCertificateTimeline *tlsTimeline() const = 0;

    // Records one chain-of-custody event.
    virtual bool recordEvent(Enums::EventType type, const QString &description,
                             Enums::EvidenceType evidenceType) = 0;
    virtual bool recordEvent(Event *event, bool addHistory) = 0;
    // Whether the engine applied the DNS-over-HTTPS mode asked for.
    virtual void recordDnsOverHttpsOutcome() = 0;
    // Names the evidences whose social metadata is incomplete, in a debug session.
    virtual void saveIncompleteSocialWarning() = 0;

protected:
    ~SessionEndContext() = default;
};
