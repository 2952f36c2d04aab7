/*
 * Sorts the downloads a web profile offers by the engine's state at the moment of the offer. A
 * save-page download goes to takeMhtml when an MHTML request is pending, any other kind goes to
 * takeEvidence while the engine waits for downloads, and is cancelled otherwise. Both takers
 * choose the target, connect to the finish and only then accept, since Qt ignores a new target
 * after that. The finish handlers fill the public lists and let the engine go on; waitForEvidence
 * watches one of these lists.
 */
#include "controllerdownloads.h"

#include "capture/vevovovir.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QDir>
#include <QEventLoop>
#include <QQuickWebEngineProfile>
#include <QTimer>

ControllerDownloads::ControllerDownloads(Vevovovir *engine, QQuickWebEngineProfile *profile,
                                         const QString &folder, const QString &evidenceId)
    : m_engine(engine)
    , m_folder(folder)
    , m_evidenceId(evidenceId)
{
    connect(profile, &QQuickWebEngineProfile::downloadRequested, this,
            &ControllerDownloads::onDownload);
}

void ControllerDownloads::onDownload(QQuickWebEngineDownloadRequest *download)
{
    // Null once the engine has been destroyed; the offer is then neither accepted nor cancelled
    // here.
    if (!m_engine)
        return;
    if (download->isSavePageDownload()) {
        ++savePageOffers;
        // Without a pending request it is someone else's save (the engine's own
        // save to a path): left alone.
        if (m_engine->_mshtmlRequestType != Enums::MSHTMLRequestTypes::None)
            takeMhtml(download);
    } else if (m_engine->IsWaitingForDownload()) {
        takeEvidence(download);
    } else {
        refused.append(download->downloadFileName());
        download->cancel();
    }
}

void ControllerDownloads::takeMhtml(QQuickWebEngineDownloadRequest *download)
{
    m_engine->_mhtmlDownloadRequested = true;
    // Read before the type is reset, because the suffix depends on it: Start gives -MHTML.mhtml,
    // another pending type -MHTML-Final.mhtml.
    const bool start = m_engine->_mshtmlRequestType == Enums::MSHTMLRequestTypes::Start;
    // Taken: a second save-page download of the same request is not evidence.
    m_engine->_mshtmlRequestType = Enums::MSHTMLRequestTypes::None;
    download->setDownloadDirectory(m_folder);
    download->setDownloadFileName(m_evidenceId
                                  + (start ? QStringLiteral("-MHTML.mhtml")
                                           : QStringLiteral("-MHTML-Final.mhtml")));
    download->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    const QString path = QDir(m_folder).filePath(download->downloadFileName());
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, path] {
        mhtmlFiles.append(path);
        if (m_engine)
            emit m_engine->mhtmlSourceSaved();
    });
    download->accept();
}

void ControllerDownloads::takeEvidence(QQuickWebEngineDownloadRequest *download)
{
    download->setDownloadDirectory(m_folder);
    const QString path = QDir(m_folder).filePath(download->downloadFileName());
    m_running.append(download);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, path, download] {
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
            evidenceFiles.append(path);
        // Ended either way: the engine goes on.
        if (m_engine)
            m_engine->downloadEnded();
    });
    download->accept();
}

void ControllerDownloads::cancelRunning()
{
    // Ended downloads stay in m_running, so deleted ones (null) and finished ones are skipped.
    for (const QPointer<QWebEngineDownloadRequest> &download : std::as_const(m_running))
        if (download && !download->isFinished())
            download->cancel();
}

bool ControllerDownloads::waitForEvidence(int count, int timeoutMs)
{
    // The local event loop lets the finish handlers run while the caller waits; a check every 20
    // ms sees the list grow, as a plain list sends no signal.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this, count, &loop] {
        if (evidenceFiles.size() >= count)
            loop.quit();
    });
    poll.start(20);
    // With count 2 and two files already there, the loop is not entered.
    if (evidenceFiles.size() < count)
        loop.exec();
    return evidenceFiles.size() >= count;
}
