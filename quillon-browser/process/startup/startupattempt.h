#pragma once

#include "process/startup/startupendpointcheck.h"

#include "foundation/enums.h"

#include <QPointer>
#include <QString>

class I2pSession;
struct HandedStartupDocument;
class QObject;

// One run of the start-up check as main drives it: on the I2P route the
// router is started first and the check goes through its gate, else through
// the current application proxy; then the web profiles are isolated on the
// I2P route, the configuration document saved and SystemVars loaded from it.
// Main thread only.
class StartupAttempt
{
public:
    // window: the start-up window or none; with a window the check can be
    // cancelled mid-request. i2pSession: the I2P route's session, or none.
    // handed: the case manager's document, checked in place of a fetched one;
    // none (or one not handed) fetches the domain's document.
    StartupAttempt(QObject *window, StartupEndpointCheck::Cancellation *cancellation,
                   const QString &domain, Enums::AppTypes appType,
                   I2pSession *i2pSession = nullptr,
                   const HandedStartupDocument *handed = nullptr);

    StartupEndpointCheck::Result operator()() const;

    // Saves the document indented and atomically as the local copy of the
    // configuration, then reloads SystemVars from it (its IP services anew).
    static QString adoptConfiguration(const QJsonDocument &document, const QString &domain,
                                      Enums::AppTypes appType);

private:
    bool isCancelled() const;
    // Starts the router unless it is ready, and waits for ready or failed.
    bool startI2p() const;
    // Both default web profiles go through the session's gate.
    QString isolateI2pProfiles() const;

    QPointer<QObject> m_window;
    QPointer<StartupEndpointCheck::Cancellation> m_cancellation;
    QString m_domain;
    Enums::AppTypes m_appType;
    QPointer<I2pSession> m_i2p;
    const HandedStartupDocument *m_handed;
};
