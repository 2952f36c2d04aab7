#pragma once

#include "session/timeline/capturedframe.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

// The one snapshot request of the browser waiting for a frame. The main thread
// stores requests, the capture worker answers them with the first frame taken
// after the request; both under the service's mutex.
class SnapshotService
{
public:
    struct Answer
    {
        QByteArray id; // empty: nothing was answered
        bool written = false;
    };

    // "sablonet-screen-snapshot-<id>.png" in the temporary folder; empty for
    // an id that is not 32 characters of 0-9 and a-f.
    static QString filePath(const QByteArray &id);
    // Owner-only; an existing file or link of the name is replaced, never
    // written through.
    static bool writeImage(const QImage &image, const QString &path);

    // Replaces any earlier pending request (which then gets no answer).
    void request(const QByteArray &id, qint64 requestTicks);
    // Takes the pending request when this frame answers it: a held frame
    // answers "failed", a real one taken at or after the request writes the file.
    Answer serve(const CapturedFrame &frame);

private:
    QMutex m_mutex;
    QByteArray m_pendingId;
    qint64 m_requestTicks = 0;
};
