#pragma once

#include <QSharedPointer>

#include <memory>

class BrowserNeighbours;
class Configuration;
class QWindow;
class RecorderClient;
class ScreenRecorderContext;
class Storage;

// The video recorder of an acquisition window: its start, settled once by its
// first frame, its failure or a timeout, and for a screen acquisition the
// confirmation to the case manager that it records. The recorder client is a
// child of the context's owner; its reports are queued on it. GUI thread.
class ScreenRecorder
{
public:
    ScreenRecorder(ScreenRecorderContext &context, const BrowserNeighbours &neighbours,
                   QSharedPointer<Storage> storage, QSharedPointer<Configuration> configuration);
    Q_DISABLE_COPY_MOVE(ScreenRecorder)

    // Records the window's screen, or from left and top without one.
    void start(QWindow *window, int left, int top);
    // Null before the start and without video.
    RecorderClient *recorder() const;
    void pause();
    void resume();

private:
    struct Start;
    void onStartResult(const std::shared_ptr<Start> &start, bool started);
    bool confirmScreenRecording();

    ScreenRecorderContext &m_context;
    const BrowserNeighbours &m_neighbours;
    QSharedPointer<Storage> m_storage;
    QSharedPointer<Configuration> m_configuration;
    RecorderClient *m_recorder = nullptr;
};
