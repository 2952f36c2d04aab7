/*
 * Creates a web view from QML, places it in a window and turns its asynchronous loads into a
 * blocking call. The host owns the view through a raw pointer, and load needs a view that
 * destroyView has not yet deleted.
 */
#include "webviewhost.h"

#include <QQmlComponent>
#include <QTest>
#include <QWebEngineLoadingInfo>

WebViewHost::WebViewHost(const QSize &size)
    : m_window(std::make_unique<QQuickWindow>())
    , m_engine(std::make_unique<QQmlEngine>())
{
    QQmlComponent component(m_engine.get());
    component.setData("import QtWebEngine\nWebEngineView {}\n", QUrl());
    m_view = qobject_cast<QQuickWebEngineView *>(component.create());
    Q_ASSERT_X(m_view, "WebViewHost", qPrintable(component.errorString()));
    // This sets only the visual parent; the view is still deleted by destroyView.
    m_view->setParentItem(m_window->contentItem());
    m_view->setSize(size);
    m_window->resize(size);
    m_window->show();
}

WebViewHost::~WebViewHost()
{
    destroyView();
}

QQuickWebEngineView *WebViewHost::view() const
{
    return m_view;
}

QQuickWindow *WebViewHost::window() const
{
    return m_window.get();
}

bool WebViewHost::load(const QUrl &url, int timeoutMs)
{
    // QWebEngineLoadingInfo has no default constructor: a spy cannot hold it.
    int status = -1;
    // Declared after status and so destroyed first, which cuts the connection before the captured
    // variable goes.
    QObject context;
    QObject::connect(m_view, &QQuickWebEngineView::loadingChanged, &context,
                     [&status](const QWebEngineLoadingInfo &info) {
                         if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                             status = info.status();
                     });
    m_view->setUrl(url);
    return QTest::qWaitFor([&status] { return status != -1; }, timeoutMs)
           && status == QWebEngineLoadingInfo::LoadSucceededStatus;
}

void WebViewHost::destroyView()
{
    delete m_view;
    // Cleared so that the destructor's own call deletes nothing a second time.
    m_view = nullptr;
}
