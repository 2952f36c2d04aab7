#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class HarStreamHandler;

struct HarReadResult
{
    QByteArray fingerprint; // binary SHA-256 of every byte of the file
    QString error;          // empty on success
    bool cancelled = false;
};

// One pass over a HAR file in 64 KiB pieces: hashes all of it, feeds it to
// the handler through an incremental JSON parser and notices a file that
// changes meanwhile or no longer has the expected fingerprint. Never builds
// a document tree. Any thread; cancel is polled before every piece.
HarReadResult readHarFile(const QString &path, HarStreamHandler &handler,
                          const QByteArray &expectedFingerprint,
                          const QString &changedMessage,
                          const std::shared_ptr<std::atomic<bool>> &cancel);
