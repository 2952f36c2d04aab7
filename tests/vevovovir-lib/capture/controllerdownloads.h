#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QQuickWebEngineDownloadRequest;
class QWebEngineDownloadRequest;
class QQuickWebEngineProfile;
class Vevovovir;

// Plays the browser's download handler beside a capture engine: a save-page
// download of a pending MHTML request is named after the evidence and ends the
// engine's MHTML wait once written (other save-page downloads are left to
// whoever asked for them); a download that arrives while the engine waits for
// the page's downloads is kept as evidence and reported back to the engine when
// it ends; any other download is refused. Files go to folder.
// Thread: the main thread.
class ControllerDownloads : public QObject
{
    Q_OBJECT

public:
    ControllerDownloads(Vevovovir *engine, QQuickWebEngineProfile *profile,
                        const QString &folder, const QString &evidenceId);

    // Absolute paths of the files completed, in the order they were completed.
    QStringList mhtmlFiles;
    QStringList evidenceFiles;
    // File names offered outside a capture's download wait.
    QStringList refused;
    // Save-page downloads offered, taken or not.
    int savePageOffers = 0;

    // Waits until that many evidence downloads have completed; false on time-out.
    bool waitForEvidence(int count, int timeoutMs = 20000);
    // Cancels the evidence downloads still running.
    void cancelRunning();

private:
    void onDownload(QQuickWebEngineDownloadRequest *download);
    void takeMhtml(QQuickWebEngineDownloadRequest *download);
    void takeEvidence(QQuickWebEngineDownloadRequest *download);

    QPointer<Vevovovir> m_engine;
    QList<QPointer<QWebEngineDownloadRequest>> m_running;
    QString m_folder;
    QString m_evidenceId;
};
