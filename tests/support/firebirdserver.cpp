/*
 * Runs a private Firebird server on a loopback port out of a temporary folder. The constructor
 * does everything in a fixed order: build the folder, create the security database with its user,
 * hand the files to the firebird account, start the process. The first step that fails ends the
 * chain and leaves m_running false. Files are created by the embedded engine under the test's own
 * account, so each database must change hands before the server, running as firebird, can work
 * with it; createDatabase does the same for later ones.
 */
#include "firebirdserver.h"

#include "childtie.h"
#include "embeddedfirebird.h"

#include "firebird/firebirdruntime.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char systemDir[] = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// False when there is no such account or the owner cannot be changed, which takes root or an
// equivalent capability.
bool giveToFirebird(const QString &path)
{
    const passwd *account = getpwnam("firebird");
    return account && ::chown(QFile::encodeName(path).constData(), account->pw_uid,
                              account->pw_gid) == 0;
}

} // namespace

FirebirdServer::FirebirdServer(Modules modules)
    : m_modules(modules)
{
    // Base 36 gives digits and lower-case letters only, so the password can stand between quotes
    // in createUser's SQL without escaping.
    m_password = QString::number(QRandomGenerator::global()->generate64(), 36);
    m_port = freePort();
    m_running = m_dir.isValid() && m_port != 0 && prepareFolder() && createUser()
                && handOverFiles() && start();
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

quint16 FirebirdServer::freePort()
{
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // server; a result of 0 means none was found.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool FirebirdServer::prepareFolder()
{
    const QDir dir(m_dir.path());
    const QStringList names = QDir(QString::fromLatin1(systemDir))
                                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const bool ownModules = m_modules == Modules::FullText;
    for (const QString &name : names) {
        // firebird.conf must not be a link: opening it for writing below would follow the link to
        // the installed file. plugins.conf is left out only when the full-text module is installed
        // into the folder.
        if (name != QLatin1String("firebird.conf")
            && !(ownModules && name == QLatin1String("plugins.conf"))
            && !QFile::link(QString::fromLatin1(systemDir) + QLatin1Char('/') + name,
                            dir.filePath(name)))
            return (m_error = QStringLiteral("cannot link ") + name), false;
    }
    if (ownModules && !FirebirdRuntime::installFullTextModule(m_dir.path(), &m_error))
        return false;
    QFile conf(dir.filePath(QStringLiteral("firebird.conf")));
    // The port must be the one start() probes, and the security database the file createUser()
    // makes.
    const QByteArray text = "RemoteServicePort = " + QByteArray::number(m_port)
                            + "\nRemoteBindAddress = 127.0.0.1\nServerMode = Super\n"
                            + "SecurityDatabase = "
                            + QFile::encodeName(dir.filePath(QStringLiteral("security.fdb")))
                            + '\n';
    if (!conf.open(QIODevice::WriteOnly) || conf.write(text) != text.size())
        return (m_error = conf.errorString()), false;
    conf.close();
    // The lock folder has to exist before it is handed over here and before the embedded engine is
    // pointed at it.
    dir.mkpath(QStringLiteral("lock"));
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    const bool owned = giveToFirebird(m_dir.path())
                       && giveToFirebird(dir.filePath(QStringLiteral("lock")));
    if (!owned)
        m_error = QStringLiteral("cannot hand the server folder to the firebird user");
    return owned;
}

QProcessEnvironment FirebirdServer::serverEnvironment() const
{
    // Used for the embedded engine and the server alike: FIREBIRD makes both read the
    // configuration in this folder instead of the installed one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), m_dir.path());
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.path() + QStringLiteral("/lock"));
    return environment;
}

bool FirebirdServer::createUser()
{
    // A security database of its own: the system one stays untouched, and
    // servers of parallel tests do not share it.
    const QString security = QDir(m_dir.path()).filePath(QStringLiteral("security.fdb"));
    const QString sql = QStringLiteral("CREATE USER %1 PASSWORD '%2' USING PLUGIN Srp;")
                            .arg(user(), m_password);
    return EmbeddedFirebird::createDatabase(security, sql, serverEnvironment(), &m_error);
}

bool FirebirdServer::handOverFiles()
{
    const QDir dir(m_dir.path());
    // createUser() ran under the test's account, and so the security database and any lock files
    // belong to that account. Handing over the folders earlier did not cover files made since.
    QStringList paths{dir.filePath(QStringLiteral("security.fdb"))};
    const QDir lock(dir.filePath(QStringLiteral("lock")));
    for (const QString &name : lock.entryList(QDir::Files | QDir::Hidden))
        paths << lock.filePath(name);
    for (const QString &path : std::as_const(paths)) {
        if (!giveToFirebird(path))
            return (m_error = QStringLiteral("cannot hand over ") + path), false;
    }
    return true;
}

bool FirebirdServer::start()
{
    m_process.setProcessEnvironment(serverEnvironment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    tieToThisProcess(m_process);
    // The two variables are repeated through env, so they reach the server whatever runuser does
    // with the environment.
    m_process.start(QStringLiteral("runuser"),
                    {QStringLiteral("-u"), QStringLiteral("firebird"), QStringLiteral("--"),
                     QStringLiteral("env"), QStringLiteral("FIREBIRD=") + m_dir.path(),
                     QStringLiteral("FIREBIRD_LOCK=") + m_dir.path() + QStringLiteral("/lock"),
                     QStringLiteral("/usr/sbin/firebird")});
    if (!m_process.waitForStarted(10000))
        return (m_error = m_process.errorString()), false;
    // A started process only means that runuser runs, so the port is tried until it accepts a
    // connection, for about 15 seconds. An early exit, for example over a bad configuration, ends
    // the wait at once.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    // The merged output of the server is read for the message before the process is stopped.
    m_error = QStringLiteral("server did not listen: ")
              + QString::fromLocal8Bit(m_process.readAll());
    stop();
    return false;
}

QString FirebirdServer::createDatabase(const QString &fileName)
{
    const QString path = QDir(m_dir.path()).filePath(fileName);
    // An empty result means failure, also when the file was created but could not be handed over.
    if (!EmbeddedFirebird::createDatabase(path, QString(), serverEnvironment(), &m_error)
        || !giveToFirebird(path))
        return QString();
    return path;
}

void FirebirdServer::stop()
{
    // Also the way out when the server never started, or when the destructor comes after a failed
    // start that already stopped it.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // runuser passes the signal on to the server and waits for it.
    m_process.terminate();
    // Ten seconds for an orderly end, then a kill. The wait matters in the destructor, as the
    // temporary folder is removed right after it.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_running = false;
}
