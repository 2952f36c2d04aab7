#include "controller/profiledownloads.h"

#include "capture/vevovovir.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

ProfileDownloads::ProfileDownloads(QQuickWebEngineProfile *profile, Vevovovir *engine)
    : QObject(profile)
    , m_engine(engine)
{
    connect(profile, &QQuickWebEngineProfile::downloadRequested, this, &ProfileDownloads::handle);
}

void ProfileDownloads::handle(QQuickWebEngineDownloadRequest *download)
{
    const bool awaitedSave = download->isSavePageDownload() && m_engine
                             && m_engine->_mshtmlRequestType != Enums::MSHTMLRequestTypes::None;
    // Any other page save belongs to the view's own save, which takes it after
    // this handler; one nobody takes is dropped by the engine.
    if (download->isSavePageDownload() && !awaitedSave)
        return;
    download->cancel();
    if (awaitedSave) {
        qWarning() << "Page save cancelled: saving pages as evidence is not available in this"
                      " build; the capture goes on without MHTML.";
        emit m_engine->mhtmlSourceSaved();
        return;
    }
    qWarning() << "Download cancelled: downloads are not available in this build.";
}
