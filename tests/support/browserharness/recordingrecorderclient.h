#pragma once

#include "acquisitionkinds/recorderclient.h"

#include <QObject>

#include <functional>

// A screen recorder client that starts no recorder program: it records in
// BrowserHarness what it was asked, reports its start from the event loop as
// the harness says and answers a snapshot with the harness's bytes.
class RecordingRecorderClient final : public QObject, public RecorderClient
{
    Q_OBJECT

public:
    // Recorded with the window id and the origin of the captured screen.
    RecordingRecorderClient(const QString &target, int x, int y, QObject *parent);

    void connectReports(QObject *context, std::function<void()> firstFrame,
                        std::function<void()> failed) override;
    void stop() override;
    int stopAndWait() override;
    void pause() override;
    void resume() override;
    void requestSnapshot(std::function<void(const QString &path)> done) override;

signals:
    void frameCome();
    void recordingFailed();

private:
    // Fails a pending snapshot.
    void markStopped();
    void answer(const QString &path);

    bool m_stopped = false;
    std::function<void(const QString &)> m_pendingSnapshot;
};
