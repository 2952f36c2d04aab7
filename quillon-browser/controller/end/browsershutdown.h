#pragma once

#include <QLoggingCategory>
#include <QString>

class QObject;

// Shutdown lines; the browser log writes them even when logging is off.
Q_DECLARE_LOGGING_CATEGORY(lcBrowserShutdown) // "sablonet.browser.shutdown"

// Aborts the pending web-authentication requests of every guarded view and
// refuses new ones, so no page waits on an authenticator while the browser ends.
void beginAuthenticationShutdown(const QString &acquisitionId);

// The last step of every session: gives what is still pending at most 2 s,
// polled every 100 ms, then quits the event loop with 0. The drain belongs to
// owner.
void finishBrowserShutdown(QObject *owner, const QString &acquisitionId);
