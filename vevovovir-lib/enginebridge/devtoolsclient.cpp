#include "devtoolsclient.h"

DevToolsClient *DevToolsClient::instance()
{
    static DevToolsClient *client = new DevToolsClient;
    return client;
}

DevToolsClient::DevToolsClient() = default;

DevToolsClient::~DevToolsClient() = default;

bool DevToolsClient::isAvailable() const
{
    return m_available;
}

void DevToolsClient::send(const QString &, const QJsonObject &, const QString &, Reply reply)
{
    if (reply)
        reply({}, QStringLiteral("devtools unavailable"));
}

void DevToolsClient::setCommandTimeout(int milliseconds)
{
    m_commandTimeout = milliseconds;
}

void DevToolsClient::setReconnectAttempts(int attempts)
{
    m_reconnectAttempts = attempts;
}

bool DevToolsClient::isGivenUp() const
{
    return m_givenUp;
}

quint16 DevToolsClient::localPort() const
{
    return 0;
}
