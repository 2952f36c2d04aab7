#include "socketiotestserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>

SocketIoTestServer::~SocketIoTestServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SocketIoTestServer::start(QString *error, const QStringList &environment)
{
    const QString modules = qEnvironmentVariable("SOCKETIO_NODE_MODULES");
    if (modules.isEmpty()) {
        *error = QStringLiteral("SOCKETIO_NODE_MODULES is not set; run the test through ctest");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), modules);
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("node"),
                    {QStringLiteral(TESTDATA_DIR "/socketioserver.js")});
    const QJsonObject listening = waitForType(QStringLiteral("listening"), 20000);
    m_port = listening.value(QStringLiteral("port")).toInt();
    if (m_port <= 0)
        *error = QStringLiteral("the Socket.IO server did not start: ") + m_process.errorString();
    return m_port > 0;
}

QString SocketIoTestServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool SocketIoTestServer::command(const QJsonObject &command)
{
    const int from = m_reports.size();
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const QString name = command.value(QStringLiteral("cmd")).toString();
    return !waitFor(
                [name](const QJsonObject &report) {
                    return report.value(QStringLiteral("type")) == QLatin1String("done")
                           && report.value(QStringLiteral("cmd")) == name;
                },
                10000, from)
                .isEmpty();
}

QJsonObject SocketIoTestServer::waitFor(const std::function<bool(const QJsonObject &)> &match,
                                        int timeoutMs, int from, int *at)
{
    const QDeadlineTimer deadline(timeoutMs);
    int ignored = -1;
    int &index = at ? *at : ignored;
    index = -1;
    for (int next = from;;) {
        readReports();
        for (; next < m_reports.size(); ++next) {
            if (match(m_reports.at(next))) {
                index = next;
                return m_reports.at(next);
            }
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return QJsonObject();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForReadyRead(20);
    }
}

QJsonObject SocketIoTestServer::waitForType(const QString &type, int timeoutMs, int from)
{
    return waitFor(
        [type](const QJsonObject &report) {
            return report.value(QStringLiteral("type")).toString() == type;
        },
        timeoutMs, from);
}

QList<QJsonObject> SocketIoTestServer::events(const QString &name)
{
    readReports();
    QList<QJsonObject> found;
    for (const QJsonObject &report : m_reports) {
        if (report.value(QStringLiteral("type")) == QLatin1String("event")
            && report.value(QStringLiteral("event")).toString() == name)
            found.append(report);
    }
    return found;
}

int SocketIoTestServer::reportCount()
{
    readReports();
    return m_reports.size();
}

void SocketIoTestServer::readReports()
{
    m_buffer += m_process.readAllStandardOutput();
    for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        m_reports.append(QJsonDocument::fromJson(line).object());
    }
}
