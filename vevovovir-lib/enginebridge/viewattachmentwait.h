#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ExtendedUrlRequestInterceptor;
class QTimer;

// Waits until a view's page is observed before anything loads in it: the session
// registry knows the view's DevTools session, its profile is observed, the
// interceptor captures that session, and the engine has answered its Network and
// Fetch set-up (sent is not yet in force: a command still on its way lets the
// first document pass unseen). A set-up the engine refused fails at once. A page
// loaded earlier would be seen from its first requests on only if the engine's
// endpoint, auto-attach and the profile's probe all happened to be quicker.
// A view that never navigated is first given "about:blank": a page attached as it is
// made answers nothing its renderer handles (Runtime, Network.enable) before its first
// navigation, so the registry could never find the view. It sends no request.
// Reports exactly once: attached(), or failed() with the reason when the bound passes
// or the view goes first. GUI thread only.
class VEVOVOVIRLIB_EXPORT ViewAttachmentWait : public QObject
{
    Q_OBJECT

public:
    // view: a QQuickWebEngineView* or QWebEnginePage* of a profile the interceptor is
    // installed on; it is registered with the session registry.
    ViewAttachmentWait(QObject *view, const ExtendedUrlRequestInterceptor *interceptor,
                       int boundMs, QObject *parent = nullptr);

    // Starts the wait; a view observed already reports from the event loop.
    void start();

signals:
    void attached();
    void failed(const QString &reason);

private:
    void giveRenderer();
    void check();
    void finish(bool ok, const QString &reason = {});
    QString missing() const;

    QPointer<QObject> m_view;
    QPointer<const ExtendedUrlRequestInterceptor> m_interceptor;
    QTimer *m_bound;
    bool m_done = false;
};
