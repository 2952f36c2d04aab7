// A stand-in for the browser program. With the window name as its argument it
// touches STANDIN_TOUCH_MIB MiB, starts STANDIN_CHILDREN children that touch as
// much, connects to STANDIN_SERVER_PREFIX + the window name, says hello with
// its arguments, window name variable and process id, echoes every byte it
// reads, and on the close message writes all it read to STANDIN_REPORT and
// exits. With "--hold MiB" it touches that much, says "ready" on standard
// output and stays until its standard input ends.

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

std::vector<char> touched;

void touch(qint64 mebibytes)
{
    // A value other than zero: zeroed fresh pages would need no writing.
    touched.resize(static_cast<size_t>(mebibytes) * 1024 * 1024);
    std::fill(touched.begin(), touched.end(), char(0x5a));
}

int hold(qint64 mebibytes)
{
    touch(mebibytes);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

QByteArray hello(const QStringList &arguments)
{
    const QJsonObject object{
        {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
        {QStringLiteral("windowName"), qEnvironmentVariable("NORVA_WINDOW_NAME")},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
    };
    return "hello " + QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::vector<std::unique_ptr<QProcess>> startChildren(int count, qint64 mebibytes)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), QString::number(mebibytes)});
        while (!child->canReadLine() && child->waitForReadyRead(-1)) {
        }
        if (child->readLine() != "ready\n")
            std::exit(4);
        children.push_back(std::move(child));
    }
    return children;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--hold"))
        return hold(arguments.at(1).toLongLong());

    const qint64 mebibytes = qEnvironmentVariableIntValue("STANDIN_TOUCH_MIB");
    touch(mebibytes);
    std::vector<std::unique_ptr<QProcess>> children =
        startChildren(qEnvironmentVariableIntValue("STANDIN_CHILDREN"), mebibytes);

    QByteArray received;
    QLocalSocket socket;
    QObject::connect(&socket, &QLocalSocket::readyRead, [&] {
        const QByteArray data = socket.readAll();
        received += data;
        socket.write(data);
        if (!received.contains("\"action\": \"close\""))
            return;
        QFile report(qEnvironmentVariable("STANDIN_REPORT"));
        if (!report.open(QIODevice::WriteOnly) || report.write(received) != received.size())
            app.exit(5);
        else
            app.exit(0);
    });
    // Without a close message the host went away: not the way to end.
    QObject::connect(&socket, &QLocalSocket::disconnected, [&] { app.exit(3); });
    socket.connectToServer(qEnvironmentVariable("STANDIN_SERVER_PREFIX") + arguments.value(0));
    if (!socket.waitForConnected(-1))
        return 2;
    socket.write(hello(arguments));
    const int code = app.exec();
    for (const std::unique_ptr<QProcess> &child : children) {
        child->closeWriteChannel();
        child->waitForFinished(-1);
    }
    return code;
}
