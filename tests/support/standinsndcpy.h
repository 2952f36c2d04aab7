#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the "sndcpy" script in a folder of its own, put first on
// PATH: each run records its arguments, working directory, whether
// SSLKEYLOGFILE reached it, its ADB and the kernel's TCP table, says a line on
// standard output and one on standard error, waits (at most 20 s) until the
// PulseAudio server of PULSE_SERVER plays no stream, when there is one, and
// exits with $STANDIN_SNDCPY_EXIT (0 when unset).
class StandInSndcpy
{
public:
    StandInSndcpy();

    bool isValid() const;
    QString folder() const;
    // PATH with the folder first; the earlier PATH comes back with this object.
    void putOnPath();

    int runs() const;
    // Of the run numbered from 1.
    QStringList arguments(int run) const;
    QString workingDirectory(int run) const;
    QString keyLogVariable(int run) const;
    // ADB as the run got it; "unset" when it had none.
    QString adbVariable(int run) const;
    QByteArray tcpTable(int run) const;
    QByteArray streamsPlaying(int run) const;

    ~StandInSndcpy();

private:
    Q_DISABLE_COPY_MOVE(StandInSndcpy)

    QByteArray record(const QString &name, int run) const;

    QTemporaryDir m_folder;
    QByteArray m_previousPath;
};
