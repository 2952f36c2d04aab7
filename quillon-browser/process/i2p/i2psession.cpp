/*
 * Runs one i2pd process per start() and ties its life to a session folder, two local ports and a
 * control password. start() clears the previous run, checks the settings, prepares folder, ports
 * and configuration, and launches the process; once it runs, a timer polls it until the session is
 * ready and goes on watching it afterwards. Failures of a run go through fail(), which records the
 * reason, stops everything and announces the new state through changed(). The stopped flag tells
 * the process handlers and the poll that an end was wanted, so it must be set before the process
 * is killed.
 */
#include "process/i2p/i2psession.h"

#include "process/i2p/i2plog.h"

#include "foundation/checkedsavefile.h"
#include "foundation/childprocessenvironment.h"
#include "foundation/filesystemutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

constexpr int pollIntervalMs = 2000;
// Longest time stop() blocks the main thread after killing the router.
constexpr int routerStopWaitMs = 1500;
constexpr int maxFailureEvents = 256;
constexpr auto ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                 | QFileDevice::ExeOwner;

// i2pd 2.45.1 refuses unknown options, so the template holds only options it knows.
const char configurationTemplate[] = "daemon = false\n"
                                     "service = false\n"
                                     "log = stdout\n"
                                     "loglevel = none\n"
                                     "notransit = true\n"
                                     "[http]\n"
                                     "enabled = false\n"
                                     "[httpproxy]\n"
                                     "enabled = true\n"
                                     "address = 127.0.0.1\n"
                                     "port = %1\n"
                                     "outproxy = %2\n"
                                     "addresshelper = false\n"
                                     "[socksproxy]\n"
                                     "enabled = false\n"
                                     "[sam]\n"
                                     "enabled = false\n"
                                     "[bob]\n"
                                     "enabled = false\n"
                                     "[i2cp]\n"
                                     "enabled = false\n"
                                     "[upnp]\n"
                                     "enabled = false\n"
                                     "[reseed]\n"
                                     "verify = true\n"
                                     "[i2pcontrol]\n"
                                     "enabled = true\n"
                                     "address = 127.0.0.1\n"
                                     "port = %3\n"
                                     "password = %4\n";

} // namespace

I2pSession::I2pSession(QObject *parent, const QString &outproxyUrl)
    : QObject(parent),
      outproxy(outproxyUrl.isEmpty() ? defaultOutproxy() : outproxyUrl),
      settings(I2pRouterSettings::fromSettings())
{
    // Keeps an application-wide proxy away from the local listener and from the control requests
    // to 127.0.0.1.
    gate.setProxy(QNetworkProxy::NoProxy);
    control.setProxy(QNetworkProxy::NoProxy);
    pollTimer.setInterval(pollIntervalMs);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &I2pSession::stop);
    connect(&gate, &QTcpServer::newConnection, this, &I2pSession::onGateConnection);
    connect(&pollTimer, &QTimer::timeout, this, &I2pSession::poll);
    connect(&router, &QProcess::started, this, &I2pSession::onRouterStarted);
    connect(&router, &QProcess::errorOccurred, this, &I2pSession::onRouterError);
    connect(&router, &QProcess::finished, this, &I2pSession::onRouterFinished);
    // Port 0 lets the system choose a free port. stop() does not close the gate, so proxy() keeps
    // the same address when the router is restarted.
    gate.listen(QHostAddress::LocalHost, 0);
}

I2pSession::~I2pSession()
{
    stop();
    // The process object is a member and is destroyed after this body, so its late signals must
    // not reach a session that is already being torn down.
    router.disconnect(this);
    // Never delete the folder under a router that would not end.
    if (router.state() != QProcess::NotRunning && sessionDir)
        sessionDir->setAutoRemove(false);
}

QString I2pSession::defaultOutproxy()
{
    const QSettings file(I2pRouterSettings::settingsFilePath(), QSettings::IniFormat);
    return file.value(QStringLiteral("network/outproxy"), QStringLiteral(SABLONET_I2P_OUTPROXY))
        .toString();
}

void I2pSession::setRouterSettings(const I2pRouterSettings &routerSettings)
{
    settings = routerSettings;
}

void I2pSession::start()
{
    stop();
    // stop() waits only a limited time, so the old process may still be alive, and one QProcess
    // cannot run two programs. The state is set without fail(), which keeps this refusal out of
    // the failure history.
    if (router.state() != QProcess::NotRunning) {
        setState(false, true, false,
                 tr("The previous I2P process is still stopping. Retry shortly."));
        return;
    }
    controlFailures = 0;
    // The constructor opens the gate without reporting a failure; it shows up here.
    if (!gate.isListening() || !isValidOutproxy(outproxy)) {
        fail(tr("I2P requires an available local port and a valid .i2p outproxy URL."));
        return;
    }
    if (!settings.isComplete()) {
        fail(tr("The bundled i2pd %1 runtime is missing or incomplete.").arg(settings.version));
        return;
    }
    // Both steps call fail() themselves, so a false result needs no further handling.
    if (prepareSessionFolder() && prepareRouter())
        launchRouter();
}

// Clears the flags without emitting changed() and leaves failed and statusText as they were; a
// caller that wants the new state announced calls setState() afterwards. Repeated calls do no
// harm, since each step copes with work already done.
void I2pSession::stop()
{
    ready = false;
    nameResolutionConfirmed = false;
    // Set before the kill, because QProcess can emit its error and finished signals during the
    // wait below, and their handlers would otherwise record a failure.
    stopped = true;
    busy = false;
    pollTimer.stop();
    if (pendingReply) {
        QNetworkReply *reply = pendingReply;
        // The member is cleared and the reply disconnected before abort(), which emits finished
        // and would otherwise run onControlReply() in the middle of the stop.
        pendingReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    abortGateConnections();
    if (router.state() != QProcess::NotRunning) {
        router.kill();
        router.waitForFinished(routerStopWaitMs);
    }
    // Resetting the pointer deletes the folder, so it waits until the router has ended. If the
    // router outlives the wait, the folder stays until a later stop() finds the process gone.
    if (router.state() == QProcess::NotRunning)
        sessionDir.reset();
    // The token belongs to the ended router; an empty one makes the next run authenticate first.
    controlToken.clear();
}

QNetworkProxy I2pSession::proxy() const
{
    const quint16 port = gate.isListening() ? gate.serverPort() : 1;
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port);
}

void I2pSession::fail(const QString &reason)
{
    // Once the list is full the earliest events are kept and later ones are only logged.
    if (events.size() < maxFailureEvents) {
        events.append(QJsonObject{
            {QStringLiteral("time"),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
            {QStringLiteral("reason"), reason}});
    }
    qCWarning(lcI2p).noquote() << "I2P session failed:" << reason;
    // stop() has to come before setState(), so that listeners of changed() find the router already
    // stopped.
    stop();
    setState(false, true, false, reason);
}

QJsonArray I2pSession::failureEvents() const
{
    return events;
}

void I2pSession::setState(bool isReady, bool isFailed, bool isBusy, const QString &text)
{
    // All values are written before the signal, so a slot that reads them sees one consistent
    // state.
    ready = isReady;
    failed = isFailed;
    busy = isBusy;
    statusText = text;
    emit changed();
}

bool I2pSession::prepareSessionFolder()
{
    // The sessions hold the control password: every folder on the way is the owner's alone.
    const QString root = FileSystemUtil::getUserFileName(QStringLiteral("i2p-runtime"));
    // mkpath() also succeeds for an existing folder, so the permissions are set again on every
    // start.
    if (!QDir().mkpath(root) || !QFile::setPermissions(root, ownerOnlyFolder)) {
        fail(tr("Cannot create the I2P runtime directory."));
        return false;
    }
    sessionDir = std::make_unique<QTemporaryDir>(root + QStringLiteral("/session-XXXXXX"));
    if (!sessionDir->isValid() || !QFile::setPermissions(sessionDir->path(), ownerOnlyFolder)) {
        sessionDir.reset();
        fail(tr("Cannot create an isolated I2P session."));
        return false;
    }
    return true;
}

bool I2pSession::prepareRouter()
{
    // Held until the router's arguments are set, so that nothing else takes the ports.
    QTcpServer proxyPortHolder;
    QTcpServer controlPortHolder;
    proxyPortHolder.setProxy(QNetworkProxy::NoProxy);
    controlPortHolder.setProxy(QNetworkProxy::NoProxy);
    // Both listeners are open at once, so the system cannot hand out the same port twice. They
    // close when this function returns, before launchRouter() lets i2pd bind the two ports.
    if (!proxyPortHolder.listen(QHostAddress::LocalHost, 0)
        || !controlPortHolder.listen(QHostAddress::LocalHost, 0)) {
        fail(tr("No local ports are available for I2P."));
        return false;
    }
    httpProxyPort = proxyPortHolder.serverPort();
    controlPort = controlPortHolder.serverPort();
    // New for each start; the router reads it from its configuration file and the Authenticate
    // request sends it back.
    controlPassword = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!writeConfiguration()) {
        fail(tr("Cannot write I2P configuration."));
        return false;
    }
    setRouterCommand();
    return true;
}

bool I2pSession::writeConfiguration()
{
    // The arg() overload with several strings replaces all markers in one pass, so a percent
    // sequence inside the outproxy text is not taken for a marker.
    const QString configuration =
        QString::fromLatin1(configurationTemplate)
            .arg(QString::number(httpProxyPort), outproxy, QString::number(controlPort),
                 controlPassword);
    // setRouterCommand() names both files on the command line, so they must exist before the
    // launch.
    return writePrivateFile(sessionDir->filePath(QStringLiteral("i2pd.conf")),
                            configuration.toUtf8())
           && writePrivateFile(sessionDir->filePath(QStringLiteral("tunnels.conf")),
                               QByteArrayLiteral("# No application tunnels\n"));
}

void I2pSession::setRouterCommand()
{
    const QString folder = sessionDir->path();
    // The router needs none of the session's secrets that the browser was handed.
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    environment.insert(QStringLiteral("QUILLON_PARENT_PIPE"), QStringLiteral("1"));
    router.setProcessEnvironment(environment);
    router.setWorkingDirectory(folder);
    router.setProgram(settings.program);
    router.setArguments({QStringLiteral("--datadir=") + folder,
                         QStringLiteral("--conf=") + folder + QStringLiteral("/i2pd.conf"),
                         QStringLiteral("--tunconf=") + folder + QStringLiteral("/tunnels.conf"),
                         QStringLiteral("--tunnelsdir=") + folder + QStringLiteral("/tunnels.d"),
                         QStringLiteral("--certsdir=") + settings.certificatesDir});
    // Nothing reads the router's output, and without a redirection QProcess would keep it in
    // memory.
    router.setStandardOutputFile(QProcess::nullDevice());
    router.setStandardErrorFile(QProcess::nullDevice());
}

void I2pSession::launchRouter()
{
    // Cleared before the process starts, so that an error of the launch itself is not ignored by
    // onRouterError().
    stopped = false;
    // poll() measures the readiness limit from here, so the time the process takes to start counts
    // too.
    startClock.start();
    setState(false, false, true, tr("I2P: starting..."));
    qCInfo(lcI2p).noquote() << "Starting the I2P router" << settings.program << "in"
                            << sessionDir->path();
    router.start(QIODevice::ReadWrite);
}

void I2pSession::onRouterStarted()
{
    if (stopped)
        return;
    setState(false, false, true, tr("I2P: connecting to the network..."));
    pollTimer.start();
    // The timer first fires after a full interval, so one poll is made at once.
    poll();
}

void I2pSession::onRouterError()
{
    // A crash raises both errorOccurred and finished. Whichever handler runs first calls fail(),
    // which sets stopped, so the other one adds no second event.
    if (!stopped)
        fail(tr("I2P could not start or stopped unexpectedly."));
}

void I2pSession::onRouterFinished(int exitCode)
{
    if (!stopped)
        fail(tr("I2P process exited (code %1). Retry the connection.").arg(exitCode));
}

void I2pSession::abortGateConnections()
{
    // QTcpServer makes itself the parent of the sockets it accepts, so the open clients are found
    // among its direct children.
    const auto clients = gate.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *client : clients) {
        for (QTcpSocket *upstream : client->findChildren<QTcpSocket *>()) {
            // Disconnecting first keeps abort() from running handlers attached to a socket that is
            // being taken down.
            upstream->disconnect();
            upstream->abort();
        }
        client->disconnect();
        client->abort();
        // Also frees the upstream sockets, which are children of the client.
        client->deleteLater();
    }
}

bool I2pSession::isValidOutproxy(const QString &text)
{
    // The text is written into i2pd.conf as it stands, where a line break would begin another
    // option.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    // An empty text is refused as well, because an empty QUrl is not valid; a session therefore
    // needs an outproxy to start.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host(QUrl::FullyDecoded);
    const bool blank = std::any_of(host.cbegin(), host.cend(),
                                   [](QChar character) { return character.isSpace(); });
    if (!host.endsWith(QLatin1String(".i2p"), Qt::CaseInsensitive) || blank)
        return false;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString path = url.path();
    const int port = url.port(80);
    return (path.isEmpty() || path == QLatin1String("/")) && port >= 1 && port <= 65535;
}

bool I2pSession::writePrivateFile(const QString &path, const QByteArray &bytes)
{
    CheckedSaveFile file(path);
    // The chain stops at the first failure, so a short write is never committed. Permissions are
    // narrowed before the bytes are written, because i2pd.conf holds the control password.
    return file.open(QIODevice::WriteOnly)
           && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && file.write(bytes) == bytes.size() && file.commit();
}
