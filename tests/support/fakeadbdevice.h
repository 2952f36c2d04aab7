#pragma once

#include "colourbandstream.h"
#include "fakedeviceevents.h"
#include "fakedevicerecords.h"
#include "fakedevicesettings.h"

#include <QThread>

#include <memory>

class FakeDeviceCore;

// A fake Android device on 127.0.0.1 for the real adb: "adb connect
// 127.0.0.1:<port>" joins it, serial "127.0.0.1:<port>". It speaks the adb
// transport (CNXN without AUTH, streams with adb 29's flow control) and
// offers "shell:<command>" (raw), "sync:" (push), "reverse:" tunnels, its
// abstract sockets, and streams towards host ports of reverse tunnels. It
// plays a mirroring server (the pushed file must hold the settings' bytes, one
// accepted version, the colour-band stream on the video socket, control
// messages recorded) and the audio app: once installed, allowed to capture and
// started, its tone on "localabstract:sndcpy".
//
// It runs on a thread of its own, so a test may block its own thread on adb
// (a blocking script, waitForFinished) while the device answers. The records
// are readable from the test's thread at any time; the signals arrive there.
class FakeAdbDevice : public FakeDeviceEvents
{
    Q_OBJECT

public:
    explicit FakeAdbDevice(const FakeDeviceSettings &settings = {}, QObject *parent = nullptr);
    ~FakeAdbDevice() override;

    // Encodes the video and listens on a free loopback port; false and error() when not.
    bool start();
    QString error() const;
    quint16 port() const;
    QString serial() const;
    const FakeDeviceSettings &settings() const;
    // The video socket's stream, packet for packet.
    const ColourBandStream &videoStream() const;

    // Every service the host opened, e.g. "shell:ls" or "localabstract:sndcpy", in order.
    QStringList services() const;
    // The command of every "shell:" service, as adb sent it.
    QStringList shellCommands() const;
    QList<FakePushedFile> pushedFiles() const;
    QList<FakeServerStart> serverStarts() const;
    QList<FakeControlMessage> controlMessages() const;
    // Reverse tunnels in place: device "localabstract:<name>" to host "tcp:<port>".
    QMap<QString, QString> reverseForwards() const;

    // The device leaves the video sockets of its running servers (it is gone).
    void closeVideo();

private:
    void repeatEvents();

    FakeDeviceSettings m_settings;
    std::unique_ptr<ColourBandStream> m_video;
    FakeDeviceRecords m_records;
    QThread m_thread;
    FakeDeviceCore *m_core = nullptr;
    quint16 m_port = 0;
    QString m_error;
};
