#include "imagestore.h"

void ImageStore::noteRequest(qint64, const QUrl &) {}

void ImageStore::noteResponse(qint64, const QString &) {}

void ImageStore::admit(qint64, const RequestResponseBodyStore::BodyKey &, qint64) {}

QList<ImageResource> ImageStore::read(const QSharedPointer<AcquisitionDatabase> &) const
{
    return {};
}
