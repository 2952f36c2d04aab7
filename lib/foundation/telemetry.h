#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"

#include <QString>

class QNetworkRequest;

// Reports events of the product's life to the telemetry service (address:
// SystemVars::telemetry). Each event is one POST; failures are only logged and
// no request outlives its 15 s deadline. A value class without locking: call
// it from one thread, whose event loop runs background sends.
class NORVALIB_EXPORT Telemetry
{
public:
    // An empty session id gets a new braced UUID.
    Telemetry(const bool &enabled, const QString &mainHash, const QString &browserHash,
              const QString &launcherHash, const QString &version, const QString &hardwareId,
              const QString &sessionId);

    // The key the service authenticates the product by; a built-in default
    // that a deployment may replace. Never logged. Thread-safe.
    static QString apiKey();
    static void setApiKey(const QString &key);
    static const QString DefaultApiKey;

    static constexpr int DeadlineMs = 15000;

    // Sends one event. In the background it returns at once and the answer is
    // handled by the calling thread's event loop; otherwise it waits (in a
    // local event loop) until the request ends or its deadline passes.
    void send(const Enums::TelemetryActionTypes &action, const QString &details,
              const QString &crash, const bool &background) const;

    QString sessionId() const;

private:
    QNetworkRequest buildRequest(Enums::TelemetryActionTypes action) const;
    static QByteArray buildBody(const QString &details, const QString &crash);

    QString m_sessionId;
    QString m_mainHash;
    QString m_launcherHash;
    QString m_browserHash;
    QString m_appCode;
    QString m_version;
    QString m_hardwareId;
    bool m_enabled = false;
    Enums::AppTypes m_appType = Enums::AppTypes::Sablonet;
};
