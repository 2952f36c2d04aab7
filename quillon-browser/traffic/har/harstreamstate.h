#pragma once

#include "traffic/har/harentrysummary.h"
#include "traffic/har/harstreamhandler.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What kind of JSON container the reader is inside, by its place in a HAR.
enum class HarFrame {
    Root,
    Log,
    Entry,
    Request,
    Response,
    Content,
    Timings,
    Extension, // the entry's "_sablonet" object
    RequestHeader,
    ResponseHeader,
    Entries,
    RequestHeaders,
    ResponseHeaders,
    OtherObject,
    OtherArray,
};

// The string values the review keeps, each classified by its frame and key.
enum class HarStringField {
    None,
    StartedDateTime,
    Method,
    Url,
    Status,
    StatusText,
    BodySize,
    MimeType,
    CapturedSize,
    Size,
    Encoding,
    CaptureState,
    OmittedBytes,
    TruncationReason,
    Text,
    HeaderName,
    HeaderValue,
};

struct HarStreamHandler::State
{
    struct Container
    {
        HarFrame kind;
        QByteArray key; // the key most recently read inside it
    };

    Mode mode = Mode::Index;
    int targetEntry = -1;
    StreamBodyConsumer *consumer = nullptr;

    QList<Container> stack;
    bool rootSeen = false;
    bool logSeen = false;
    bool entriesSeen = false;
    qint64 entryCount = 0;   // entries begun
    qint64 currentEntry = -1; // -1 outside an entry

    QByteArray key;
    bool keyTooLong = false;
    bool inKey = false;

    QByteArray value;
    HarStringField valueField = HarStringField::None;
    bool valueCut = false;
    bool inString = false;

    // The header object being read.
    QString headerName;
    QString headerValue;

    QString error;

    HarEntrySummary summary;
    QList<HarEntrySummary> summaries;

    bool targetSeen = false;
    bool targetContentSeen = false;
    bool targetTextSeen = false;

    bool atTarget() const { return mode == Mode::Body && currentEntry == targetEntry; }
};
