#pragma once

#include <QByteArray>
#include <QSize>

class QImage;

// PNG files for the review's previews, written by Qt and then changed chunk by chunk with
// their CRCs kept right, so that only what a case changes is wrong.
namespace PngBytes {

// A pattern of the given size, no two neighbouring pixels alike.
QImage pattern(const QSize &size);
// The image as Qt's PNG writer writes it; empty when it could not.
QByteArray written(const QImage &image);
// The PNG with its header claiming width × height; the pixel data stays as it was.
QByteArray withDimensions(const QByteArray &png, quint32 width, quint32 height);
// The PNG with the compressed data of its first IDAT chunk overwritten by bytes that are no
// zlib stream: the header stays sound, the pixels cannot be decoded.
QByteArray withUndecodablePixels(const QByteArray &png);
// The PNG grown to exactly totalBytes by a private ancillary chunk before its end, which
// decoders skip; empty when it would have to shrink.
QByteArray paddedTo(const QByteArray &png, qint64 totalBytes);

} // namespace PngBytes
