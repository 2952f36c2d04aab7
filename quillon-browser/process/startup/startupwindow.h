#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QWindow;

namespace StartupEndpointCheck {
class Cancellation;
}

// The full-screen window that shows the connection in progress while the
// start-up check runs through a real proxy; it later becomes the acquisition
// window. Closing it (hiding it) cancels the start-up. Main thread only.
class StartupWindow
{
public:
    StartupWindow() = delete;

    static const QString ObjectName;
    static const QUrl DocumentUrl;

    // NORVA_SCREEN as a screen index; 0 when empty, not a number or negative.
    static int screenIndex(const QProcessEnvironment &environment);
    // The engine's direct child window of that object name, or one created
    // from the document with the screen index and route label (the engine
    // becomes its parent); none, logged critical, when it cannot be created.
    static QWindow *findOrCreateWebAcquisitionWindow(QQmlEngine *engine, int screenIndex,
                                                     const QString &route,
                                                     const QUrl &document = DocumentUrl);
    // findOrCreateWebAcquisitionWindow, then cancelOnClose; none, logged
    // critical, when there is no window (the start-up then ends with 78).
    static QWindow *open(QQmlEngine *engine, int screenIndex, const QString &route,
                         StartupEndpointCheck::Cancellation *cancellation,
                         const QUrl &document = DocumentUrl);
    // Hiding the window cancels the start-up (once); then asks for activation.
    static void cancelOnClose(QWindow *window, StartupEndpointCheck::Cancellation *cancellation);
};
