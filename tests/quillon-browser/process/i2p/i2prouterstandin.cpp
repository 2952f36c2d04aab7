#include "i2prouterstandin.h"

#include "process/i2p/i2psession.h"

#include "foundation/filesystemutil.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

const char recordingScript[] =
    "#!/bin/sh\n"
    "{ printf '%s\\n' \"$@\"; echo \"QUILLON_PARENT_PIPE=$QUILLON_PARENT_PIPE\";\n"
    "  echo \"NORVA_TOKEN=${NORVA_TOKEN:-}\"; echo \"PWD=$PWD\"; } > '%1.tmp'\n"
    "mv '%1.tmp' '%1'\n";

LocalHttpServer::Response jsonReply(const QJsonObject &top)
{
    LocalHttpServer::Response response;
    response.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    response.body = QJsonDocument(top).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace

const QString I2pRouterStandIn::outproxy =
    QStringLiteral("http://exitabcdefghijklmnopqrstuvwxyz234567abcdefghijklmn.b32.i2p");

I2pRouterStandIn::I2pRouterStandIn(Behaviour behaviour)
    : m_previousUserDataDir(FileSystemUtil::UserDataDir)
{
    FileSystemUtil::UserDataDir = m_root.filePath(QStringLiteral("user"));
    QDir(m_root.path()).mkpath(QStringLiteral("certificates"));
    QString script = QString::fromLatin1(recordingScript)
                         .arg(m_root.filePath(QStringLiteral("recorded.txt")));
    if (behaviour == Behaviour::Run)
        script += QStringLiteral("exec sleep 600\n");
    else if (behaviour == Behaviour::ExitAtOnce)
        script += QStringLiteral("exit 3\n");
    else
        script.replace(QStringLiteral("#!/bin/sh"), QStringLiteral("#!/nonexistent/interpreter"));
    QFile file(m_root.filePath(QStringLiteral("router.sh")));
    if (file.open(QIODevice::WriteOnly))
        file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

I2pRouterStandIn::~I2pRouterStandIn()
{
    FileSystemUtil::UserDataDir = m_previousUserDataDir;
}

I2pRouterSettings I2pRouterStandIn::settings(int readinessLimitMs) const
{
    I2pRouterSettings settings;
    settings.program = m_root.filePath(QStringLiteral("router.sh"));
    settings.certificatesDir = m_root.filePath(QStringLiteral("certificates"));
    settings.readinessLimitMs = readinessLimitMs;
    return settings;
}

QString I2pRouterStandIn::root() const
{
    return m_root.path();
}

QStringList I2pRouterStandIn::recordedLines() const
{
    return QString::fromUtf8(readFile(m_root.filePath(QStringLiteral("recorded.txt"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString I2pRouterStandIn::sessionFolder() const
{
    const QDir runtime(FileSystemUtil::getUserFileName(QStringLiteral("i2p-runtime")));
    const QStringList sessions =
        runtime.entryList({QStringLiteral("session-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    return sessions.size() == 1 ? QDir::cleanPath(runtime.filePath(sessions.first())) : QString();
}

QString I2pRouterStandIn::configured(const QString &key) const
{
    const QSettings configuration(sessionFolder() + QStringLiteral("/i2pd.conf"),
                                  QSettings::IniFormat);
    return configuration.value(key).toString();
}

bool I2pRouterStandIn::startControl(const QList<LocalHttpServer::Response> &replies,
                                    bool foreignCertificate)
{
    m_control.setResponses(QByteArrayLiteral("/"), replies);
    const quint16 port = configured(QStringLiteral("i2pcontrol/port")).toUShort();
    if (port == 0 || !m_control.listenTls(port))
        return false;
    const QByteArray pem = foreignCertificate ? SelfSignedCertificate::create().toPem()
                                              : m_control.certificate().toPem();
    QFile file(sessionFolder() + QStringLiteral("/i2pcontrol.crt.pem"));
    return file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size();
}

LocalHttpServer &I2pRouterStandIn::control()
{
    return m_control;
}

LocalHttpServer::Response I2pRouterStandIn::authReply(const QString &token)
{
    return jsonReply({{QStringLiteral("id"), 1},
                      {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                      {QStringLiteral("result"),
                       QJsonObject{{QStringLiteral("API"), 1}, {QStringLiteral("Token"), token}}}});
}

LocalHttpServer::Response I2pRouterStandIn::infoReply(const QJsonValue &version,
                                                      const QJsonValue &status,
                                                      const QJsonValue &addressBook)
{
    QJsonObject result{{QStringLiteral("i2p.router.version"), version},
                       {QStringLiteral("i2p.router.status"), status}};
    if (!addressBook.isUndefined())
        result.insert(QStringLiteral("i2p.addressbook.ready"), addressBook);
    return jsonReply({{QStringLiteral("id"), 1},
                      {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                      {QStringLiteral("result"), result}});
}

LocalHttpServer::Response I2pRouterStandIn::errorReply()
{
    return jsonReply({{QStringLiteral("id"), 1},
                      {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                      {QStringLiteral("error"),
                       QJsonObject{{QStringLiteral("code"), -32003},
                                   {QStringLiteral("message"), QStringLiteral("Invalid token")}}}});
}

std::unique_ptr<I2pSession>
I2pRouterStandIn::startSession(const QList<LocalHttpServer::Response> &replies,
                               bool foreignCertificate, int readinessLimitMs)
{
    auto session = std::make_unique<I2pSession>(nullptr, outproxy);
    session->setRouterSettings(settings(readinessLimitMs));
    session->start();
    if (!session->busy || !startControl(replies, foreignCertificate))
        return nullptr;
    return session;
}

std::unique_ptr<I2pSession> I2pRouterStandIn::startReadySession()
{
    auto session = startSession({authReply(QStringLiteral("token")),
                                 infoReply(I2pRouterSettings::packagedVersion(), QStringLiteral("1"))});
    if (!session || !waitUntil(*session, [&session] { return session->ready; }))
        return nullptr;
    return session;
}

bool I2pRouterStandIn::listenAsRouterProxy(LocalHttpServer &server) const
{
    return server.listen(configured(QStringLiteral("httpproxy/port")).toUShort());
}

bool I2pRouterStandIn::waitUntil(const I2pSession &session, const std::function<bool()> &condition,
                                 int timeoutMs)
{
    return SignalWait::until(&session, &I2pSession::changed, condition, timeoutMs);
}
