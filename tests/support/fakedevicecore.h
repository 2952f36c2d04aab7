#pragma once

#include "fakeaudioapp.h"
#include "fakedeviceevents.h"
#include "fakedevicerecords.h"
#include "fakedevicesettings.h"
#include "fakereversetunnels.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <optional>

class ColourBandStream;
class FakeAdbStream;
class FakeMirrorSession;
class QTcpServer;

// The fake device's inside, on its own thread: the transport listener, the
// services the host opens, the pushed files, the reverse tunnels and the
// running mirroring servers. It writes what it sees to the records before it
// answers, and signals it.
class FakeDeviceCore : public FakeDeviceEvents
{
    Q_OBJECT

public:
    FakeDeviceCore(const FakeDeviceSettings &settings, const ColourBandStream *video,
                   FakeDeviceRecords *records);

    // Listens on a free loopback port; 0 when it cannot.
    quint16 listen();
    void closeVideo();

    // For the services.
    const FakeDeviceSettings &settings() const;
    const ColourBandStream &video() const;
    FakeReverseTunnels &reverseTunnels();
    FakeAudioApp &audioApp();
    // After a command to the audio app: its sound ends when it no longer streams.
    void audioAppChanged();
    std::optional<FakePushedFile> pushedFile(const QString &path) const;
    void addPushedFile(const FakePushedFile &file);
    void recordShellCommand(const QString &command);
    void addControlMessage(const FakeControlMessage &message);
    // A mirroring server line on the shell stream: runs the server or refuses it there.
    void startServer(FakeAdbStream *shell, const QStringList &words);

private:
    void acceptConnections();
    bool acceptService(FakeAdbStream *stream);
    bool acceptLocalAbstract(FakeAdbStream *stream, const QString &name);
    void answerReverse(FakeAdbStream *stream, const QString &request);
    QString refusalOf(const FakeServerStart &start) const;
    QByteArray banner() const;

    FakeDeviceSettings m_settings;
    const ColourBandStream *m_video;
    FakeDeviceRecords *m_records;
    QTcpServer *m_server = nullptr;
    FakeReverseTunnels m_reverseTunnels;
    QHash<QString, FakePushedFile> m_files;
    QList<QPointer<FakeMirrorSession>> m_sessions;
    FakeAudioApp m_audioApp;
    QList<QPointer<FakeAdbStream>> m_audioStreams;
};
