#include "startupservices.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

StartupServices::StartupServices()
{
    m_ready = m_services.listen() && m_manager.listen(m_folder.filePath("startup"));
    m_services.setResponse(documentTarget(), 200, QJsonDocument(document()).toJson());
    m_services.setResponse("/ip", 200, "{\"ip\": \"198.51.100.7\", \"ciso2\": \"DE\"}");
    QObject::connect(&m_manager, &QLocalServer::newConnection, &m_manager, [this] { accept(); });
}

void StartupServices::accept()
{
    QLocalSocket *socket = m_manager.nextPendingConnection();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        m_received += socket->readAll();
        if (!m_received.endsWith('\n'))
            return;
        m_readyAt = QDateTime::currentMSecsSinceEpoch();
        socket->write(m_answer);
    });
}

bool StartupServices::isReady() const
{
    return m_ready;
}

QByteArray StartupServices::documentTarget()
{
    return "/startup.example/domain_info.json";
}

QString StartupServices::ipServiceUrl() const
{
    return m_services.url(QStringLiteral("/ip"));
}

QJsonObject StartupServices::document() const
{
    return QJsonObject{{"ip", QJsonArray{ipServiceUrl()}}};
}

void StartupServices::withdrawDocument()
{
    m_services.setResponse(documentTarget(), 404, QByteArray());
}

QString StartupServices::documentUrlTemplate() const
{
    return m_services.url(QStringLiteral("/%1/domain_info.json"));
}

QString StartupServices::channel() const
{
    return m_manager.fullServerName();
}

QList<QByteArray> StartupServices::targets() const
{
    QList<QByteArray> targets;
    for (const LocalHttpServer::Request &request : m_services.requests())
        targets.append(request.target);
    return targets;
}

void StartupServices::answerWith(const QByteArray &answer)
{
    m_answer = answer;
}

QByteArray StartupServices::received() const
{
    return m_received;
}

qint64 StartupServices::readyAtMs() const
{
    return m_readyAt;
}
