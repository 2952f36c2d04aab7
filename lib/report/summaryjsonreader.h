#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

class QIODevice;

// Finds one object at a key path of a large "-summary.json" by scanning the
// file forward once, validating only what it passes and holding at most one
// chunk, one key of the path and the wanted object. A member's value is at
// depth 0; anything nested deeper than MaxDepth below it, a key of the path
// longer than MaxNameBytes (quotes included), a number or word longer than
// MaxScalarBytes, a wanted object longer than MaxObjectBytes and anything
// malformed yield an empty object. One reader per pass: the caller positions the device at the start of
// the document and never shares the reader between threads.
class NORVALIB_EXPORT SummaryJsonReader
{
public:
    static constexpr qint64 ChunkBytes = 65536;
    static constexpr int MaxNameBytes = 65536;
    static constexpr int MaxObjectBytes = 4194304;
    static constexpr int MaxScalarBytes = 128;
    static constexpr int MaxDepth = 256;

    // The device is borrowed; it is never closed or seeked.
    explicit SummaryJsonReader(QIODevice *device);

    QJsonObject readObjectAt(const QStringList &path);

private:
    int peekByte();
    int takeByte();
    void skipWhitespace();
    bool scanString();
    bool scanScalar();
    bool scanContainer(const int depth);
    bool skipValue(const int depth);
    void startCapture(QByteArray *bytes, qint64 limit);
    bool readName(QString *name);
    QJsonObject captureObject();

    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    qint64 m_position = 0;
    QByteArray *m_capture = nullptr;
    qint64 m_captureLimit = MaxObjectBytes;
    bool m_overflow = false;
};
