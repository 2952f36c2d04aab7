#include "shownwindows.h"

#include "xvfbserver.h"

#include <QProcess>
#include <QProcessEnvironment>

QList<quint32> shownWindows(const XvfbServer &server, const QStringList &searchOptions)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.displayName()));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"),
               QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")}
                   + searchOptions);
    QList<quint32> windows;
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit)
        return windows;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        if (const quint32 window = line.trimmed().toUInt())
            windows << window;
    }
    return windows;
}
