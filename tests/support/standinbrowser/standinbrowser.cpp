// Stands in for sablonet-browser where a test needs the case manager's side
// only: it notes its process id in the file STANDIN_BROWSER_REPORT names,
// plays the browser's side of the start-up channel with the READY message of
// STANDIN_BROWSER_READY (a default one when unset, none when "none"), notes
// the answer, and runs until SIGTERM, which ends it with 0. It also notes
// the descriptors above the standard three it was started with, as
// "inherited" and one " <number> -> <target>" each. Set, the other
// variables make it:
// - STANDIN_BROWSER_RECORDER: first start the sablonet-recorder of its
//   working folder, which outlives it, as a recorder left behind would;
// - STANDIN_BROWSER_SECOND: send a second message on a new connection after
//   the answer (READY again, unless it holds another message) and note that
//   answer too;
// - STANDIN_BROWSER_EXIT: end with that code after the exchange.

#include "descriptorlisting.h"
#include "session/localchannelname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <csignal>
#include <unistd.h>

namespace {

void note(const QByteArray &line)
{
    QFile report(qEnvironmentVariable("STANDIN_BROWSER_REPORT"));
    if (report.open(QIODevice::Append))
        report.write(line + '\n');
}

void startRecorder()
{
    const QByteArray program = QFile::encodeName(QDir::currentPath() + "/sablonet-recorder");
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.constData(), "sablonet-recorder", "600", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    note("recorder " + QByteArray::number(child));
}

// The answer to the message; empty when none came within 10000 ms.
QByteArray exchange(const QString &channel, const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(LocalChannelName::resolve(channel));
    if (!socket.waitForConnected(10000))
        return {};
    socket.write(message);
    socket.waitForBytesWritten(10000);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    return answer;
}

QByteArray answerText(const QByteArray &answer)
{
    return answer.isEmpty() ? QByteArray("none") : answer.trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArrayList inherited = inheritedDescriptors();
    QCoreApplication application(argc, argv);
    std::signal(SIGTERM, [](int) { ::_exit(0); });
    note("pid " + QByteArray::number(QCoreApplication::applicationPid()));
    note(QByteArray("inherited") + (inherited.isEmpty() ? "" : " ") + inherited.join(' '));
    if (qEnvironmentVariableIsSet("STANDIN_BROWSER_RECORDER"))
        startRecorder();
    const QString channel = qEnvironmentVariable("SABLONET_ACQUISITION_STARTUP_SERVER");
    QByteArray ready = qgetenv("STANDIN_BROWSER_READY");
    if (ready.isEmpty())
        ready = R"(READY {"ip":"203.0.113.9","ciso2":"NL"})"
                "\n";
    if (!channel.isEmpty() && ready != "none") {
        note("answer " + answerText(exchange(channel, ready)));
        const QByteArray second = qgetenv("STANDIN_BROWSER_SECOND");
        if (!second.isNull())
            note("second " + answerText(exchange(channel, second == "1" ? ready : second)));
    }
    if (qEnvironmentVariableIsSet("STANDIN_BROWSER_EXIT"))
        return qEnvironmentVariableIntValue("STANDIN_BROWSER_EXIT");
    return application.exec();
}
