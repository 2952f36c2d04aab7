#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <atomic>
#include <memory>

// One download the investigator started while the controller was idle, on its
// way to an evidence of its own. The handlers of the download share it; it
// ends with the last of them, and its temporary folder with it. Main thread,
// except for the cancel flag and the temporary folder, which the archive
// writing shares.
struct StandaloneDownloadJob
{
    QString evidenceId;
    // The capture generation the download's own baseline gives the controller.
    qint64 generation = 0;
    QString evidenceRoot;
    QPointer<QQuickWebEngineDownloadRequest> request;
    QPointer<QQuickWebEngineView> view;
    QUrl pageUrl;
    QString downloadUrl;
    // The name the site suggested: data for the summary and the archive
    // entry, never a path.
    QString originalName;
    QString stem;
    QString targetPath;
    bool split = false;
    bool secure = false;
    QString password;

    bool baselineReady = false;
    bool downloadCompleted = false;
    bool failed = false;
    bool finishing = false;
    // Ended by success or failure; every step checks it first.
    bool finished = false;
    // Set by the failure; read by the archive writing, which then stops.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    // Secure downloads only: where the archive is written before it is published.
    std::shared_ptr<QTemporaryDir> tempDir;
    // The receiver of every connection of the job; deleting it ends them.
    QPointer<QObject> context;

    // The page the download came from still shows, settled.
    bool pageUnchanged() const { return view && view->url() == pageUrl && !view->isLoading(); }
};
