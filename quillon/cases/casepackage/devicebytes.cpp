/*
 * Reads and writes byte ranges at absolute offsets of a caller-owned QIODevice, moving its
 * position each time.
 */
#include "cases/casepackage/devicebytes.h"

#include <QIODevice>

QByteArray readDeviceBytes(QIODevice *device, qint64 offset, qint64 length)
{
    if (!device->seek(offset))
        return {};
    return device->read(length);
}

bool writeDeviceBytes(QIODevice *device, qint64 offset, const QByteArray &bytes)
{
    if (!device->seek(offset))
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = device->write(bytes.constData() + written, bytes.size() - written);
        // Zero ends the loop too, since retrying a device that accepts nothing would never finish.
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}
