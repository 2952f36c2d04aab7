/*
 * Ties a child process to a local socket server. StartServer comes before start, so that the
 * program finds the server listening under a name built from the window name it is given; the
 * connection it makes then carries the action messages as JSON. m_process is the current process:
 * releaseProcess lets go of it without stopping it, and both slots for its signals end by emitting
 * exited.
 */
#include "workspace/browserprocess.h"

#include "foundation/systemvars.h"
#include "workspace/browserinstancebase.h"
#include "workspace/processtree.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaEnum>
#include <QProcessEnvironment>

namespace {

constexpr int startTimeoutMs = 30000;

// These strings go out as the value of "action", so changing a spelling changes the messages the
// program receives.
QString actionText(BrowserProcess::UpdateAction action)
{
    switch (action) {
    case BrowserProcess::UpdateData:
        return QStringLiteral("update");
    case BrowserProcess::UpdateBookmarklets:
        return QStringLiteral("UpdateBookmarklets");
    case BrowserProcess::UpdateRegex:
        return QStringLiteral("UpdateRegex");
    case BrowserProcess::StartEdit:
        return QStringLiteral("start_edit");
    case BrowserProcess::EndEdit:
        return QStringLiteral("end_edit");
    // Shares the return below with values outside the enum. Without a default label the compiler
    // can warn about an enumerator that has no case.
    case BrowserProcess::UpdateTheme:
        break;
    }
    return QStringLiteral("updateTheme");
}

template <typename Enum>
const char *enumKey(Enum value)
{
    // valueToKey gives null for a number the enum does not name; the empty string spares callers a
    // null check.
    const char *key = QMetaEnum::fromType<Enum>().valueToKey(value);
    return key ? key : "";
}

} // namespace

BrowserProcess::BrowserProcess(BrowserInstanceBase *instance)
    : QObject(instance)
    , m_instance(instance)
{
}

BrowserProcess::~BrowserProcess()
{
    releaseProcess();
    // Without destroy the server would outlive its object, still listening.
    delete m_server;
}

void BrowserProcess::StartServer(const QString &prefix)
{
    // A second call replaces the server; its connections go with it.
    delete m_server;
    // The old socket was deleted along with its server, and send relies on null to mean that there
    // is no connection.
    m_connection = nullptr;
    m_server = new QLocalServer();
    // Only the owner may connect: another user's program must not take the
    // browser program's place and receive its actions.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // After a failure, such as a name already in use, the server object stays but its signal is
    // not connected, so no connection is taken and actions are dropped.
    if (!m_server->listen(prefix + m_windowName)) {
        qDebug().noquote() << tr("Unable to start the server: %1.").arg(m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &BrowserProcess::processNewConnection);
}

void BrowserProcess::processNewConnection()
{
    // destroy clears m_server at once, and this public slot can be called directly, so there may
    // be no server here.
    if (!m_server)
        return;
    QLocalSocket *next = m_server->nextPendingConnection();
    if (!next)
        return;
    m_connection = next;
    connect(m_connection, &QLocalSocket::readyRead, this, &BrowserProcess::proceessData);
}

void BrowserProcess::start(QProcessEnvironment &environment, const QString &program)
{
    qInfo().noquote() << "start " + program;
    // An earlier process that still runs stays connected to the slots below, so its end is still
    // reported through exited.
    releaseProcess();
    // Has no parent on purpose: as a child it would be deleted, and thereby killed, together with
    // this object.
    m_process = new QProcess();
    // Connected before the start, because a failure can be reported while the wait below is still
    // blocking.
    connect(m_process, &QProcess::finished, this, &BrowserProcess::browserFinished);
    connect(m_process, &QProcess::errorOccurred, this, &BrowserProcess::browserErrorOccurred);
    const QString variable = SystemVars::GetInstance()->windowNameEnv;
    qDebug().noquote() << variable << m_windowName;
    // The program gets the name without the server's prefix: with prefix "p-" and window name "w1"
    // the server listens on "p-w1" and the program receives "w1".
    environment.insert(variable, m_windowName);
    m_process->setProcessEnvironment(environment);
    m_process->start(program, {m_windowName}, QIODevice::ReadWrite);
    m_process->waitForStarted(startTimeoutMs);
}

void BrowserProcess::update(const UpdateAction &action)
{
    send(actionText(action));
}

void BrowserProcess::send(const QString &action)
{
    if (!m_connection)
        return;
    const QJsonObject message{{QStringLiteral("action"), action}};
    // The indented form spreads one message over several lines, so a line break does not mark its
    // end.
    m_connection->write(QJsonDocument(message).toJson(QJsonDocument::Indented));
}

void BrowserProcess::destroy()
{
    if (m_connection) {
        send(QStringLiteral("close"));
        // Pushes the buffered close message out now, because the socket is deleted along with the
        // server soon after.
        m_connection->flush();
        m_connection = nullptr;
    }
    releaseProcess();
    if (m_server) {
        m_server->close();
        // Deferred, so that destroy may run inside a slot called by the server or its socket.
        m_server->deleteLater();
        m_server = nullptr;
    }
}

// Deleting a running QProcess would kill the browser program: a running one
// goes once its end has been reported.
void BrowserProcess::releaseProcess()
{
    if (!m_process)
        return;
    // Deferred deletion matters here too, as a receiver of exited may call destroy while the
    // process is still emitting its signal.
    if (m_process->state() == QProcess::NotRunning)
        m_process->deleteLater();
    else
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    // From here on MemUsage answers as it does before a start, and a second release does nothing.
    m_process = nullptr;
}

void BrowserProcess::browserFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo() << "Browser finished";
    qInfo().noquote() << QStringLiteral("exitCode: %1 exitStatus: %2")
                             .arg(exitCode)
                             .arg(QLatin1String(enumKey(exitStatus)));
    // m_process is kept, which lets MemUsage tell an ended program (false) from one that was not
    // started (true).
    emit exited();
}

void BrowserProcess::browserErrorOccurred(QProcess::ProcessError error)
{
    // The process may have been released by destroy: it is the sender.
    auto *process = qobject_cast<QProcess *>(sender());
    const QString program = process ? process->program() : QString();
    const QString errorText = process ? process->errorString() : QString();
    qCritical().noquote() << QStringLiteral("Browser process failed; program=%1 error=%2 %3")
                                 .arg(program, QLatin1String(enumKey(error)), errorText);
    qCritical().noquote() << (process ? QString::fromLocal8Bit(process->readAllStandardError())
                                      : QString());
    // A program that fails to start emits no finished signal, so exited has to come from here.
    // After a crash QProcess emits both signals, and exited is then emitted twice.
    emit exited();
}

bool BrowserProcess::MemUsage(quint64 &total) const
{
    if (!m_process)
        return true;
    // QProcess forgets the id once it has seen the end; a program that failed
    // to start or has ended is not running either.
    const qint64 root = m_process->processId();
    if (root == 0 || !ProcessTree::isRunning(root))
        return false;
    // A member without a figure is skipped and the result is still true. The sum is added to what
    // total already holds, so the caller sets its starting value.
    for (qint64 id : ProcessTree().members(root)) {
        if (const std::optional<quint64> bytes = ProcessTree::privateBytes(id))
            total += *bytes;
    }
    return true;
}

QString BrowserProcess::crc() const
{
    return m_instance->crc();
}

QString BrowserProcess::id() const
{
    return m_instance->id();
}

BrowserInstanceBase *BrowserProcess::browserInstanceBase()
{
    return m_instance;
}
