/*
 * Keeps the URL, the MIME type and the store location of image bodies by request id, and reads the
 * bytes back on demand. The MIME type must be noted before admit, which drops a body whose type is
 * unknown; the URL is looked up in read and may come later.
 */
#include "imagestore.h"

#include "database/acquisitiondatabase.h"
#include "traffic/interception/interceptionlog.h"

#include <QDebug>
#include <QMutexLocker>

#include <optional>

namespace {

using Store = RequestResponseBodyStore;

// The whole stored body, verified by the store, or nothing with the reason in *error.
std::optional<QByteArray> readBody(AcquisitionDatabase &database, const Store::BodyKey &key,
                                   qint64 capturedSize, QString *error)
{
    Store::PreviewResult preview = database.previewRequestResponseBody(key, capturedSize);
    if (preview.code != Store::ErrorCode::Ok) {
        *error = preview.message;
        return std::nullopt;
    }
    // An Ok result can still be short, and a partial image must not pass for a whole one.
    if (preview.truncated || preview.data.size() != capturedSize) {
        *error = QStringLiteral("%1 of %2 bytes stored")
                     .arg(preview.info.capturedSize)
                     .arg(capturedSize);
        return std::nullopt;
    }
    // The explicit move is needed because a member of a local is not moved implicitly on return.
    return std::move(preview.data);
}

} // namespace

void ImageStore::noteRequest(qint64 requestId, const QUrl &url)
{
    QMutexLocker locker(&m_lock);
    m_urls.insert(requestId, url);
}

void ImageStore::noteResponse(qint64 requestId, const QString &mimeType)
{
    QMutexLocker locker(&m_lock);
    m_mimeTypes.insert(requestId, mimeType);
}

void ImageStore::admit(qint64 requestId, const RequestResponseBodyStore::BodyKey &key,
                       qint64 capturedSize)
{
    if (capturedSize <= 0)
        return;
    QMutexLocker locker(&m_lock);
    // An unknown request id gives an empty type, which fails the check below.
    const QString mimeType = m_mimeTypes.value(requestId);
    if (!mimeType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
        return;
    m_images.insert(requestId, Stored{key, capturedSize, mimeType});
}

QList<ImageResource> ImageStore::read(const QSharedPointer<AcquisitionDatabase> &database) const
{
    QMap<qint64, Stored> images;
    QMap<qint64, QUrl> urls;
    {
        // The lock covers just the copying. Database reads may be slow, and admit is called with
        // the capture lock held, so it must not wait for them.
        QMutexLocker locker(&m_lock);
        images = m_images;
        urls = m_urls;
    }
    QList<ImageResource> resources;
    if (!database)
        return resources;
    qint64 total = 0;
    int leftOut = 0;
    qint64 leftOutBytes = 0;
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        const Stored &stored = it.value();
        // The first image that does not fit ends the reading. After 200000000 bytes, one of
        // 100000000 exceeds the bound, and a later one of 1000 is left out too, so the result
        // favours lower request ids.
        if (leftOut > 0 || total + stored.capturedSize > MaxTotalBytes) {
            ++leftOut;
            leftOutBytes += stored.capturedSize;
            continue;
        }
        QString error;
        std::optional<QByteArray> body =
            readBody(*database, stored.key, stored.capturedSize, &error);
        if (!body) {
            qCWarning(lcInterception).noquote() << QStringLiteral("Image dump: the image body of request %1 "
                                                   "could not be read back: %2")
                                        .arg(it.key())
                                        .arg(error);
            // An unreadable image uses up none of the bound.
            continue;
        }
        // Counted before the body is moved away in the next statement.
        total += body->size();
        resources.append({std::move(*body), stored.mimeType, urls.value(it.key())});
    }
    if (leftOut > 0)
        qCWarning(lcInterception).noquote() << QStringLiteral("Image dump: %1 image(s), %2 bytes, left out "
                                               "beyond the memory bound of %3 bytes")
                                    .arg(leftOut)
                                    .arg(leftOutBytes)
                                    .arg(MaxTotalBytes);
    return resources;
}
