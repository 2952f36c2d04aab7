#pragma once

#include "process/startup/startupendpointcheckcancellation.h"

#include <QPointer>
#include <QString>

class QObject;

// After a failed start-up check: asks the investigator whether to try again,
// in the start-up window (its Retry and Close) or, without one, in a message
// box. Main thread only.
class StartupFailureHandler
{
public:
    StartupFailureHandler(QObject *window, StartupEndpointCheck::Cancellation *cancellation);

    // Whether to run the attempt again.
    bool operator()(const QString &error) const;

private:
    bool askWindow(const QString &error) const;
    static bool askMessageBox(const QString &error);

    QPointer<QObject> m_window;
    QPointer<StartupEndpointCheck::Cancellation> m_cancellation;
};
