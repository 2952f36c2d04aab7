// Opens the captured-traffic store of an acquisition in create mode, as a
// recording does when it starts, and exits; prints "ready" or "failed". The
// store creation test kills it while it creates the store.
//
// Usage: storecreator <acquisition SQLite file> <application data folder>

#include "database/capturedtraffic/tablerequestresponse.h"

#include "sharedfirebirdruntime.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: storecreator <sqlite file> <application data folder>\n");
        return 2;
    }
    if (!prepareSharedFirebirdRuntime(arguments.at(2)))
        return 1;
    bool ready = false;
    {
        QSqlDatabase handle =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("acquisition"));
        handle.setDatabaseName(arguments.at(1));
        TableRequestResponse table(handle, 2);
        ready = table.bodyStore() && table.bodyStore()->isReady();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("acquisition"));
    std::printf(ready ? "ready\n" : "failed\n");
    return ready ? 0 : 1;
}
