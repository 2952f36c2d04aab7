#pragma once

#include "database/bodystore/requestresponsebodystore.h"
#include "database/capturedtraffic/tablerequestresponse.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// Stores one complete body through the table's store (attempt 0, 64 KiB chunks) and
// flushes it, as a capture would.
inline bool storeBody(TableRequestResponse &table, const QString &captureId,
                      RequestResponseBodyStore::Direction direction, const QByteArray &bytes)
{
    using Store = RequestResponseBodyStore;
    const Store::BodyKey key{captureId, direction, 0, 0};
    const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (table.beginRequestResponseBody(key, bytes.size(), QStringLiteral("full")).code
        != Store::ErrorCode::Ok)
        return false;
    const qint64 chunk = 65536;
    for (qint64 offset = 0, sequence = 0; offset < bytes.size(); offset += chunk, ++sequence) {
        if (table.appendRequestResponseBodyChunk(key, sequence, offset, bytes.mid(offset, chunk))
                .code
            != Store::ErrorCode::Ok)
            return false;
    }
    return table.finishRequestResponseBody(key, Store::State::Complete, bytes.size(), sha,
                                           QString())
                   .code
               == Store::ErrorCode::Ok
           && table.flushRequestResponseBodies().code == Store::ErrorCode::Ok;
}
