#pragma once

#include "fakedevicerecords.h"

#include <QByteArray>
#include <QObject>

class FakeAdbStream;
class FakeDeviceCore;

// The "sync:" file service of the fake device, as far as "adb push" needs it:
// STAT (version 1), SEND with its DATA and DONE, QUIT. Lengths are bounded
// (paths 1024 bytes, chunks 64 KiB, files 64 MiB); anything else is a FAIL.
class FakeSyncService : public QObject
{
    Q_OBJECT

public:
    FakeSyncService(FakeAdbStream *stream, FakeDeviceCore *core);

private:
    void consume(const QByteArray &bytes);
    // Each handles one request at the front of the buffer; false while it is incomplete.
    bool takeRequest();
    bool takeFileChunk();
    void answerStat(const QString &path);
    void startFile(const QString &pathAndMode);
    void fail(const QByteArray &message);

    FakeAdbStream *m_stream;
    FakeDeviceCore *m_core;
    QByteArray m_buffer;
    bool m_receivingFile = false;
    bool m_failed = false;
    FakePushedFile m_file;
};
