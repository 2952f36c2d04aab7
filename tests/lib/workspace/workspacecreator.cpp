// Opens a workspace as a host does when it opens one for the first time, and
// exits; prints "ready" or "failed". The workspace creation test kills it while
// it makes the workspace's file.
//
// Usage: workspacecreator <workspace path without extension> <application data folder>

#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "workspace/workspacedatabase.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr,
                     "usage: workspacecreator <workspace path> <application data folder>\n");
        return 2;
    }
    // The same runtime folder and settings as the test, so both share one
    // SuperClassic lock area.
    FileSystemUtil::AppDataDir = arguments.at(2);
    QCoreApplication::setOrganizationName(QStringLiteral("norva-tests"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, arguments.at(2));
    if (!FirebirdRuntime::prepareDefault())
        return 1;
    bool ready = false;
    {
        WorkspaceDatabase workspace(arguments.at(1), nullptr, nullptr);
        ready = workspace.isValid();
    }
    std::printf(ready ? "ready\n" : "failed\n");
    return ready ? 0 : 1;
}
