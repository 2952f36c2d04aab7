#pragma once

#include "traffic/har/streambodyconsumer.h"
#include "traffic/har/utf8chunkdecoder.h"

#include <QString>
#include <QTextCodec>

class QIODevice;

// Writes a plain-text body to the export file in the charset that its MIME
// type names (as UTF-8 without one). A character that the charset cannot
// represent fails the export rather than being replaced.
class PlainExportConsumer : public StreamBodyConsumer
{
public:
    // output is not owned. An unknown charset is reported by every call.
    PlainExportConsumer(QIODevice *output, const QString &mimeType);

    QString constructionError() const { return m_constructionError; }
    bool consume(QByteArrayView bytes, QString *error) override;
    bool finish(QString *error) override;

private:
    bool encodeAndWrite(const QString &characters, QString *error);
    bool write(QByteArrayView bytes, QString *error);
    bool report(const QString &message, QString *error) const;
    QString unrepresentableMessage() const;

    QIODevice *m_output;
    QString m_charset;
    QString m_constructionError;
    Utf8ChunkDecoder m_utf8;
    QTextCodec *m_encoder = nullptr;
    // One state for the whole body, so that an encoding with shift states
    // or a split surrogate pair is carried from one piece to the next.
    QTextCodec::ConverterState m_encoderState;
};
