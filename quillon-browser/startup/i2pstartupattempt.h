#pragma once

#include "startup/startupendpointcheck.h"
#include "startup/startupendpointcheckcancellation.h"
#include "startup/startupendpointcheckresult.h"

#include "foundation/enums.h"

#include <QPointer>
#include <QString>

class I2pSession;
class QObject;

// One run of the start-up check on the I2P route: the owned router is started
// (and awaited) first, the check goes through its gate with the I2P time
// limits, and the browser's profiles are isolated on the gate before the
// configuration document is adopted. Main thread only.
class I2pStartupAttempt
{
public:
    I2pStartupAttempt(I2pSession *session, QObject *window,
                      StartupEndpointCheck::Cancellation *cancellation, const QString &domain,
                      Enums::AppTypes appType);

    StartupEndpointCheck::Result operator()() const;

private:
    bool isCancelled() const;
    // Starts the router unless it is ready and waits for ready or failed.
    void waitForRouter() const;
    // Empty when both default profiles leave through the gate.
    QString isolateProfiles() const;

    QPointer<I2pSession> m_session;
    QPointer<QObject> m_window;
    QPointer<StartupEndpointCheck::Cancellation> m_cancellation;
    QString m_domain;
    Enums::AppTypes m_appType;
};
