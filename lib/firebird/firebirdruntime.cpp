/*
 * Builds a Firebird folder for the program, points the FIREBIRD variable at it and hands out
 * connections. prepare() works under one mutex: links to the system's entries, firebird.conf,
 * plugins.conf, the full-text module and, last, the variable, so a failed step leaves the variable
 * as it was. prepareDefault() wraps it and remembers the first outcome for the process.
 * addConnection() needs the folder in place before the client library starts, so it prepares
 * first, then installs the shutdown check, then registers the connection. That check runs on the
 * library's thread and reads an atomic flag instead of taking the mutex.
 */
#include "firebird/firebirdruntime.h"

#include "foundation/checkedsavefile.h"
#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <ibase.h>

#include <atomic>

const QString FirebirdRuntime::DriverName = QStringLiteral("QIBASE");
const QString FirebirdRuntime::SystemDir =
    QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString FirebirdRuntime::SeedFileName = QStringLiteral("DATABASE.FDB");
const QString FirebirdRuntime::ServerModeLine = QStringLiteral("ServerMode = SuperClassic");
const QString FirebirdRuntime::FullTextModuleName = QStringLiteral("libnorva_fulltext.so");

namespace {

std::atomic<bool> terminationSignalsOwned{false};

// Runs on the client library's shutdown thread; non-zero refuses the shutdown.
int refuseOwnedSignalShutdown(const int reason, const int, void *)
{
    // Both conditions must hold: a shutdown for another reason returns 0 and goes ahead even while
    // the flag is set.
    return reason == fb_shutrsn_signal && terminationSignalsOwned.load() ? 1 : 0;
}

// Guards the files of the runtime folder and the default outcome below. It is not recursive, so
// code holding it must not call prepare() or installFullTextModule().
QMutex runtimeMutex;
bool defaultPrepared = false;
bool defaultResult = false;
QString defaultError;

const QString configFileName = QStringLiteral("firebird.conf");
const QString pluginsFileName = QStringLiteral("plugins.conf");
const QString udrFolderName = QStringLiteral("udr");

// The system's plugins.conf with the UDR modules taken from the runtime's own
// folder.
const QByteArray pluginsConfig = "Plugin = UDR {\n"
                                 "\tModule = $(dir_plugins)/udr_engine\n"
                                 "\tConfig = UDR_config\n"
                                 "}\n"
                                 "\n"
                                 "Config = UDR_config {\n"
                                 "\tpath = $(root)/udr\n"
                                 "}\n";

QByteArray fileContent(const QString &path)
{
    // A missing, unreadable or empty file gives the same empty result, so callers cannot tell
    // these apart.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setError(QString *error, const QString &text)
{
    qCritical() << "FirebirdRuntime" << text;
    if (error)
        *error = text;
}

// Makes path a file of its own holding content, written only when it holds
// something else or is a link (a save file would write through it). Written
// aside and renamed over, so a process that has the old module loaded keeps
// its mapping.
bool ownFile(const QString &path, const QByteArray &content, QString *error)
{
    const bool linked = QFileInfo(path).isSymLink();
    // A link is replaced even when the content behind it is equal. A missing file compares as
    // empty, so content must not be empty if the file is to be created.
    if (!linked && fileContent(path) == content)
        return true;
    if (linked && !QFile::remove(path)) {
        setError(error, QStringLiteral("cannot replace linked ") + path);
        return false;
    }
    QString failure;
    if (!CheckedSaveFile::replace(path, content, &failure)) {
        setError(error, QStringLiteral("cannot write ") + path + QStringLiteral(": ") + failure);
        return false;
    }
    return true;
}

} // namespace

QString FirebirdRuntime::defaultRuntimeDir()
{
    // Without this check an empty base would yield a path relative to the working directory.
    // prepare() turns the empty result down.
    if (FileSystemUtil::AppDataDir.isEmpty())
        return QString();
    return QDir(FileSystemUtil::AppDataDir).filePath(QStringLiteral("Firebird"));
}

QString FirebirdRuntime::seedDatabasePath()
{
    return QDir(FileSystemUtil::InstallDataDir).filePath(SeedFileName);
}

QString FirebirdRuntime::fullTextModulePath()
{
    return QDir(FileSystemUtil::InstallDataDir).filePath(udrFolderName + QLatin1Char('/')
                                                         + FullTextModuleName);
}

bool FirebirdRuntime::prepare(const QString &runtimeDir, QString *error)
{
    QMutexLocker locker(&runtimeMutex);
    if (runtimeDir.isEmpty() || QDir::isRelativePath(runtimeDir)) {
        setError(error, QStringLiteral("runtime folder must be an absolute path: ") + runtimeDir);
        return false;
    }
    if (!QDir().mkpath(runtimeDir)) {
        setError(error, QStringLiteral("cannot create runtime folder ") + runtimeDir);
        return false;
    }
    // Evaluation stops at the first failure. Entries already made stay, and a later run skips
    // those that are in place.
    if (!linkSystemEntries(runtimeDir, error) || !writeConfig(runtimeDir, error)
        || !writePluginsConfig(runtimeDir, error) || !placeFullTextModule(runtimeDir, error))
        return false;
    qputenv("FIREBIRD", QFile::encodeName(QDir::cleanPath(runtimeDir)));
    qInfo() << "FirebirdRuntime prepared" << runtimeDir;
    if (error)
        error->clear();
    return true;
}

bool FirebirdRuntime::prepareDefault(QString *error)
{
    {
        // This lock is released before prepare() is called below, which takes the same mutex and
        // would otherwise wait for itself forever.
        QMutexLocker locker(&runtimeMutex);
        if (defaultPrepared) {
            if (error)
                *error = defaultError;
            return defaultResult;
        }
    }
    QString text;
    const bool result = prepare(defaultRuntimeDir(), &text);
    QMutexLocker locker(&runtimeMutex);
    // Two threads can both get this far, having run prepare() one after the other. The first to
    // arrive stores its outcome and the other reports that one too. A failure is stored as well,
    // so this method does not retry it.
    if (!defaultPrepared) {
        defaultPrepared = true;
        defaultResult = result;
        defaultError = text;
    }
    if (error)
        *error = defaultError;
    return defaultResult;
}

QString FirebirdRuntime::preparedDir()
{
    // A value inherited from the process environment counts too, so it need not come from
    // prepare().
    return qEnvironmentVariable("FIREBIRD");
}

bool FirebirdRuntime::linkSystemEntries(const QString &runtimeDir, QString *error)
{
    const QDir system(SystemDir);
    if (!system.exists()) {
        setError(error, QStringLiteral("Firebird installation not found: ") + SystemDir);
        return false;
    }
    const QDir target(runtimeDir);
    const QStringList names = system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                               | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        // Through a link to the system's firebird.conf, writeConfig() would take over the system's
        // settings; plugins.conf must be the runtime's own file.
        if (name == configFileName || name == pluginsFileName)
            continue;
        const QString link = target.filePath(name);
        const QFileInfo entry(link);
        // exists() follows a link, so a link with a live target is kept here and a broken one goes
        // on to be removed.
        if (entry.exists())
            continue;
        // A link whose target is gone (the system's Firebird was reinstalled
        // elsewhere, or the entry was deleted) is made anew.
        if (entry.isSymLink() && !QFile::remove(link)) {
            setError(error, QStringLiteral("cannot replace broken link ") + link);
            return false;
        }
        if (!QFile::link(system.filePath(name), link)) {
            setError(error, QStringLiteral("cannot link ") + link);
            return false;
        }
    }
    return true;
}

bool FirebirdRuntime::writeConfig(const QString &runtimeDir, QString *error)
{
    const QString path = QDir(runtimeDir).filePath(configFileName);
    // Settings already there (also through a link) are kept; the mode is added.
    QByteArray content = fileContent(path);
    // The whole line must match: with other spacing, as in "ServerMode=SuperClassic", it counts as
    // absent and the line is appended.
    if (QString::fromUtf8(content).split(QLatin1Char('\n')).contains(ServerModeLine))
        return true;
    // Without this break the added text would join an unfinished last line: "A = 1" would become
    // "A = 1# Several...".
    if (!content.isEmpty() && !content.endsWith('\n'))
        content += '\n';
    content += "# Several processes open one database file embedded.\n"
               + ServerModeLine.toUtf8() + '\n';
    return ownFile(path, content, error);
}

bool FirebirdRuntime::installFullTextModule(const QString &runtimeDir, QString *error)
{
    // The two steps below take no lock themselves, because prepare() calls them while already
    // holding it.
    QMutexLocker locker(&runtimeMutex);
    return writePluginsConfig(runtimeDir, error) && placeFullTextModule(runtimeDir, error);
}

bool FirebirdRuntime::writePluginsConfig(const QString &runtimeDir, QString *error)
{
    // Runtimes of earlier versions link the system's file, which loads UDR
    // modules from the system's folder.
    return ownFile(QDir(runtimeDir).filePath(pluginsFileName), pluginsConfig, error);
}

bool FirebirdRuntime::placeFullTextModule(const QString &runtimeDir, QString *error)
{
    const QString source = fullTextModulePath();
    const QByteArray module = fileContent(source);
    // Returning success here lets prepare() go on and set FIREBIRD; a module copied by an earlier
    // run stays in the folder.
    if (module.isEmpty()) {
        qWarning() << "FirebirdRuntime: no full-text module at" << source
                   << "- full-text calls will fail";
        return true;
    }
    const QDir udr(QDir(runtimeDir).filePath(udrFolderName));
    if (!udr.mkpath(QStringLiteral("."))) {
        setError(error, QStringLiteral("cannot create ") + udr.path());
        return false;
    }
    return ownFile(udr.filePath(FullTextModuleName), module, error);
}

FirebirdRuntime::Settings FirebirdRuntime::settings()
{
    Settings result;
    QSettings store;
    store.beginGroup(QStringLiteral("Firebird"));
    // The fresh struct supplies the default for an absent key. Trimming makes a host of blanks
    // empty, which selects embedded access.
    result.host = store.value(QStringLiteral("host"), result.host).toString().trimmed();
    result.port = store.value(QStringLiteral("port"), result.port).toInt();
    result.user = store.value(QStringLiteral("user"), result.user).toString();
    result.password = store.value(QStringLiteral("password"), result.password).toString();
    return result;
}

QSqlDatabase FirebirdRuntime::addConnection(const QString &connectionName,
                                            const QString &databasePath)
{
    return addConnection(connectionName, databasePath, settings());
}

QSqlDatabase FirebirdRuntime::addConnection(const QString &connectionName,
                                            const QString &databasePath,
                                            const Settings &settings)
{
    // The outcome is not passed on: after a failure the connection is still added, and the cause
    // is found in the log.
    if (preparedDir().isEmpty())
        prepareDefault();
    installShutdownCheck();
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, connectionName);
    db.setDatabaseName(databasePath);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    if (settings.isServer()) {
        db.setHostName(settings.host);
        db.setPort(settings.port);
    }
    return db;
}

void FirebirdRuntime::setTerminationSignalsOwned(bool owned)
{
    terminationSignalsOwned.store(owned);
}

void FirebirdRuntime::installShutdownCheck()
{
    // Initialising a local static runs the lambda once even when several threads arrive together;
    // a failed registration is not tried again.
    static const bool installed = [] {
        ISC_STATUS_ARRAY status{};
        const bool ok = fb_shutdown_callback(status, refuseOwnedSignalShutdown,
                                             fb_shut_confirmation, nullptr) == 0;
        if (!ok)
            qWarning() << "Firebird: the shutdown check on termination signals is not installed";
        return ok;
    }();
    Q_UNUSED(installed);
}
