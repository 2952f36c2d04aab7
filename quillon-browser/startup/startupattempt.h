#pragma once

#include "startup/startupendpointcheck.h"

#include "foundation/enums.h"

#include <QPointer>
#include <QString>

class QObject;

// One run of the start-up check as main drives it: the check through the
// current application proxy, then the saved configuration document and
// SystemVars loaded from it. Main thread only.
class StartupAttempt
{
public:
    // window: the start-up window or none; with a window the check can be
    // cancelled mid-request.
    StartupAttempt(QObject *window, StartupEndpointCheck::Cancellation *cancellation,
                   const QString &domain, Enums::AppTypes appType);

    StartupEndpointCheck::Result operator()() const;

    // Saves the document indented and atomically as the local copy of the
    // configuration, then reloads SystemVars from it (its IP services anew).
    static QString adoptConfiguration(const QJsonDocument &document, const QString &domain,
                                      Enums::AppTypes appType);

private:
    QPointer<QObject> m_window;
    QPointer<StartupEndpointCheck::Cancellation> m_cancellation;
    QString m_domain;
    Enums::AppTypes m_appType;
};
