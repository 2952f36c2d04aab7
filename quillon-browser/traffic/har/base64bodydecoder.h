#pragma once

#include "traffic/har/utf8chunkdecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Validates and decodes a base64 body that arrives in pieces, in bounded
// memory: white space between groups is allowed, padding only at the end.
// Decoded bytes go to the output device (when there is one) block by block;
// the first bytes and the first base64 characters can be kept for a preview.
class Base64BodyDecoder
{
public:
    // output is not owned and may be null; a limit of 0 keeps nothing.
    Base64BodyDecoder(QIODevice *output, qint64 decodedPreviewLimit, qint64 base64PreviewLimit);

    bool feed(QByteArrayView bytes, QString *error);
    // Checks the end of the text and decodes what is left.
    bool finish(QString *error);

    QByteArray decodedPreview() const { return m_decodedPreview; }
    QByteArray base64Preview() const { return m_base64Preview; }
    bool decodedPreviewTruncated() const { return m_decodedPreviewTruncated; }
    bool base64PreviewTruncated() const { return m_base64PreviewTruncated; }

private:
    bool acceptCharacters(const QString &characters, QString *error);
    bool acceptCharacter(QChar c);
    bool keep(const QChar *characters, qsizetype count, QString *error);
    bool decodeBlock(QByteArrayView block, QString *error);
    bool endIsComplete() const;

    QIODevice *m_output;
    qint64 m_decodedPreviewLimit;
    qint64 m_base64PreviewLimit;
    Utf8ChunkDecoder m_utf8;
    QByteArray m_pending;
    QByteArray m_decodedPreview;
    QByteArray m_base64Preview;
    qint64 m_alphabetCount = 0;
    qint64 m_paddingCount = 0;
    bool m_paddingSeen = false;
    bool m_decodedPreviewTruncated = false;
    bool m_base64PreviewTruncated = false;
};
