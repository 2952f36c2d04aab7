#pragma once

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <memory>

// A QML web view in an offscreen window of its own, for tests of code that
// drives views from C++. The test's main must call QtWebEngineQuick::initialize
// before it makes the application object.
class WebViewHost
{
public:
    explicit WebViewHost(const QSize &size = QSize(800, 600));
    ~WebViewHost();

    QQuickWebEngineView *view() const;
    QQuickWindow *window() const;

    // Navigates and waits for the end of the load; true when it succeeded.
    bool load(const QUrl &url, int timeoutMs = 30000);
    // Deletes the view now (the window stays).
    void destroyView();

private:
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickWebEngineView *m_view = nullptr;
};
