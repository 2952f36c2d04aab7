#pragma once

#include "harrecorder.h"

#include <QJsonObject>
#include <QString>

class BodyDigest;
class HarOutputSink;

// Writes the HAR body objects ("postData", "content"): the stored body read
// back in chunks, encoded as base64 straight into the sink and checked against
// its reference on the way. A body is never held whole.
class HarBodyWriter
{
public:
    HarBodyWriter(HarOutputSink &sink, HarRecorder::BodyChunkReader *reader);

    // The base members, the streamed "text" when due, then the capture members
    // with encodingKey ("_encoding" or "encoding") for the base64 marker.
    bool writeBodyObject(const QJsonObject &baseMembers,
                         const HarRecorder::BodyReference &reference,
                         const QString &encodingKey, QString *error);

private:
    bool streamText(const HarRecorder::BodyReference &reference, QString *digest,
                    QString *error);
    bool streamChunks(const HarRecorder::BodyReference &reference, BodyDigest &hash,
                      QString *error);
    QString checkChunk(const HarRecorder::BodyChunk &chunk,
                       const HarRecorder::BodyReference &reference, qint64 position) const;
    QJsonObject captureMembers(const HarRecorder::BodyReference &reference, bool withText,
                               const QString &digest, const QString &encodingKey) const;

    HarOutputSink &m_sink;
    HarRecorder::BodyChunkReader *m_reader;
};
