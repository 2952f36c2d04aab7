/*
 * Runs a tor process from a prepared private folder and switches the application-wide proxy to its
 * SOCKS port. start() saves the earlier proxy and stop() puts it back, with m_started pairing the
 * two. That flag means "start() went through", not "tor is alive": when tor ends by itself, the
 * proxy stays switched until stop() runs, and start() refuses until then.
 */
#include "acquisitions/launch/torrunner.h"

#include "foundation/checkedsavefile.h"
#include "foundation/childprocessenvironment.h"
#include "foundation/filesystemutil.h"
#include "foundation/safedirectory.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMetaEnum>

namespace {

// A Tor client ends at once on SIGTERM; the grace time only covers a stuck one.
constexpr int StopGraceMs = 5000;
constexpr QFileDevice::Permissions OwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A torrc value in double quotes, so that blanks, "#" and quotes in the
// folder's path stay part of it.
QByteArray quoted(const QString &value)
{
    // Backslashes are doubled first; in the other order, those added before the quotes would be
    // doubled as well. A folder a"b becomes "a\"b" in the torrc.
    QByteArray bytes = QFile::encodeName(value);
    bytes.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + bytes + '"';
}

template <typename Enum>
QString enumeratorName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

bool privateFolder(const QString &path)
{
    QString error;
    // The permissions are set explicitly as well, which also narrows a folder that already
    // existed.
    if (!ensureSafeDirectory(path, true, &error) || !QFile::setPermissions(path, OwnerOnly)) {
        qCritical().noquote() << "Cannot prepare the Tor folder:"
                              << (error.isEmpty() ? path : error);
        return false;
    }
    return true;
}

} // namespace

TorRunner::TorRunner(const TorSettings &settings, const QString &folder, QObject *parent)
    : QObject(parent), m_settings(settings), m_folder(folder), m_process(this)
{
    connect(&m_process, &QProcess::finished, this, &TorRunner::logFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &TorRunner::logError);
}

TorRunner::~TorRunner()
{
    // Runs while m_process and the slots still exist, so the end of tor is still logged.
    stop();
}

QString TorRunner::defaultFolder()
{
    return QStringLiteral("%1/%2/tor").arg(FileSystemUtil::AppDataDir,
                                          SystemVars::GetInstance()->domainName);
}

bool TorRunner::start()
{
    if (m_started || !prepareFolder())
        return false;
    // The earlier proxy must be read before it is replaced, and the replacement comes before tor
    // starts: the manager's requests that use the application proxy then fail until tor listens,
    // instead of going out directly.
    m_savedApplicationProxy = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(socksProxy());
    m_started = true;
    m_process.setWorkingDirectory(m_folder);
    m_process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    // An empty defaults file: no system-wide Tor configuration applies.
    m_process.start(m_settings.program,
                    {QStringLiteral("--defaults-torrc"), m_folder + QStringLiteral("/torrc-defaults"),
                     QStringLiteral("-f"), torrcPath()},
                    QIODevice::ReadWrite);
    // Also true when the program can't be run; that only shows up through logError.
    return true;
}

void TorRunner::stop()
{
    if (!m_started)
        return;
    // Cleared first, so that a second stop() can't put the saved proxy over one set in the
    // meantime. The proxy is given back even if tor has already ended.
    m_started = false;
    QNetworkProxy::setApplicationProxy(m_savedApplicationProxy);
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(StopGraceMs)) {
        m_process.kill();
        // Uses Qt's default limit of 30 seconds, not an endless wait.
        m_process.waitForFinished();
    }
}

bool TorRunner::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 TorRunner::processId() const
{
    return m_process.processId();
}

QNetworkProxy TorRunner::socksProxy() const
{
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromLatin1(TorSettings::Host),
                         m_settings.port);
}

QString TorRunner::torrcPath() const
{
    return m_folder + QStringLiteral("/torrc");
}

bool TorRunner::prepareFolder() const
{
    if (!privateFolder(m_folder) || !privateFolder(m_folder + QStringLiteral("/data")))
        return false;
    QString error;
    // The first failure skips the second write, so the error text belongs to the file that failed.
    if (!CheckedSaveFile::replace(torrcPath(), torrc(), &error)
        || !CheckedSaveFile::replace(m_folder + QStringLiteral("/torrc-defaults"), {}, &error)) {
        qCritical().noquote() << "Cannot write the Tor configuration:" << error;
        return false;
    }
    return true;
}

QByteArray TorRunner::torrc() const
{
    return "SocksPort " + QByteArray(TorSettings::Host) + ':' + QByteArray::number(m_settings.port)
           + "\nDataDirectory " + quoted(m_folder + QStringLiteral("/data")) + '\n';
}

void TorRunner::logFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo().noquote() << "_torProcess finished";
    qInfo().noquote() << "exitCode: " + QString::number(exitCode)
                             + " exitStatus: " + enumeratorName(exitStatus);
    // Standard output is not read while tor runs; it gathers in the process object and is logged
    // here in one piece.
    qInfo().noquote() << QString::fromLocal8Bit(m_process.readAllStandardOutput());
}

void TorRunner::logError(QProcess::ProcessError error)
{
    qCritical().noquote() << "Tor process failed; error=" + enumeratorName(error)
                          << m_process.errorString();
    qCritical().noquote() << QString::fromLocal8Bit(m_process.readAllStandardError());
}
