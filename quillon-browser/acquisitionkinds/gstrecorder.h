#pragma once

#include "acquisitionkinds/recorderclient.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>

class Configuration;
class QJsonValue;
class QLocalSocket;
class QProcess;
class QScreen;
class QWindow;
class RecorderIpcServer;
class Storage;

// The client of the screen recorder child process that records the
// acquisition's window or screen: started at construction, driven over its
// authenticated control channel, stopped with the duration it reports.
class GstRecorder : public QObject, public RecorderClient
{
    Q_OBJECT

public:
    // target: the recorded window's id as decimal text; x, y: the origin of
    // the captured screen.
    GstRecorder(Storage *storage, Configuration *configuration, const QString &target, int x,
                int y, QScreen *screen, QWindow *window, QObject *parent = nullptr);
    ~GstRecorder() override;

    void connectReports(QObject *context, std::function<void()> firstFrame,
                        std::function<void()> failed) override;
    void stop() override;
    // Ends the process, too, if it lingers after its duration.
    int stopAndWait() override;
    void pause() override;
    void resume() override;
    void requestSnapshot(std::function<void(const QString &path)> done) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void frameCome();
    void recordingFailed();
    void recordingFinished();

private slots:
    void processNewConnection(QLocalSocket *client);
    void proceessData();

private:
    // Reads what the recorder wrote before its channel ended.
    void drainControlChannel();
    void start(Storage *storage, Configuration *configuration, const QString &target, int x, int y,
               QScreen *screen);
    void handleLine(const QByteArray &line);
    void handleSnapshotReply(const QList<QByteArray> &fields);
    void handleDuration(const QJsonValue &duration);
    void sendControlCommand(const QString &action);
    void forwardClick(const QPointF &globalPosition);
    void sendClick(const QPointF &globalPosition, const QPointF &normalized, qint64 timestampMs);
    void completeSnapshot(bool ok);
    void fail(const QString &reason);
    static QString snapshotPath(const QByteArray &id);
    void onProcessError(int error);
    void onProcessFinished(int exitCode, int exitStatus);
    void endProcess(bool acknowledged, bool timedOut);
    void terminateProcess(int graceMs, const char *killWarning);

    QByteArray receiveBuffer;
    QByteArray pendingSnapshotId;
    std::function<void(const QString &)> snapshotCallback;
    QProcess *recorderProcess = nullptr;
    int durationMs = 0;
    QPointer<QWindow> recordedWindow;
    QPointF lastClickPosition;
    qint64 lastClickMs = 0;
    bool stopRequested = false;
    bool failed = false;
    bool finished = false;
    QPointer<QLocalSocket> controlSocket;
    RecorderIpcServer *ipcServer = nullptr;
};
