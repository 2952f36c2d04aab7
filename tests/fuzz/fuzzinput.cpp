/*
 * Turns Qt's message output off and copies the fuzzer's raw buffer into byte arrays, whole or cut
 * at NUL bytes.
 */
#include "fuzzinput.h"

#include <QtGlobal>

void FuzzInput::silenceLogs()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

QByteArray FuzzInput::bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QList<QByteArray> FuzzInput::parts(const uint8_t *data, size_t size)
{
    return bytes(data, size).split('\0');
}
