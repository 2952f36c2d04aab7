#pragma once

#include "toolruntime/unixtoolruntime.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>

// Lays out runtime folders of the tool runtime from real programs (the tool
// fixtures), as an installation or the build would. Failures stop the test.
class ToolRuntimeFolder
{
public:
    // Tool name -> program to copy under that name (mode 0755).
    using Programs = QMap<QString, QString>;

    // Copies the programs into directory and writes its manifest for the platform.
    static void lay(const QString &directory, UnixToolRuntime::Group group,
                    const Programs &programs, const QJsonObject &versions,
                    const QString &platform = UnixToolRuntime::platformTag());
    // A video runtime of yt-dlp and Deno with the versions given.
    static void layVideo(const QString &directory, const QString &ytDlp,
                         const QString &ytDlpVersion, const QString &deno,
                         const QString &denoVersion);
    static QJsonObject videoVersions(const QString &ytDlp, const QString &deno);
    // A fresh "runtime-<uuid>" name, as an installation makes it.
    static QString newRuntimeName();
    // Writes userDir/current.json naming the runtime.
    static void point(const QString &userDir, const QString &name);
};

// The message of the runtime error the call throws; empty when it throws none.
QString runtimeFailure(const std::function<void()> &call);
