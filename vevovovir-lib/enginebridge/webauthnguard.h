#pragma once

#include "vevovovirlib_global.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QQuickWebEngineView;
class QWebEngineScript;

// Lets the browser end pending web-authentication requests (navigator.
// credentials.create/get) before it quits, so no page waits on an
// authenticator while the process goes away.
//
// A script at document creation in every frame of an attached view, in the
// page's own world (the page's navigator.credentials is the one to wrap),
// gives each call an abort controller of ours, chained to the page's own
// signal. Frames report calls starting and settling through console messages
// that carry a random token; shutdown posts the token to every frame of every
// attached view, which aborts their pending calls and rejects later ones.
// Documents that load after shutdown began reject at once.
//
// One guard per process; GUI thread only.
class VEVOVOVIRLIB_EXPORT WebAuthnGuard : public QObject
{
    Q_OBJECT

public:
    static WebAuthnGuard *instance();

    // Guards the documents the view loads from now on.
    void attachView(QQuickWebEngineView *view);

    // Aborts every pending request and refuses new ones; returns how many
    // requests it aborted.
    static int beginWebAuthnShutdown();
    // Aborts again what has not settled yet; returns the number still pending.
    static int cancelPendingWebAuthnOperationsForShutdown();

    int pendingOperations() const;

private:
    WebAuthnGuard();

    QWebEngineScript guardScript() const;
    void installScript(QQuickWebEngineView *view);
    void readConsoleMessage(QQuickWebEngineView *view, const QString &message);
    void abortAll();

    const QString m_token;
    bool m_shuttingDown = false;
    QHash<QQuickWebEngineView *, QSet<QString>> m_pending; // operation keys per view
};
