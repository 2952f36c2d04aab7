#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Configuration;
class QScreen;
class QWindow;
class Storage;

// The client of the screen recorder child process that records the
// acquisition's window: started at construction, driven over its control
// channel.
class GstRecorder : public QObject
{
    Q_OBJECT

public:
    // windowId: the recorded window as decimal text; x, y: the origin of the
    // captured screen.
    GstRecorder(Storage *storage, Configuration *configuration, const QString &windowId, int x,
                int y, QScreen *screen, QWindow *window, QObject *parent = nullptr);
    ~GstRecorder() override;

    // Sends the stop once (a pending snapshot fails).
    void stop();
    // Stops if not yet stopped, waits for the recorder's answer or its exit and
    // returns the duration it last reported.
    unsigned stopAndWait();
    void pause();
    void resume();
    // done gets the path of a PNG of one frame, or an empty text when none came.
    void requestSnapshot(std::function<void(const QString &path)> done);

signals:
    void frameCome();
    void recordingFailed();
};
