#pragma once

#include <QImage>
#include <QQuickWindow>
#include <QSize>
#include <QString>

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
