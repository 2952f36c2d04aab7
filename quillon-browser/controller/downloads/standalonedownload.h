#pragma once

#include "foundation/enums.h"

#include <QObject>
#include <QString>

#include <memory>

class EvidenceController;
class EvidenceFile;
class QQuickItem;
class QQuickWebEngineDownloadRequest;
class QQuickWebEngineProfile;
class StandaloneDownloadContext;
struct StandaloneDownloadJob;

// The standalone download evidence: a download the investigator starts while
// the controller is idle, stored in a new evidence under a time-stamp name
// with its summary, the page's MHTML and source, and handed to finalisation.
// The baseline and the transfer run side by side; whichever ends last goes on.
// One runs at a time. GUI thread.
class StandaloneDownload
{
public:
    StandaloneDownload(EvidenceController &session, StandaloneDownloadContext &context);
    Q_DISABLE_COPY_MOVE(StandaloneDownload)

    void start(QQuickWebEngineDownloadRequest *request, QQuickWebEngineProfile *profile,
               QQuickItem *item, bool split);
    // Ends the running download when the request resumes its transfer; false
    // for any other request.
    bool endResumed(QQuickWebEngineDownloadRequest *request);
    // Fails the running download, if there is one.
    void cancelRunning();

private:
    using Job = std::shared_ptr<StandaloneDownloadJob>;
    void watch(const Job &job, QQuickWebEngineProfile *profile);
    void onStateChanged(const Job &job, int state);
    void tryComplete(const Job &job);
    bool current(const Job &job);
    void startSecureArchive(const Job &job);
    void publishSecureArchive(const Job &job, bool written);
    void record(const Job &job);
    bool recordEvent(const StandaloneDownloadJob &job, Enums::EventType type,
                     const QString &description, EvidenceFile *file, QString *domain);
    void finish(const Job &job);
    void fail(const Job &job, const QString &reason);
    void discardFailed(const StandaloneDownloadJob &job, const QString &reason, bool current);
    void forget(const StandaloneDownloadJob &job);

    EvidenceController &m_session;
    StandaloneDownloadContext &m_context;
    // The running download.
    std::weak_ptr<StandaloneDownloadJob> m_running;
    // Parent of the downloads' connection contexts. A member, so that they go
    // before the session's children (the profiles, whose destruction
    // would otherwise call into a session being destroyed).
    QObject m_contexts;
};
