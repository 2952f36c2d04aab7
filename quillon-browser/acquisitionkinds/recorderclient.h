#pragma once

#include <QString>

#include <functional>

class QObject;

// The client of the screen recorder as the acquisition drives it: the
// recording starts when the client is made, reports its first frame or its
// failure, and ends with the duration the recorder reports. GUI thread.
class RecorderClient
{
public:
    // Runs firstFrame on the recorder's first frame and failed on each failure, from
    // context's event loop, while context lives.
    virtual void connectReports(QObject *context, std::function<void()> firstFrame,
                                std::function<void()> failed) = 0;
    // Sends the stop once (a pending snapshot fails).
    virtual void stop() = 0;
    // Stops if not yet stopped, waits for the recorder's duration and returns
    // it in ms (0 when none came).
    virtual int stopAndWait() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // done gets the path of a PNG of one frame, or an empty text when none came.
    virtual void requestSnapshot(std::function<void(const QString &path)> done) = 0;

protected:
    ~RecorderClient() = default;
};
