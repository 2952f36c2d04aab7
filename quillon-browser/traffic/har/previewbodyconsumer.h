#pragma once

#include "traffic/har/base64bodydecoder.h"
#include "traffic/har/streambodyconsumer.h"

#include <QByteArray>
#include <QString>

// Keeps what the preview of one body needs, in bounded memory: for base64 the
// first decoded bytes (textual types) or the first base64 characters
// (binary types), validating the whole text; for plain text its first
// 262145 bytes. Other bodies are read and ignored.
class PreviewBodyConsumer : public StreamBodyConsumer
{
public:
    // encoding trimmed, as the list found it.
    PreviewBodyConsumer(const QString &encoding, const QString &mimeType);

    bool consume(QByteArrayView bytes, QString *error) override;
    bool finish(QString *error) override;

    const Base64BodyDecoder &decoder() const { return m_decoder; }
    QByteArray plainText() const { return m_plainText; }
    bool plainTextTruncated() const { return m_plainTextTruncated; }

private:
    bool isBase64() const;
    bool keepsPlainText() const;

    QString m_encoding;
    QString m_mimeType;
    Base64BodyDecoder m_decoder;
    QByteArray m_plainText;
    bool m_plainTextTruncated = false;
};
