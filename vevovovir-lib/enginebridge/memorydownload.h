#pragma once

#include "foundation/ramstorage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWebEngineDownloadRequest>

#include <memory>

class QTemporaryDir;

// The memory transport of one download request, a child of the request. The
// engine can only write a download to a file, so the request is pinned to a
// fresh owner-only folder on RAM-backed storage; once complete, the body is read
// into memory and the folder removed at once. A body over the limit is cancelled.
// When no such storage exists the request is pinned to a folder that cannot be
// created, so the engine ends it without writing a byte anywhere.
class MemoryDownload : public QObject
{
    Q_OBJECT

public:
    // Decides once for a request in the Requested state.
    static MemoryDownload *attach(QWebEngineDownloadRequest *request, quint64 maxBytes,
                                  const RamStorage &storage);
    static MemoryDownload *find(const QWebEngineDownloadRequest *request);

    ~MemoryDownload() override;

    // The body travels through RAM-backed storage (false: not supported).
    bool isInMemory() const;
    QString error() const;
    // Hands over the body of the completed download, once.
    bool take(QByteArray &data);

private:
    MemoryDownload(QWebEngineDownloadRequest *request, quint64 maxBytes);

    void prepare(const RamStorage &storage);
    void pin();
    void checkSize();
    void stateChanged(QWebEngineDownloadRequest::DownloadState state);
    void load();
    void refuse(const QString &error);
    void removeFolder();
    void removeRecreatedFolder() const;

    QWebEngineDownloadRequest *m_request;
    const quint64 m_maxBytes;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_directory;
    QByteArray m_data;
    QString m_error;
    bool m_inMemory = false;
    bool m_loaded = false;
    bool m_taken = false;
};
