// Stands in for a window program: dispatches the crash monitor switch first,
// starts crash reporting, prints "READY <session record>", waits for a line
// on standard input and then does what its action asks.
#include "crash/crashreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <exception>
#include <string>
#include <sys/resource.h>

namespace {

QString newestSessionRecord(const QString &root)
{
    const QStringList records = QDir(root + QStringLiteral("/crashlog/raw"))
                                    .entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Time);
    return records.isEmpty() ? QString() : root + QStringLiteral("/crashlog/raw/") + records.first();
}

} // namespace

int main(int argc, char **argv)
{
    if (CrashReporter::isCrashMonitorCommandLine(argc, argv))
        return CrashReporter::runCrashMonitor(argc, argv);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // crashchild <root> <role> <segv|abort|terminate|exit> [--no-core] [--no-dialog]
    //            [--twice]
    if (arguments.size() < 4)
        return 64;
    if (arguments.contains(QStringLiteral("--no-core"))) {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    const QString root = arguments.at(1);
    const int calls = arguments.contains(QStringLiteral("--twice")) ? 2 : 1;
    for (int call = 0; call < calls; ++call)
        CrashReporter::initialize(root, arguments.at(2), QStringLiteral("6.4.6110.4"),
                                  QStringLiteral("/tmp/workspace"),
                                  !arguments.contains(QStringLiteral("--no-dialog")));
    std::printf("READY %s\n", qPrintable(newestSessionRecord(root)));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    const QString action = arguments.at(3);
    if (action == QLatin1String("segv")) {
        // Read at run time: a real invalid access. Not null, which the
        // sanitizers would report before the fault happens.
        volatile quintptr address = 16;
        *reinterpret_cast<volatile int *>(address) = 1;
    }
    else if (action == QLatin1String("abort"))
        std::abort();
    else if (action == QLatin1String("terminate"))
        std::terminate();
    return 0;
}
