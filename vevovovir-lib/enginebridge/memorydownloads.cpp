#include "memorydownloads.h"

#include "enginebridge/memorydownload.h"

#include <QDebug>
#include <QQuickWebEngineProfile>
#include <QVariant>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace {
// Marks a request the filter was asked about, so that it is asked only once.
constexpr char DecidedProperty[] = "_norvaMemoryDownloadDecided";

// Either profile type.
template<class Profile>
void keepCacheInMemory(Profile *profile)
{
    if (profile->httpCacheType() != Profile::DiskHttpCache)
        return;
    qInfo() << "Memory downloads: the profile's HTTP cache is kept in memory";
    profile->setHttpCacheType(Profile::MemoryHttpCache);
}
} // namespace

MemoryDownloads::MemoryDownloads(QObject *profile, const Filter &filter, quint64 maxBytes,
                                 const RamStorage &storage)
    : QObject(profile)
    , m_filter(filter)
    , m_maxBytes(maxBytes)
    , m_storage(storage)
{
}

MemoryDownloads *MemoryDownloads::install(QObject *profile, const Filter &filter,
                                          quint64 maxBytes, const RamStorage &storage)
{
    delete profile->findChild<MemoryDownloads *>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter)
        return nullptr;
    return new MemoryDownloads(profile, filter, maxBytes, storage);
}

void MemoryDownloads::setMemoryDownloadFilter(QQuickWebEngineProfile *profile,
                                              const Filter &filter, quint64 maxBytes,
                                              const RamStorage &storage)
{
    if (!profile)
        return;
    // The Quick request type has no public declaration: its requests are found
    // among the profile's children instead.
    auto *downloads = install(profile, filter, maxBytes, storage);
    if (!downloads)
        return;
    connect(profile, SIGNAL(downloadRequested(QQuickWebEngineDownloadRequest *)), downloads,
            SLOT(decideNew()));
    keepCacheInMemory(profile);
    connect(profile, &QQuickWebEngineProfile::httpCacheTypeChanged, downloads,
            [profile] { keepCacheInMemory(profile); });
}

void MemoryDownloads::setMemoryDownloadFilter(QWebEngineProfile *profile, const Filter &filter,
                                              quint64 maxBytes, const RamStorage &storage)
{
    if (!profile)
        return;
    auto *downloads = install(profile, filter, maxBytes, storage);
    if (!downloads)
        return;
    connect(profile, &QWebEngineProfile::downloadRequested, downloads, &MemoryDownloads::decide);
    keepCacheInMemory(profile);
}

void MemoryDownloads::decide(QWebEngineDownloadRequest *request)
{
    if (!request || request->property(DecidedProperty).toBool()
        || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    request->setProperty(DecidedProperty, true);
    // A page save writes where its save call said; it is never held in memory.
    if (request->isSavePageDownload() || !m_filter(request->url()))
        return;
    MemoryDownload::attach(request, m_maxBytes, m_storage);
}

void MemoryDownloads::decideNew()
{
    const auto requests = parent()->findChildren<QWebEngineDownloadRequest *>(
        QString(), Qt::FindDirectChildrenOnly);
    for (QWebEngineDownloadRequest *request : requests)
        decide(request);
}

MemoryDownload *MemoryDownloads::downloadOf(QWebEngineDownloadRequest *request)
{
    if (!request)
        return nullptr;
    // The engine makes each request a child of its profile, so a consumer that
    // asks before this filter saw the request still gets the filter's answer.
    if (QObject *profile = request->parent()) {
        if (auto *downloads = profile->findChild<MemoryDownloads *>(
                QString(), Qt::FindDirectChildrenOnly))
            downloads->decide(request);
    }
    return MemoryDownload::find(request);
}

bool MemoryDownloads::isMemoryDownload(QWebEngineDownloadRequest *request)
{
    const MemoryDownload *download = downloadOf(request);
    return download && download->isInMemory();
}

bool MemoryDownloads::takeMemoryDownloadData(QWebEngineDownloadRequest *request, QByteArray &data)
{
    MemoryDownload *download = downloadOf(request);
    return download && download->take(data);
}

QString MemoryDownloads::memoryDownloadError(QWebEngineDownloadRequest *request)
{
    const MemoryDownload *download = downloadOf(request);
    return download ? download->error() : QString();
}
