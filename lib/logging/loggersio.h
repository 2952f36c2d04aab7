#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <memory>

class SocketIoClient;

// Sends web-traffic and DNS records as the socket.io event "event-logs" to the
// event-log service, authenticated with the investigator's user id. The service
// address must be https/wss (plain http/ws only for loopback hosts).
class NORVALIB_EXPORT LoggerSIO : public QObject
{
    Q_OBJECT

public:
    LoggerSIO(const QString &userId, const QString &address, QObject *parent = nullptr);
    // Deletes the client, which closes the connection.
    ~LoggerSIO() override;

    void log(const QJsonObject &json);
    void logDns(const QJsonObject &json);

private:
    // Runs on the client's network thread; touches no member.
    void onUserPolicyRules(const QByteArray &name, const QJsonValue &message, bool needAck,
                           QJsonArray &ackMessage);

    std::unique_ptr<SocketIoClient> m_client;
};
