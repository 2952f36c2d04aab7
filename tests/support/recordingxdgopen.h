#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An xdg-open of the test's own, first on PATH while this object lives: it
// opens nothing and records the arguments of every call. Make it before the
// program first opens a folder or an address: Qt keeps the opener it found
// first for the rest of the process.
class RecordingXdgOpen
{
public:
    RecordingXdgOpen();
    ~RecordingXdgOpen();

    // False when the stand-in could not be written.
    bool isValid() const { return m_valid; }
    // The arguments of each call so far, the oldest first.
    QList<QStringList> calls() const;
    // Waits, processing events, until that many calls have been recorded;
    // false when they did not come within the time.
    bool waitForCalls(int count, int timeoutMs = 10000) const;

private:
    Q_DISABLE_COPY_MOVE(RecordingXdgOpen)

    QString recordFile() const;

    QTemporaryDir m_dir;
    QByteArray m_previousPath;
    bool m_valid = false;
};
