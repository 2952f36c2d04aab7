#pragma once

#include "vevovovirlib_global.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>

class QWebEngineDownloadRequest;

// Whether a view's main-frame load became a download (the is-download flag
// QWebEngineLoadingInfo lacks in Qt 6.4). Such a navigation ends in this engine
// with status "stopped", error net::ERR_ABORTED and no error page (a 204 or 205
// answer ends the same way), and the profile then announces a download of the
// view for the load's final URL. The engine links the two by nothing but view
// and URL: a load is taken for a download when a download of its view and URL
// is announced while the load runs, or after it ended and before the view's
// next load ends. A download the page itself starts for the same URL (a link
// with the download attribute) within that window would be taken for it.
// The engine ends the load a few milliseconds before it announces the download:
// asked when loadingChanged arrives, isDownload() is then still false, and
// loadBecameDownload() follows with the same load once the download is known.
// When the announcement comes first, the answer is true at once, whichever of
// the view's loadingChanged connections asks. Connect it before loading; GUI
// thread.
class VEVOVOVIRLIB_EXPORT LoadDownloadFlag : public QObject
{
    Q_OBJECT

public:
    // view: a QQuickWebEngineView or a QWebEnginePage; the flag lives with it
    // unless parent says otherwise.
    explicit LoadDownloadFlag(QObject *view, QObject *parent = nullptr);

    // For the view's latest load with the load's URL: ask while handling the
    // load's loadingChanged, or before the view's next load starts.
    bool isDownload(const QWebEngineLoadingInfo &load) const;

signals:
    // The load, already ended and reported false, became a download.
    void loadBecameDownload(const QWebEngineLoadingInfo &load);

private:
    struct EndedLoad
    {
        QWebEngineLoadingInfo info;
        bool download = false;
        bool awaiting = false; // may still get its download
    };

    void watchProfile();
    void loadingChanged(const QWebEngineLoadingInfo &load);
    void downloadRequested(QObject *requestView, QWebEngineDownloadRequest *download);

    QPointer<QObject> m_view;
    QPointer<QObject> m_profile;
    bool m_open = false;               // a load of the view runs
    QList<QUrl> m_openDownloads;       // announced while it runs
    QList<EndedLoad> m_ended;          // loads that may be downloads, oldest first
};
