/*
 * Runs a private Dovecot for IMAP and POP3 over TLS from a temporary folder, and reads back what
 * clients did from its log and raw session files. start() makes the certificate, writes the
 * configuration, hands the mail to the server's user and launches the program, then waits until
 * both ports accept connections. A step that fails leaves its reason in m_error. The same folder
 * holds mail, keys, log and rawlogs, and the configuration refers to them by path, so names used
 * in the template and in the methods have to agree.
 */
#include "dovecotserver.h"

#include "childtie.h"
#include "testcertificateauthority.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr char Program[] = "/usr/sbin/dovecot";
constexpr int StartTimeoutMs = 20000;

// %1 the folder, %2 the instance, %3 to %7 the users and ids, %8 the password,
// %9 and %10 the imaps and pop3s ports, %11 the address no certificate names.
// Plain-text listeners are off (port 0); no chroot, which only root may do.
constexpr char ConfigTemplate[] = R"(base_dir = %1/run
state_dir = %1/state
instance_name = test-%2
log_path = %1/dovecot.log
protocols = imap pop3
listen = 127.0.0.1, %11
ssl = required
ssl_cert = <%1/ca/server.pem
ssl_key = <%1/ca/server.key
disable_plaintext_auth = yes
auth_failure_delay = 0
default_internal_user = %3
default_internal_group = %4
default_login_user = %5
first_valid_uid = %6
first_valid_gid = %7
auth_username_chars = abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_@:
mail_location = maildir:%1/mail/Maildir
pop3_no_flag_updates = yes
passdb {
  driver = static
  args = password=%8
}
userdb {
  driver = static
  args = uid=%6 gid=%7 home=%1/mail
}
protocol imap {
  rawlog_dir = %1/rawlog/imap
}
protocol pop3 {
  rawlog_dir = %1/rawlog/pop3
}
service anvil {
  chroot =
}
service imap-login {
  chroot =
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = %9
    ssl = yes
  }
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    port = 0
  }
  inet_listener pop3s {
    port = %10
    ssl = yes
  }
}
)";

struct Identity
{
    QString name;
    QString group;
    uid_t uid = 0;
    gid_t gid = 0;
};

// An entry or group that does not exist gives an Identity with an empty name, which
// writeConfiguration() treats as an error; its zero ids must not be used. The strings are copied
// because the C library reuses its storage on the next lookup.
Identity identityOf(const passwd *entry)
{
    const group *primary = entry ? getgrgid(entry->pw_gid) : nullptr;
    if (!entry || !primary)
        return Identity();
    return Identity{QString::fromLocal8Bit(entry->pw_name),
                    QString::fromLocal8Bit(primary->gr_name), entry->pw_uid, entry->pw_gid};
}

// Dovecot refuses root for its login processes and for mail access: as
// root it runs them as its own system users; otherwise all runs as this user.
Identity internalUser()
{
    return identityOf(geteuid() == 0 ? getpwnam("dovecot") : getpwuid(geteuid()));
}

Identity loginUser()
{
    return identityOf(geteuid() == 0 ? getpwnam("dovenull") : getpwuid(geteuid()));
}

// Port 0 lets the system choose; 0 as the result means that listening failed. The probe goes on
// holding the port until the caller destroys it.
quint16 freePort(QTcpServer *probe)
{
    return probe->listen(QHostAddress::LocalHost, 0) ? probe->serverPort() : 0;
}

// Tests the TCP connection alone, without a TLS handshake, and blocks for up to half a second.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(500);
}

bool chownTree(const QString &root, const Identity &owner)
{
    bool ok = ::chown(QFile::encodeName(root).constData(), owner.uid, owner.gid) == 0;
    QDirIterator entries(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    // The call stands before "&& ok" so that every entry is still tried after one has failed.
    // lchown() changes a symbolic link itself and not its target.
    while (entries.hasNext())
        ok = ::lchown(QFile::encodeName(entries.next()).constData(), owner.uid, owner.gid) == 0
             && ok;
    return ok;
}

} // namespace

// The password is "pw-" and 16 hex digits padded with zeros: the number 255 would give
// "pw-00000000000000ff". The static passdb accepts it for any user name, and all users share the
// one Maildir. The Maildir path is built from m_dir, so m_dir has to be initialised first.
DovecotServer::DovecotServer()
    : m_maildir(std::make_unique<Maildir>(m_dir.path() + QStringLiteral("/mail/Maildir")))
    , m_password(QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                             QLatin1Char('0')))
{
    // The server's own users reach the sockets, the mail and the rawlogs in here.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::ExeOther);
}

DovecotServer::~DovecotServer()
{
    stop();
}

QString DovecotServer::path(const QString &name) const
{
    return m_dir.path() + QLatin1Char('/') + name;
}

QString DovecotServer::caFile() const
{
    return path(QStringLiteral("ca/root.pem"));
}

bool DovecotServer::start()
{
    if (!m_dir.isValid())
        return (m_error = QStringLiteral("no temporary folder")), false;
    // The order matters: handOverMail() changes the owner of the rawlog folders, which
    // writeConfiguration() creates.
    if (!makeCertificate() || !writeConfiguration() || !handOverMail())
        return false;
    m_process.setProgram(QString::fromLatin1(Program));
    // "-F" keeps Dovecot in the foreground. Otherwise it would detach, m_process would see its
    // program end, and neither waitForPorts() nor stop() could follow the server.
    m_process.setArguments({QStringLiteral("-F"), QStringLiteral("-c"),
                            path(QStringLiteral("dovecot.conf"))});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    tieToThisProcess(m_process);
    m_process.start();
    if (!m_process.waitForStarted())
        return (m_error = QStringLiteral("dovecot did not start: ") + m_process.errorString()),
               false;
    return waitForPorts();
}

bool DovecotServer::makeCertificate()
{
    QDir().mkpath(path(QStringLiteral("ca")));
    // The leaf is named "server" because the template reads ca/server.pem and ca/server.key;
    // caFile() names the root that clients have to trust.
    TestCertificateAuthority authority(path(QStringLiteral("ca")));
    if (!authority.createRoot(QStringLiteral("Mail Test Root"))
        || !authority.createLeaf(QStringLiteral("server"), QStringLiteral("root")))
        return (m_error = authority.lastError()), false;
    return true;
}

bool DovecotServer::writeConfiguration()
{
    // Both probes live until this method returns, so the two ports differ, and both are free again
    // before start() launches the server.
    QTcpServer imapsProbe;
    QTcpServer pop3sProbe;
    m_imapsPort = freePort(&imapsProbe);
    m_pop3sPort = freePort(&pop3sProbe);
    const Identity internal = internalUser();
    const Identity login = loginUser();
    if (!m_imapsPort || !m_pop3sPort || internal.name.isEmpty() || login.name.isEmpty())
        return (m_error = QStringLiteral("no free ports or no server users")), false;
    for (const char *protocol : {"imap", "pop3"})
        QDir().mkpath(path(QStringLiteral("rawlog/") + QLatin1String(protocol)));
    QDir().mkpath(path(QStringLiteral("run")));
    QDir().mkpath(path(QStringLiteral("state")));
    QString text = QString::fromLatin1(ConfigTemplate);
    // The first call fills %1 to %8 in one pass, so a percent sign inside a value is not taken for
    // a placeholder. Each later call fills the lowest number left: %9, %10, then %11. Adding a
    // placeholder means keeping this order.
    text = text.arg(m_dir.path(), QFileInfo(m_dir.path()).fileName(), internal.name,
                    internal.group, login.name, QString::number(internal.uid),
                    QString::number(internal.gid), m_password)
               .arg(m_imapsPort)
               .arg(m_pop3sPort)
               .arg(QLatin1String(UncertifiedAddress));
    // The file is flushed and closed when conf goes out of scope, before the server reads it.
    QFile conf(path(QStringLiteral("dovecot.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write(text.toUtf8()) < 0)
        return (m_error = QStringLiteral("cannot write dovecot.conf")), false;
    return true;
}

bool DovecotServer::handOverMail()
{
    // Without root the server runs as this user, who already owns the files.
    if (geteuid() != 0)
        return true;
    const Identity mail = internalUser();
    if (!chownTree(path(QStringLiteral("mail")), mail)
        || !chownTree(path(QStringLiteral("rawlog")), mail))
        return (m_error = QStringLiteral("cannot hand the mail to the server's user")), false;
    return true;
}

bool DovecotServer::waitForPorts()
{
    // An ended process also stops the wait, so a rejected configuration is reported at once and
    // not after 20 seconds. That is why the state is checked again below.
    const bool ready = QTest::qWaitFor(
        [this] {
            return m_process.state() != QProcess::Running
                   || (accepts(m_imapsPort) && accepts(m_pop3sPort));
        },
        StartTimeoutMs);
    if (ready && m_process.state() == QProcess::Running)
        return true;
    // The output is collected before stop(). It holds what Dovecot printed itself, while log()
    // adds what went to its log file.
    m_error = QStringLiteral("dovecot did not listen: ")
              + QString::fromLocal8Bit(m_process.readAll()) + log();
    stop();
    return false;
}

void DovecotServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The polite request lets the main process end its own children; the kill follows only after
    // 10 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString DovecotServer::log() const
{
    QFile file(path(QStringLiteral("dovecot.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList DovecotServer::refusedSignIns(const QString &protocol) const
{
    // A line must contain both texts, for example "imap-login" and "auth failed", in exactly this
    // case. A missing log gives an empty list, the same as no refusals.
    return log()
        .split(QLatin1Char('\n'))
        .filter(protocol + QStringLiteral("-login"))
        .filter(QLatin1String("auth failed"));
}

QStringList DovecotServer::clientCommands(const QString &protocol) const
{
    // One entry per ".in" file, holding everything the client sent in it. The entries come in
    // directory order, which need not be the order of the sessions.
    QStringList sessions;
    QDirIterator files(path(QStringLiteral("rawlog/") + protocol), {QStringLiteral("*.in")},
                       QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            sessions << QString::fromUtf8(file.readAll());
    }
    return sessions;
}
