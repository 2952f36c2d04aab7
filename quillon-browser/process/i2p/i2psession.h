#pragma once

#include "process/i2p/i2proutersettings.h"

#include "foundation/toolprocess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class QNetworkReply;
class QSslCertificate;
class QTcpSocket;

// The browser's I2P route: an i2pd router owned for the run in a private,
// fresh session folder, its readiness learnt through the router's I2PControl
// interface, and one local HTTP proxy address (the gate) that refuses traffic
// until the router is ready and relays to the router's HTTP proxy afterwards.
// A failure is final for the run until start() is called again.
// Main thread only.
class I2pSession : public QObject
{
    Q_OBJECT

public:
    explicit I2pSession(QObject *parent = nullptr, const QString &outproxy = QString());
    ~I2pSession() override;

    // "network/outproxy" of "quillon-i2p.ini", else the deployment's built-in
    // outproxy (empty when the build names none).
    static QString defaultOutproxy();

    // Takes effect at the next start(); by default I2pRouterSettings::fromSettings().
    void setRouterSettings(const I2pRouterSettings &settings);

    // Starts a fresh router; the outcome arrives through changed() and the flags.
    void start();
    // Ends the router, its control requests and every relayed connection.
    void stop();
    // HTTP proxy at the gate's port on 127.0.0.1; port 1 when the gate is not
    // listening, so that nothing is reached.
    QNetworkProxy proxy() const;
    // Records the reason, stops everything and leaves the session failed.
    void fail(const QString &reason);

    // Failure history: {"time", "reason"} objects, at most 256.
    QJsonArray failureEvents() const;

    // Read by main after each changed().
    bool ready = false;
    bool failed = false;
    bool busy = false;
    // False while ready when the router does not report its address book:
    // the route then runs on tunnels alone and name resolution is unconfirmed.
    bool nameResolutionConfirmed = false;
    QString statusText;

signals:
    void changed();

private:
    // Session and router (i2psession.cpp).
    void setState(bool isReady, bool isFailed, bool isBusy, const QString &text);
    bool prepareSessionFolder();
    bool prepareRouter();
    bool writeConfiguration();
    void setRouterCommand();
    void launchRouter();
    void onRouterStarted();
    void onRouterError();
    void onRouterFinished(int exitCode);
    void abortGateConnections();
    static bool isValidOutproxy(const QString &text);
    static bool writePrivateFile(const QString &path, const QByteArray &bytes);

    // Readiness through I2PControl (i2psessioncontrol.cpp).
    void poll();
    QSslCertificate trustedCertificate() const;
    void sendControlRequest(const QSslCertificate &trusted);
    void onControlReply(QNetworkReply *reply, bool authentication);
    void noteControlFailure();
    void evaluateRouterInfo(const QJsonObject &result);
    void becomeReady(bool addressBookReported);
    void reportLoss(int status);
    void reportProgress(int status);

    // Local gate (i2psessiongate.cpp).
    void onGateConnection();
    void refuse(QTcpSocket *client);
    void relay(QTcpSocket *client);
    static void pumpGate(QTcpSocket *source, QTcpSocket *destination);

    QTcpServer gate;
    ToolProcess router;
    QNetworkAccessManager control;
    QPointer<QNetworkReply> pendingReply;
    QTimer pollTimer;
    QElapsedTimer startClock;
    std::unique_ptr<QTemporaryDir> sessionDir;
    QString outproxy;
    QString controlPassword;
    QString controlToken;
    QJsonArray events;
    I2pRouterSettings settings;
    quint16 httpProxyPort = 0;
    quint16 controlPort = 0;
    int controlFailures = 0;
    bool stopped = false;
};
