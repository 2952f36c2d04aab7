// Stands in for the review browser's end of the close channel: it connects to
// the server named by SABLONET_REVIEW_CLOSE_SERVER and ends on the close line.
// Arguments: "--connect-on-stdin" connects only once a line arrives on stdin;
// "--no-connect" never connects and ends (exit 3) on a line on stdin. It prints
// "server=<name>" first, "connected" once connected and "close" on the line.
#include "session/localchannelname.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString name = qEnvironmentVariable("SABLONET_REVIEW_CLOSE_SERVER");
    say("server=" + name.toUtf8());

    QLocalSocket socket;
    socket.setReadBufferSize(64);
    QObject::connect(&socket, &QLocalSocket::connected, [] { say("connected"); });
    QObject::connect(&socket, &QLocalSocket::readyRead, [&socket] {
        while (socket.canReadLine()) {
            if (socket.readLine(65) == "close-review\n") {
                say("close");
                QCoreApplication::exit(0);
            }
        }
    });
    const auto connectNow = [&socket, &name] {
        socket.connectToServer(LocalChannelName::resolve(name), QIODevice::ReadWrite);
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0 || arguments.contains("--no-connect"))
            QCoreApplication::exit(3);
        else
            connectNow();
        input.setEnabled(false);
    });
    if (arguments.size() == 1)
        connectNow();
    return app.exec();
}
