#pragma once

#include "evidence/recorder/imageresource.h"

#include "database/bodystore/requestresponsebodystore.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

class AcquisitionDatabase;

// The image responses of a session for the evidence image dump ("dumpImages").
// Only where each complete image body lies in the body store is kept; the bytes
// are read back when the dump asks, within a memory bound. Its lock is
// innermost: nothing else is locked while it is held. Any thread.
class ImageStore
{
public:
    // The most bytes one imageResources call returns; what does not fit is
    // left out and counted in the log.
    static constexpr qint64 MaxTotalBytes = 268435456;

    // The URL of a request, overwritten when the request id comes again.
    void noteRequest(qint64 requestId, const QUrl &url);
    // The MIME type of its response.
    void noteResponse(qint64 requestId, const QString &mimeType);
    // A complete, non-empty response body; kept when its response is an image.
    void admit(qint64 requestId, const RequestResponseBodyStore::BodyKey &key,
               qint64 capturedSize);

    // Every kept image in ascending request id order, read from the database.
    QList<ImageResource> read(const QSharedPointer<AcquisitionDatabase> &database) const;

private:
    struct Stored
    {
        RequestResponseBodyStore::BodyKey key;
        qint64 capturedSize = 0;
        QString mimeType;
    };

    mutable QMutex m_lock;
    QMap<qint64, QUrl> m_urls;
    QMap<qint64, QString> m_mimeTypes;
    QMap<qint64, Stored> m_images;
};
