#include "readinesshandshake.h"

#include "process/startup/startupendpointcheckcancellation.h"

#include "session/localchannelname.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

const char ReadinessHandshake::ChannelEnv[] = "SABLONET_ACQUISITION_STARTUP_SERVER";
const QByteArray ReadinessHandshake::ContinueAnswer = QByteArrayLiteral("CONTINUE\n");

namespace {

// One exchange over the channel: send the message, judge the answer.
class Exchange
{
public:
    Exchange(QLocalSocket *socket, QEventLoop *loop, const QByteArray &message)
        : m_socket(socket), m_loop(loop), m_message(message)
    {
    }

    void send()
    {
        if (m_socket->write(m_message) < m_message.size()) {
            m_socket->abort();
            m_loop->quit();
            return;
        }
        m_socket->flush();
    }

    void receive()
    {
        m_answer.append(m_socket->readAll());
        if (m_answer.size() <= ReadinessHandshake::AnswerJudgeBytes && !m_answer.contains('\n'))
            return;
        m_judged = true;
        m_confirmed = m_answer == ReadinessHandshake::ContinueAnswer;
        m_loop->quit();
    }

    bool judged() const { return m_judged; }
    bool confirmed() const { return m_confirmed; }

private:
    QLocalSocket *m_socket;
    QEventLoop *m_loop;
    QByteArray m_message;
    QByteArray m_answer;
    bool m_judged = false;
    bool m_confirmed = false;
};

bool exchange(const QString &serverPath, const QByteArray &message, int timeoutMs,
              const StartupEndpointCheck::Cancellation *cancellation)
{
    if (cancellation && cancellation->isCancelled())
        return false;
    QLocalSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    Exchange state(&socket, &loop, message);
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&state] { state.send(); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop,
                     [&state] { state.receive(); });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (cancellation)
        QObject::connect(cancellation, &StartupEndpointCheck::Cancellation::cancelled, &loop,
                         &QEventLoop::quit);

    timer.start(std::max(1, timeoutMs));
    socket.connectToServer(serverPath, QIODevice::ReadWrite);
    if (!state.judged() && socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    return state.confirmed();
}

} // namespace

QByteArray ReadinessHandshake::readyMessage(const QString &country, const QString &publicIp)
{
    const QJsonObject object{{QStringLiteral("ip"), publicIp},
                             {QStringLiteral("ciso2"), country}};
    return QByteArrayLiteral("READY ") + QJsonDocument(object).toJson(QJsonDocument::Compact)
           + '\n';
}

bool ReadinessHandshake::reportStartupReadiness(const QString &channelName,
                                                const QString &country, const QString &publicIp,
                                                QString *error, int timeoutMs,
                                                const StartupEndpointCheck::Cancellation *cancellation)
{
    const QByteArray message = readyMessage(country, publicIp);
    if (message.size() > MaxMessageBytes) {
        qWarning().noquote() << "Readiness message of" << message.size()
                             << "bytes exceeds the start-up channel's limit";
        if (error)
            *error = failureText();
        return false;
    }
    return notifyAcquisitionManager(channelName, message, error, timeoutMs, cancellation);
}

bool ReadinessHandshake::notifyAcquisitionManager(const QString &channelName,
                                                  const QByteArray &message, QString *error,
                                                  int timeoutMs,
                                                  const StartupEndpointCheck::Cancellation *cancellation)
{
    if (channelName.isEmpty())
        return true;
    QString resolveError;
    const QString serverPath = LocalChannelName::resolve(channelName, &resolveError);
    if (serverPath.isEmpty())
        qWarning().noquote() << resolveError;
    const bool confirmed = !serverPath.isEmpty() && exchange(serverPath, message, timeoutMs, cancellation);
    if (!confirmed && error)
        *error = failureText();
    return confirmed;
}

QString ReadinessHandshake::failureText()
{
    return QStringLiteral("The acquisition manager did not confirm startup readiness.");
}
