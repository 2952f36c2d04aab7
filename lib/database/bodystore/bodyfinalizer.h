#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QByteArray>
#include <QString>

#include "database/bodystore/bodystorereader.h"

class BodyStoreAttachment;
class BodyStoreQueries;

// Takes an open body to its final state after reading back and verifying every
// stored chunk; a size or digest mismatch is stored as "storage-error" and reported.
// Thread: used only on the body-store worker thread that owns the connection.
class BodyFinalizer
{
public:
    using Store = RequestResponseBodyStore;

    // The state, error text and answer code a finalization ends with.
    struct FinalOutcome
    {
        Store::State state;
        QString text;
        Store::ErrorCode code = Store::ErrorCode::Ok;
    };

    BodyFinalizer(BodyStoreAttachment &attachment, BodyStoreQueries &queries,
                  BodyStoreReader &reader);

    // 32 raw bytes or hex text with optional ":" and " " separators, as lower-case hex.
    static QByteArray normalizedSha256(const QByteArray &given, bool *valid);
    // Runs inside the caller's transaction; committed marks a result to commit.
    Store::Result finalize(const Store::BodyKey &key, Store::State state, qint64 expectedSize,
                           const QByteArray &expectedHex, const QString &errorText);

private:
    Store::Result storeOutcome(qint64 bodyId, const FinalOutcome &outcome, qint64 expected,
                               const BodyStoreReader::StreamStats &stats);

    BodyStoreAttachment &m_fb;
    BodyStoreQueries &m_queries;
    BodyStoreReader &m_reader;
};
