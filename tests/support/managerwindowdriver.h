#pragma once

#include "desktopdriver.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

class QObject;
class QQuickItem;
class QQuickWindow;

// The case manager's main window as a person works it: its items found by
// name, clicked and typed into with the X server's own pointer and keys, and
// the screen kept as a picture once the window has drawn what it holds.
// Main thread.
class ManagerWindowDriver
{
public:
    // window: the main window, asked at each call (it comes with the start).
    ManagerWindowDriver(const QByteArray &displayName, std::function<QQuickWindow *()> window,
                        const QString &pictures, const QSize &screenSize);

    QQuickItem *windowItem(const QString &name) const;
    QQuickItem *popupItem(QObject *popup, const QString &name) const;
    // Clicks the item's middle with the display's pointer.
    bool click(QQuickItem *item);
    // Clicks the field and, once it holds the focus, types the text over what
    // it held (a new case's name starts as its generated id).
    bool typeInto(QQuickItem *field, const QString &text);
    // The screen, as "<pictures>/<name>.png", once the main window has drawn
    // what it holds now.
    bool grab(const QString &name);
    DesktopDriver &desktop() { return m_driver; }

private:
    DesktopDriver m_driver;
    std::function<QQuickWindow *()> m_window;
    QString m_pictures;
    QSize m_screenSize;
};
