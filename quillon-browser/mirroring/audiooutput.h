#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <atomic>

class QAudioSink;
class QTcpSocket;
class ToolProcess;

// Plays a mirrored Android device's sound on the default audio output: runs the
// "sndcpy" script, which makes the device stream raw PCM (48000 Hz, 2 channels,
// signed 16-bit) to a TCP port of 127.0.0.1, and feeds that stream to an audio
// sink.
//
// The script is looked up beside the program first, then on PATH: unlike the
// platform this was written for, PATH holds no current directory here.
//
// Threads: start, stop and the destructor run on the GUI thread, which owns the
// sink and its device; the socket and its handlers run on the worker thread.
// The worker never touches the sink: it hands each chunk it read to the GUI
// thread by a queued call, which writes it only when the chunk belongs to the
// current run and the device still exists. Chunks waiting on the GUI thread are
// counted; beyond maxQueuedBytes, and always when there is no output device,
// the worker reads and discards, so a missing sink or a busy GUI thread never
// makes the stream pile up in the socket or in memory.
class AudioOutput : public QObject
{
    Q_OBJECT

public:
    // The script's file name.
    static const QString ScriptName;
    // One second of the stream: what may wait for the GUI thread.
    static constexpr qint64 maxQueuedBytes = 48000 * 2 * 2;

    explicit AudioOutput(QObject *parent = nullptr);
    // Kills a script that still runs, then stops.
    ~AudioOutput() override;

    // Runs the script for the device and port, then opens the sink and starts
    // receiving; a running forwarding is stopped first. True when the script
    // ran, even when no sink opened or the socket does not connect.
    bool start(const QString &serial, int port);
    // Ends receiving and closes the sink; nothing when not running.
    void stop();

    // Where the script is found now: beside the program, else on PATH; empty
    // when nowhere.
    static QString scriptPath();

signals:
    // Hands the port to the socket on the worker thread.
    void connectTo(int port);

private:
    bool runScript(const QString &serial, int port);
    void openSink();
    void startReceiving(int port);
    void stopReceiving();
    void logScriptOutput(QProcess::ProcessChannel channel);
    // Worker thread.
    void connectSocket(QTcpSocket *socket, int port);
    void receive(QTcpSocket *socket, quint64 run, bool playing);
    // GUI thread.
    void play(const QByteArray &chunk, quint64 run);

    QPointer<QIODevice> m_outputDevice;
    QThread m_workerThread;
    ToolProcess *m_script;
    // Worker thread only; reused, it only grows.
    QByteArray m_receiveBuffer;
    bool m_running = false;
    QAudioSink *m_sink = nullptr;
    // Counts the starts of receiving, so that chunks of an ended run are dropped.
    quint64 m_run = 0;
    // Bytes handed to the GUI thread and not yet written; both threads.
    std::atomic<qint64> m_queuedBytes{0};
};
