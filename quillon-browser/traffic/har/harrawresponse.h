#pragma once

#include "traffic/har/harreviewmodel.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

// The raw response of one HAR entry, read again from the file: a bounded,
// sanitised preview, and the export of its original bytes. Both stream the
// file once and fail when it is no longer the file the list was loaded from.

// Worker thread. A cancelled pass returns the result unchanged (stale).
HarReviewModel::RawResponseResult buildRawResponsePreview(
    const QString &harPath, int entryIndex, const QByteArray &fingerprint, const QString &url,
    const QString &mimeType, const HarReviewModel::RawBodyDescriptor &descriptor,
    const std::shared_ptr<std::atomic<bool>> &cancel);

// Writes the body's original bytes to targetPath through a checked save file
// committed only when complete; on failure the target stays as it was.
bool exportRawResponseBody(const QString &harPath, int entryIndex, const QByteArray &fingerprint,
                           const QString &mimeType,
                           const HarReviewModel::RawBodyDescriptor &descriptor,
                           const QString &targetPath, QString *error);
