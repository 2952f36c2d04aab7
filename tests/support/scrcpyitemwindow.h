#pragma once

#include <QImage>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <functional>

class ScrcpyItem;

// A mirrored screen item filling a window of its own, as the mobile window
// shows it; shown at once.
class ScrcpyItemWindow
{
public:
    explicit ScrcpyItemWindow(const QSize &size);

    bool exposed();
    QQuickWindow &window();
    ScrcpyItem *item() const;

    // What the window shows now, also kept as <folder>/<name>.png (blanks in
    // the name become dashes).
    QImage grab(const QString &folder, const QString &name);

private:
    QQuickWindow m_window;
    ScrcpyItem *m_item;
};

// Runs a test of the item: an Xvfb display of its own at the device pixel
// ratio given, Qt Quick on OpenGL (chosen before any window exists), then the
// application and `run`'s test. Returns the test's result, 1 without a display.
int runItemTest(int argc, char **argv, const char *scaleFactor, const std::function<int()> &run);
