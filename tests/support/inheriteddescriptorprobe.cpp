/*
 * Sets up in the constructor everything a test needs: the tool script, a clean record, the held
 * socket and the held database. Whichever step fails leaves its text in m_error and the others
 * still run, so error() has to be read before the probe is used. After a tool was started,
 * recorded() tells when the record is complete, and only then does inherited() give the full list.
 */
#include "inheriteddescriptorprobe.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the script's echo and looked for by recorded(), so both sides share this one text.
constexpr char EndLine[] = "listed";

} // namespace

InheritedDescriptorProbe::InheritedDescriptorProbe(const QString &folder)
    : m_folder(folder)
    , m_tool(folder + QStringLiteral("/descriptor-probe.sh"))
    , m_record(folder + QStringLiteral("/descriptors.txt"))
    , m_connection(QUuid::createUuid().toString())
{
    // The lister leaves the shell's own script descriptor behind (it is
    // close-on-exec); the last line tells a finished record from one being
    // written, as a detached tool's is.
    const QByteArray record = "'" + QFile::encodeName(m_record) + "'";
    // Appending lets several tool runs share one record; the single quotes keep spaces in the
    // folder's path intact.
    const QByteArray script = "#!/bin/sh\nls -l /proc/self/fd >> " + record + "\necho " + EndLine
                              + " >> " + record + "\n";
    if (!writeFile(m_tool, script)
        || !QFile::setPermissions(m_tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        m_error = QStringLiteral("cannot write the stand-in tool");
    // A record left by an earlier probe in the same folder would make recorded() true before any
    // tool ran.
    QFile::remove(m_record);
    holdSocket();
    holdDatabase();
}

InheritedDescriptorProbe::~InheritedDescriptorProbe()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // The false keeps a closed connection from being reopened just to be closed. The temporary
    // handle is gone at the end of the statement, as removeDatabase() needs.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void InheritedDescriptorProbe::holdSocket()
{
    // Without SOCK_CLOEXEC the descriptor survives an exec, which is the point of holding it.
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one and probes can run side by side.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address))
        || ::listen(m_socket, 1))
        m_error = QStringLiteral("cannot hold a listening socket");
}

// SQLite opens its files close-on-exec itself; the flag is cleared as a library
// that does not would leave it.
void InheritedDescriptorProbe::holdDatabase()
{
    const QString path = m_folder + QStringLiteral("/held.sqlite");
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(path);
    const QString table = QStringLiteral("CREATE TABLE IF NOT EXISTS t (x)");
    // SQLite may put off touching the file until a statement needs it; creating the table makes
    // sure there is a file and a descriptor for descriptorOf() to find.
    if (!database.open() || !QSqlQuery(database).exec(table)) {
        m_error = QStringLiteral("cannot open the held database");
        return;
    }
    const int fd = descriptorOf(path);
    if (fd < 0 || ::fcntl(fd, F_SETFD, 0) != 0)
        m_error = QStringLiteral("cannot find the held database's descriptor");
}

int InheritedDescriptorProbe::descriptorOf(const QString &path) const
{
    // The links in /proc/self/fd show resolved paths, so a folder reached through a symbolic link
    // would never match otherwise.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is needed because links to sockets and pipes lead to no existing file, and QDir lists
    // such links only with it.
    const QDir::Filters links = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : fds.entryList(links)) {
        if (QFile::symLinkTarget(fds.filePath(name)) == wanted)
            return name.toInt();
    }
    return -1;
}

bool InheritedDescriptorProbe::recorded() const
{
    return readFile(m_record).endsWith(EndLine + QByteArray("\n"));
}

QStringList InheritedDescriptorProbe::inherited() const
{
    // A line ending in " 12 -> socket:[345]" gives 12 and "socket:[345]". The end line and the
    // lister's summary line do not match and are passed over.
    static const QRegularExpression entry(QStringLiteral(" (\\d+) -> (.*)$"));
    QStringList found;
    for (const QString &line : QString::fromLocal8Bit(readFile(m_record)).split('\n')) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch() || match.captured(1).toInt() <= STDERR_FILENO)
            continue;
        // The listing's own handle on the folder it lists.
        if (match.captured(2).startsWith(QLatin1String("/proc/"))
            && match.captured(2).endsWith(QLatin1String("/fd")))
            continue;
        found << match.captured(1) + QStringLiteral(" -> ") + match.captured(2);
    }
    return found;
}
