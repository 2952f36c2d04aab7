#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QTest>

// Until the window has drawn that many more frames, each asked for in turn and waited for up
// to frameTimeoutMs; false when a frame did not come. The threaded scene graph announces a
// frame with frameSwapped on its render thread. A receiver connected directly, as a
// QSignalSpy is, is called on that thread, which can still be calling it while this thread
// ends the wait and destroys it. A queued call is delivered here, and only while its
// receiver lives.
inline bool waitForSwappedFrames(QQuickWindow *window, int frames, int frameTimeoutMs)
{
    QObject receiver;
    int swapped = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &receiver, [&swapped] { ++swapped; },
        Qt::QueuedConnection);
    for (int frame = 1; frame <= frames; ++frame) {
        window->update();
        if (!QTest::qWaitFor([&swapped, frame] { return swapped >= frame; }, frameTimeoutMs))
            return false;
    }
    return true;
}
