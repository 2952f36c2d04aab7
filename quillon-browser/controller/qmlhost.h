#pragma once

#include <QPointer>
#include <QVariant>

#include <memory>

class QGuiApplication;
class QObject;
class QQmlApplicationEngine;
class QQmlContext;
class QWindow;

// The QML side of a session: the application it runs in, the engine that
// loads its windows and the acquisition window once QML has named it. The
// engine goes first on release, so that the views' last signals still find
// the session whole. GUI thread.
class QmlHost
{
public:
    // Without an engine given, the host makes its own.
    QmlHost(QGuiApplication *application, std::unique_ptr<QQmlApplicationEngine> engine);
    ~QmlHost();

    // Null when the session runs without one (tests).
    QGuiApplication *application() const;
    // Null once released.
    QQmlApplicationEngine *engine() const;
    QQmlContext *rootContext() const;
    // The first document the engine loaded; null before and after.
    QObject *rootObject() const;

    // Null until named, and once QML destroyed it.
    QWindow *window() const;
    // Takes a QWindow or any QObject that is one; null for anything else.
    void setWindow(const QVariant &window);

    void releaseEngine();

private:
    QGuiApplication *m_application = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QWindow> m_window;
};
