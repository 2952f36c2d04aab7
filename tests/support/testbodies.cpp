#include "testbodies.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

QByteArray TestBodies::sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray TestBodies::pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((qint64(i) * 31 + 7) % 251);
    return bytes;
}

QByteArray TestBodies::patternScript(int size)
{
    return "(() => { const b = new Uint8Array(" + QByteArray::number(size)
           + "); for (let i = 0; i < b.length; i++) b[i] = (i * 31 + 7) % 251; return b; })()";
}

QByteArray TestBodies::png(int seed)
{
    QImage image(16 + seed, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + seed) % 256, (y * 91 + seed) % 256, (x ^ y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
