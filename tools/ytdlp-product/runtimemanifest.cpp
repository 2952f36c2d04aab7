// Writes the manifest of a video tool runtime directory holding "yt-dlp" and
// "deno", with the versions the two tools report for themselves.
#include "toolruntime/unixtoolruntime.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

#include <exception>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() != 2) {
        err << "usage: runtime-manifest <runtime directory>\n";
        return 2;
    }
    const QString directory = arguments.at(1);
    const auto group = UnixToolRuntime::Group::Video;
    try {
        QJsonObject versions;
        for (const QString &tool : UnixToolRuntime::toolNames(group))
            versions.insert(tool, UnixToolRuntime::probeVersion(directory + '/' + tool, tool));
        UnixToolRuntime::writeManifest(directory, group, UnixToolRuntime::platformTag(), versions);
    } catch (const std::exception &error) {
        err << "runtime-manifest: " << QString::fromUtf8(error.what()) << '\n';
        return 1;
    }
    return 0;
}
