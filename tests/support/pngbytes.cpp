/*
 * Makes small PNG files and alters them at byte level. pattern() and written() give a sound file;
 * the other functions find a chunk by its fixed place or its type name, change a copy and work out
 * the CRC anew, so that a decoder does not reject the file for its checksum first.
 */
#include "pngbytes.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace {

// Signature, then IHDR: length, type, 13 bytes of data, CRC.
constexpr qsizetype HeaderDataAt = 16;
// 8 bytes of signature, 4 of length, 4 of type and 13 of data come before it: 8 + 4 + 4 + 13 = 29.
constexpr qsizetype HeaderCrcAt = 29;
// Length, type and CRC around a chunk's data.
constexpr qsizetype ChunkFrame = 12;

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The CRC of a chunk covers its type and data.
QByteArray chunkCrc(const QByteArray &typeAndData)
{
    return bigEndian32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typeAndData.constData()),
                                     uInt(typeAndData.size()))));
}

} // namespace

namespace PngBytes {

QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 59) % 256, ((x + y) * 11) % 256));
    }
    return image;
}

QByteArray written(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") ? bytes : QByteArray();
}

QByteArray withDimensions(const QByteArray &png, quint32 width, quint32 height)
{
    QByteArray changed = png;
    changed.replace(HeaderDataAt, 8, bigEndian32(width) + bigEndian32(height));
    // The CRC starts at the type, 4 bytes before the data, and spans 4 + 13 = 17 bytes. It must be
    // taken after the new dimensions are in place.
    changed.replace(HeaderCrcAt, 4, chunkCrc(changed.mid(HeaderDataAt - 4, 17)));
    return changed;
}

QByteArray withUndecodablePixels(const QByteArray &png)
{
    const qsizetype type = png.indexOf("IDAT");
    // Covers a missing chunk (-1) and a match too early to have a length field before it.
    if (type < 4)
        return {};
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + type - 4);
    QByteArray changed = png;
    // The overwriting keeps the length, so the chunk's length field and the chunks after it stay
    // valid.
    changed.replace(type + 4, length, QByteArray(length, '\xFF'));
    changed.replace(type + 4 + length, 4, chunkCrc(changed.mid(type, 4 + length)));
    return changed;
}

QByteArray paddedTo(const QByteArray &png, qint64 totalBytes)
{
    // The new chunk's own 12 bytes count towards the total: a PNG of 200 bytes grown to 1000 gets
    // 788 bytes of padding. A padding of 0 is allowed and adds an empty chunk.
    const qint64 padding = totalBytes - png.size() - ChunkFrame;
    // The end chunk begins with its length field, 4 bytes before its type; the new chunk goes in
    // there, as IEND must stay last.
    const qsizetype end = png.lastIndexOf("IEND") - 4;
    if (padding < 0 || end < 0)
        return {};
    // Ancillary, private, safe to copy.
    const QByteArray typeAndData = "paDd" + QByteArray(padding, 'p');
    return png.left(end) + bigEndian32(quint32(padding)) + typeAndData + chunkCrc(typeAndData)
           + png.mid(end);
}

} // namespace PngBytes
