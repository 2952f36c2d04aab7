#pragma once

#include "tiedprocess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own: no sound card, one null sink (the
// default sink, stereo), reached through a socket in its own folder, which is
// also its HOME; its runtime folder (0700) lies inside. Clients find it
// through PULSE_SERVER=address(). As root it only warns that it was not meant
// for root. It and its monitor recording end with this object, by their PIDs.
class PulseAudioServer
{
public:
    // True once it accepts clients.
    bool start(const QByteArray &sinkName, QString *error, int sampleRate = 44100);
    // "unix:<folder>/native".
    QString address() const;
    // The address of a server that does not exist, in the same folder.
    QString missingAddress() const;
    // Points this process's sound (PULSE_SERVER, XDG_RUNTIME_DIR) at the server,
    // before anything here opens a connection to it.
    void useInThisProcess() const;

    // Records what the null sink plays from its monitor with parec, raw s16le,
    // 48000 Hz, 2 channels, into a file; false when parec could not be started.
    bool startMonitorRecording(QString *error);
    // What was recorded so far.
    QByteArray monitorRecording() const;

private:
    bool accepts() const;
    QString socketPath() const;
    QString runtimePath() const;
    QString recordingPath() const;

    QTemporaryDir m_folder;
    QByteArray m_sinkName;
    TiedProcess m_process;
    TiedProcess m_monitorRecorder;
};
