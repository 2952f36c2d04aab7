#pragma once

#include "process/i2p/i2proutersettings.h"

#include "localhttpserver.h"

#include <QJsonValue>
#include <functional>
#include <memory>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// What the I2P session's tests run in place of i2pd, which would join the I2P
// network: a small script that records its command line and environment,
// and a stand-in I2PControl server over https on the control port the session
// chose, presenting the certificate the script's session folder names.
// The user-data folder points into a temporary folder while the object lives.
class I2pSession;

class I2pRouterStandIn
{
public:
    enum class Behaviour {
        Run,        // records, then runs until killed
        ExitAtOnce, // records, then exits with code 3
        CannotRun,  // an executable whose interpreter does not exist
    };

    explicit I2pRouterStandIn(Behaviour behaviour = Behaviour::Run);
    ~I2pRouterStandIn();

    // The script as the router, certificates of the temporary folder, the
    // packaged version; readiness limited as given.
    I2pRouterSettings settings(int readinessLimitMs = 300000) const;
    QString root() const;

    // Lines the script recorded: its arguments, then "QUILLON_PARENT_PIPE=",
    // "NORVA_TOKEN=" and "PWD=" with their values; empty until written.
    QStringList recordedLines() const;
    // The one session folder below "i2p-runtime"; empty when there is none.
    QString sessionFolder() const;
    // A value of the session's i2pd.conf, e.g. "i2pcontrol/port".
    QString configured(const QString &key) const;

    // Listens over TLS on the configured control port with the replies in
    // turn (the last repeats) and writes the router's certificate file: its
    // own certificate, or another one when foreignCertificate is set.
    bool startControl(const QList<LocalHttpServer::Response> &replies,
                      bool foreignCertificate = false);
    LocalHttpServer &control();

    // A session on this stand-in, started, whose control server answers with
    // the replies; null when the stand-in could not be set up.
    std::unique_ptr<I2pSession> startSession(const QList<LocalHttpServer::Response> &replies,
                                             bool foreignCertificate = false,
                                             int readinessLimitMs = 300000);
    // The same, waited for until ready on i2pd's reply form (tunnels up, no
    // address book reported); null when it did not become ready.
    std::unique_ptr<I2pSession> startReadySession();
    // Listens as the router's HTTP proxy, on the port the configuration names.
    bool listenAsRouterProxy(LocalHttpServer &server) const;
    // Waits (bounded) until the condition holds, checked on each changed().
    static bool waitUntil(const I2pSession &session, const std::function<bool()> &condition,
                          int timeoutMs = 30000);
    static const QString outproxy;

    static LocalHttpServer::Response authReply(const QString &token);
    static LocalHttpServer::Response infoReply(const QJsonValue &version,
                                               const QJsonValue &status,
                                               const QJsonValue &addressBook = QJsonValue::Undefined);
    static LocalHttpServer::Response errorReply();

private:
    Q_DISABLE_COPY_MOVE(I2pRouterStandIn)

    QTemporaryDir m_root;
    QString m_previousUserDataDir;
    LocalHttpServer m_control;
};
