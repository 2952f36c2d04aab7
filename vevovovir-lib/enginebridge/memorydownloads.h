#pragma once

#include "vevovovirlib_global.h"

#include "foundation/ramstorage.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class MemoryDownload;
class QQuickWebEngineProfile;
class QUrl;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// Downloads of a profile that are handed over as memory instead of a file. The
// filter is asked once per download (page saves excepted); a download it
// chooses is written into an owner-only folder on RAM-backed storage, read into
// memory when complete and removed at once, and it never exceeds maxBytes. With
// no RAM-backed storage such a download is "not supported": it ends without a
// byte written, and memoryDownloadError says why. The engine writes every
// cacheable response, downloads included, into a disk HTTP cache: a profile with
// a filter keeps its HTTP cache in memory instead. The filter lives with the
// profile; everything runs on the GUI thread.
class VEVOVOVIRLIB_EXPORT MemoryDownloads : public QObject
{
    Q_OBJECT

public:
    using Filter = std::function<bool(const QUrl &)>;

    // Installs or replaces the profile's filter; an empty filter removes it.
    static void setMemoryDownloadFilter(QQuickWebEngineProfile *profile, const Filter &filter,
                                        quint64 maxBytes,
                                        const RamStorage &storage = RamStorage::system());
    static void setMemoryDownloadFilter(QWebEngineProfile *profile, const Filter &filter,
                                        quint64 maxBytes,
                                        const RamStorage &storage = RamStorage::system());

    // Each answers for any request of a profile with a filter, also before the
    // profile's own downloadRequested handler has run.
    static bool isMemoryDownload(QWebEngineDownloadRequest *request);
    // Hands over the body of a completed memory download, once; false when
    // there is none (see memoryDownloadError).
    static bool takeMemoryDownloadData(QWebEngineDownloadRequest *request, QByteArray &data);
    // Why a memory download was refused, cancelled or lost its body; empty when
    // it was not.
    static QString memoryDownloadError(QWebEngineDownloadRequest *request);

private:
    MemoryDownloads(QObject *profile, const Filter &filter, quint64 maxBytes,
                    const RamStorage &storage);

    static MemoryDownloads *install(QObject *profile, const Filter &filter, quint64 maxBytes,
                                    const RamStorage &storage);
    static MemoryDownload *downloadOf(QWebEngineDownloadRequest *request);
    void decide(QWebEngineDownloadRequest *request);

private slots:
    void decideNew();

private:

    const Filter m_filter;
    const quint64 m_maxBytes;
    const RamStorage m_storage;
};
