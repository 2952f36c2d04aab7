#pragma once

#include "vevovovirlib_global.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

// The DevTools sessions of the pages the layer observes. Every page target is
// auto-attached in flat mode; a target of a registered profile gets
// Network.enable and is resumed, any other target is resumed and detached at once.
// Targets are tied to Qt objects by their browser context (one per profile) and,
// for views, by a token the view's page holds in an isolated world.
// Thread: GUI thread only.
class VEVOVOVIRLIB_EXPORT DevToolsSessionRegistry : public QObject
{
    Q_OBJECT

public:
    static DevToolsSessionRegistry *instance();
    ~DevToolsSessionRegistry() override;

    // Pages of a registered profile are observed (QQuickWebEngineProfile* or
    // QWebEngineProfile*, keyed by object; storageName is what requests report as
    // profileStorageName).
    void registerProfile(QObject *profile, const QString &storageName);
    void unregisterProfile(QObject *profile);
    // A view (QQuickWebEngineView* or QWebEnginePage*) whose target must be known
    // (TLS, frames).
    void registerView(QObject *view, QObject *profile);
    // Empty until known.
    QString sessionForView(QObject *view) const;
    // Null: not observed.
    QObject *profileForSession(const QString &sessionId) const;
    QObject *viewForSession(const QString &sessionId) const;
    // The storage name given for the profile; empty when not registered.
    QString storageNameForProfile(QObject *profile) const;
    // Auto-attach is in force on the current connection.
    bool isReady() const;

signals:
    void sessionAttached(const QString &sessionId, const QString &targetId, QObject *profile);
    void sessionDetached(const QString &sessionId, const QString &reason);
    void viewSessionKnown(QObject *view, const QString &sessionId);
    void readyChanged(bool ready);

private:
    DevToolsSessionRegistry();
};
