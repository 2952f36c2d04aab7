#pragma once

#include "tiedprocess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own: no sound card, one null sink (the
// default sink) at 44100 Hz stereo, reached through a socket in its own
// folder, which is also its HOME and runtime folder. Clients find it through
// PULSE_SERVER=address(). It ends with this object.
class PulseAudioServer
{
public:
    // True once it accepts clients.
    bool start(const QByteArray &sinkName, QString *error);
    // "unix:<folder>/native".
    QString address() const;
    // The address of a server that does not exist, in the same folder.
    QString missingAddress() const;

private:
    bool accepts() const;
    QString socketPath() const;

    QTemporaryDir m_folder;
    TiedProcess m_process;
};
