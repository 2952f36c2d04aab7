#pragma once

#include <QObject>
#include <QPointer>

class QQuickWebEngineDownloadRequest;
class QQuickWebEngineProfile;
class Vevovovir;

// The download handling of a web profile while this build cannot file
// downloads as evidence: each download is cancelled with a warning. A page
// save the capture engine waits for is cancelled too, and the wait is ended
// at once, so the capture goes on without its MHTML instead of running into
// the engine's time-out. A child of the profile; GUI thread.
class ProfileDownloads : public QObject
{
    Q_OBJECT

public:
    ProfileDownloads(QQuickWebEngineProfile *profile, Vevovovir *engine);

private:
    void handle(QQuickWebEngineDownloadRequest *download);

    QPointer<Vevovovir> m_engine;
};
