#pragma once

#include "fakedevicerecords.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

class FakeAdbStream;
class FakeDeviceCore;

// One running mirroring server of the fake device, from its shell line to its
// end: the video socket (dummy byte in a forward tunnel, device name, codec
// meta, then the colour-band packets) and the control socket, whose messages it
// records. Forward tunnel: the host opens "localabstract:<socket name>" twice,
// video first. Reverse tunnel: it opens the tunnel's host "tcp:<port>" twice.
// It ends, closing what is left, when the host closes the shell, the control
// socket or the video socket.
class FakeMirrorSession : public QObject
{
    Q_OBJECT

public:
    // The shell line's class path, version and options; refusal set for an
    // option the server does not know or a malformed one.
    static FakeServerStart parseStart(const QStringList &words);

    FakeMirrorSession(FakeAdbStream *shell, const FakeServerStart &start, FakeDeviceCore *core);

    QString socketName() const;
    // A host connection to the server's socket (forward tunnel); false when
    // the server does not take one now.
    bool attach(FakeAdbStream *stream);
    // The device vanishes from the video socket's point of view.
    void closeVideo();

signals:
    // Both sockets are connected and the video is being sent.
    void started();
    // The host acknowledged every video packet.
    void videoSent();
    void ended();

private:
    void openReverseSockets(const QString &hostSpec);
    void setVideo(FakeAdbStream *stream);
    void setControl(FakeAdbStream *stream);
    void streamClosed();
    void sendVideo();
    void readControl(const QByteArray &bytes);
    void end();
    void fail(const QByteArray &reason);

    FakeDeviceCore *m_core;
    FakeServerStart m_start;
    bool m_forward;
    QPointer<FakeAdbStream> m_shell;
    QPointer<FakeAdbStream> m_video;
    QPointer<FakeAdbStream> m_control;
    QByteArray m_controlBuffer;
    bool m_started = false;
    bool m_videoClosedByDevice = false;
    bool m_ended = false;
};
