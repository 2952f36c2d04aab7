// Opens a workspace as a host does when it opens one for the first time, and
// exits; prints "ready" or "failed". The workspace creation test kills it while
// it makes the workspace's file.
//
// Usage: workspacecreator <workspace path without extension> <application data folder>

#include "workspace/workspacedatabase.h"

#include "sharedfirebirdruntime.h"

#include <QCoreApplication>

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
    if (!prepareSharedFirebirdRuntime(arguments.at(2)))
        return 1;
    bool ready = false;
    {
        WorkspaceDatabase workspace(arguments.at(1), nullptr, nullptr);
        ready = workspace.isValid();
    }
    std::printf(ready ? "ready\n" : "failed\n");
    return ready ? 0 : 1;
}
