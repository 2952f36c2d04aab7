#pragma once

#include <QtGlobal>

#include <memory>

class BrowserNeighbours;
class EvidenceController;
class QWindow;
class RecorderClient;
class ScreenRecorderContext;

// The video recorder of an acquisition window: its start, settled once by its
// first frame, its failure or a timeout, and for a screen acquisition the
// confirmation to the case manager that it records. The recorder client is a
// child of the controller object; its reports are queued on it. GUI thread.
class ScreenRecorder
{
public:
    ScreenRecorder(EvidenceController &session, ScreenRecorderContext &context,
                   const BrowserNeighbours &neighbours);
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

    EvidenceController &m_session;
    ScreenRecorderContext &m_context;
    const BrowserNeighbours &m_neighbours;
    RecorderClient *m_recorder = nullptr;
};
