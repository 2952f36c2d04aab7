#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QQuickWebEngineDownloadRequest;
struct StandaloneDownloadJob;

// Secure downloads: the body arrives in memory and is stored only inside a
// password-protected 7z archive, written off the main thread into the job's
// temporary folder and then moved to the job's target.
class SecureDownloadArchive
{
public:
    // Gives the job its temporary folder under temporaryRoot and a plain
    // entry name; false without a password, a folder or a memory transport.
    static bool prepare(StandaloneDownloadJob &job, QQuickWebEngineDownloadRequest *request,
                        const QString &temporaryRoot);
    // Writes the archive of the body on the thread pool; done runs on the
    // context's thread with whether it was written, unless the context went.
    // A failure of the job (its cancel flag) stops the writing.
    static void write(const std::shared_ptr<StandaloneDownloadJob> &job, const QByteArray &body,
                      QObject *context, std::function<void(bool)> done);
    // Moves the written archive to the job's target.
    static bool publish(const StandaloneDownloadJob &job);
};
