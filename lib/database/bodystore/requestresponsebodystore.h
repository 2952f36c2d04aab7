#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// Store of captured request and response bodies, kept as checked chunks in the
// captured-traffic Firebird database. Every operation runs on the store's own
// thread ("RequestResponseBodyStore"), which owns the store's connection; callers
// on any thread are serialised and wait for their call to finish, except for the
// rows of the traffic table handed over to be written there (writeRowLater).
class NORVALIB_EXPORT RequestResponseBodyStore
{
public:

    enum class Direction : quint8 { Request = 0, Response = 1 };

    // Texts stored in RRBody.State: "open", "complete", "incomplete", "storage-error".
    enum class State : quint8 { Open = 0, Complete = 1, Incomplete = 2, StorageError = 3 };

    // Carried by every result; 0 is success.
    enum class ErrorCode : quint8 {
        Ok = 0,
        InvalidArgument = 1,
        Unavailable = 2,
        DatabaseError = 3,
        NotFound = 4,
        AlreadyExists = 5,
        Conflict = 6,
        SequenceMismatch = 7,
        OffsetMismatch = 8,
        ChunkTooLarge = 9,
        IntegrityError = 10,
        Cancelled = 11,
        StorageFailure = 12
    };

    // Identity of one captured body; capture id of 1 to 128 characters, both
    // numbers non-negative. A higher attempt supersedes a lower one.
    struct BodyKey
    {
        QString captureId;
        Direction direction = Direction::Request;
        qint64 redirectIndex = 0;
        qint64 attempt = 0;
    };

    struct Result
    {
        ErrorCode code = ErrorCode::Ok;
        QString message;
        qint64 bodyId = -1;
        qint64 nextSequence = 0;
        qint64 capturedSize = 0;
        qint64 committedSize = 0;
        // Set by a write whose changes this call committed; reads answer false.
        bool committed = false;
    };

    // One RRBody row; NULL columns read as -1 (expectedSize), 0 (completedUtc) or empty.
    struct BodyInfo
    {
        qint64 id = -1;
        QString captureId;
        Direction direction = Direction::Request;
        qint64 redirectIndex = 0;
        qint64 attempt = 0;
        QString delivery;
        State state = State::Open;
        qint64 expectedSize = -1;
        qint64 capturedSize = 0;
        qint64 nextSequence = 0;
        // Lower-case hex text as stored.
        QByteArray sha256;
        QString errorText;
        qint64 createdUtc = 0;
        qint64 updatedUtc = 0;
        qint64 completedUtc = 0;
    };

    struct BodyInfoResult : Result
    {
        BodyInfo info;
    };

    struct ReadChunkResult : Result
    {
        BodyInfo info;
        qint64 offset = 0;
        QByteArray data;
        bool endOfBody = false;
    };

    struct PreviewResult : Result
    {
        BodyInfo info;
        QByteArray data;
        bool truncated = false;
        // The bytes came from the row's own body column, not from stored chunks.
        bool legacy = false;
    };

    struct Options
    {
        qint64 maxChunkBytes = 65536;
        qint64 batchMaxBytes = 8388608;
        qint64 batchMaxChunks = 128;
        int commitIntervalMs = 500;
        qint64 previewLimitBytes = 262144;
        bool initializeSchema = true;
    };

    // A body handed over whole, as small bodies are: its bytes and how it ends. The
    // members mean what the arguments of beginBody and finishBody mean.
    struct WholeBody
    {
        BodyKey key;
        qint64 expectedSize = -1;
        QString delivery;
        QByteArray data;
        State state = State::Complete;
        QByteArray expectedSha256;
        QString errorText;
    };

    struct CaptureIdResult : Result
    {
        quint64 captureId = 0;
    };

    // One row of the traffic table ("RequestResponse").
    struct TrafficRow
    {
        // An INSERT ... RETURNING ID and its values in order; a null value is NULL.
        QString statement;
        QVariantList values;
        // Set when the row's bodies are kept here: once committed, the row is linked
        // to the latest bodies of its capture segment.
        QString captureId;
        qint64 redirectIndex = -1;
    };

    struct ExportRequest
    {
        BodyKey key;
        QString path;
    };

    // Called once per chunk with (sequence, body offset, bytes valid during the
    // call); false stops the stream. It must not call the store.
    using ChunkConsumer = std::function<bool(qint64, qint64, QByteArrayView)>;

    // The most one ranged read returns, so that no caller holds a large body whole.
    static constexpr qint64 MaxRangeBytes = 8 * 1024 * 1024;

    RequestResponseBodyStore(const QString &databaseName, const QString &userName,
                             const QString &password);
    RequestResponseBodyStore(const QString &databaseName, const QString &userName,
                             const QString &password, const Options &options);
    ~RequestResponseBodyStore();
    RequestResponseBodyStore(const RequestResponseBodyStore &) = delete;
    RequestResponseBodyStore &operator=(const RequestResponseBodyStore &) = delete;

    bool isReady() const;
    QString lastError() const;
    Options options() const;
    static QString stateName(State state);

    Result beginBody(const BodyKey &key, qint64 expectedSize, const QString &delivery);
    Result appendChunk(const BodyKey &key, qint64 sequence, qint64 offset,
                       const QByteArray &data);
    Result finishBody(const BodyKey &key, State state, qint64 expectedSize,
                      const QByteArray &expectedSha256, const QString &errorText);
    // Every call before it has run, every row handed over before it is committed.
    Result flush();
    // Hands the row over and returns at once: it is written after every call and row
    // handed over before it, in a transaction of its own that commits before anything
    // later runs. A failure is logged. False when the store takes nothing any more.
    bool writeRowLater(const TrafficRow &row);
    // Stores each body as beginBody, appendChunk with parts of maxChunkBytes and finishBody
    // would, all in one transaction: every result that says committed is committed when the
    // call returns, and a body that fails leaves no row and does not undo the others.
    // One result per body, in order.
    QList<Result> storeBodies(const QList<WholeBody> &bodies);

    BodyInfoResult bodyInfo(const BodyKey &key);
    // bodyInfo of each key, in order, read in one transaction: a commit a read
    // costs a sync of the file where writes are forced.
    QList<BodyInfoResult> bodyInfos(const QList<BodyKey> &keys);
    // One verified part of one chunk; never crosses a chunk end.
    ReadChunkResult readChunk(const BodyKey &key, qint64 offset, qint64 maxBytes);
    // The verified bytes of the consecutive chunks from the offset on, cut at
    // min(maxBytes, MaxRangeBytes) or at the captured end; one call for many chunks.
    ReadChunkResult readRange(const BodyKey &key, qint64 offset, qint64 maxBytes);
    // A negative limit means options().previewLimitBytes.
    PreviewResult previewBody(const BodyKey &key, qint64 limit);
    PreviewResult previewLinkedBody(qint64 requestResponseId, Direction direction,
                                    qint64 limit);
    // The destination appears, complete, only when every check passed.
    Result exportBody(const BodyKey &key, const QString &path);
    Result exportLinkedBody(qint64 requestResponseId, Direction direction,
                            const QString &path);
    // Exports each body as exportBody would, with one sync of the files and then of their
    // folders for the lot: a file whose result is Ok is complete on disk under its name.
    QList<Result> exportBodies(const QList<ExportRequest> &requests);
    Result streamBody(const BodyKey &key, const ChunkConsumer &consumer);
    Result streamLinkedBody(qint64 requestResponseId, Direction direction,
                            const ChunkConsumer &consumer);

    Result linkRequestResponse(qint64 requestResponseId, const BodyKey &key);
    // The highest capture id of the stored bodies and rows, 0 when there is none: a later
    // run on the same store numbers its captures on after it, so that no key is met twice.
    CaptureIdResult lastCaptureId();
    Result linkLatestRequestResponseBodies(qint64 requestResponseId, const QString &captureId,
                                           qint64 redirectIndex);

private:
    struct Private;
    template <typename R, typename Operation>
    R deliver(Operation &&operation) const;

    Private *m_d;
};
