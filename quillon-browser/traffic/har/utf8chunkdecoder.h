#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTextCodec>

// Decodes UTF-8 that arrives in pieces: a sequence split between two pieces
// is joined, any invalid byte is a failure, and flush reports a sequence
// left incomplete at the end.
class Utf8ChunkDecoder
{
public:
    Utf8ChunkDecoder();

    // Appends the characters of bytes to out; false on invalid input.
    bool decode(QByteArrayView bytes, QString *out);
    // False when the input ended inside a sequence or was invalid before.
    bool flush();

private:
    QTextCodec *m_codec;
    QTextCodec::ConverterState m_state;
};
