#pragma once

#include <QByteArray>

class QIODevice;

// Up to `length` bytes from `offset`; empty when the seek fails.
QByteArray readDeviceBytes(QIODevice *device, qint64 offset, qint64 length);

// All of `bytes` at `offset`; false when the seek fails or a write call writes
// nothing.
bool writeDeviceBytes(QIODevice *device, qint64 offset, const QByteArray &bytes);
