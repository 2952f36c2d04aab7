#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QString>
#include <QStringList>

// Open-failure report of a Firebird database file: which client library and
// plug-ins the process loaded, which runtime files exist, which server instance
// is configured and what the Firebird logs gained during the failed open.
// Every line is logged at critical level. Stateless; any thread.
class NORVALIB_EXPORT FirebirdDiagnostics
{
public:
    // (log file path, its size before the open)
    using LogSnapshot = QList<QPair<QString, qint64>>;

    // Writes the whole report. Call after a failed open with the inputs
    // gathered before it.
    static void reportOpenFailure(const QString &target, const QString &runtimeDir,
                                  const QString &registeredInstance,
                                  const LogSnapshot &logSnapshot, const QSqlError &error);

    // Full path of a loaded module whose file name is moduleFileName (or that
    // name with a version suffix), read from /proc/self/maps; empty when none
    // is loaded.
    static QString modulePathOf(const QString &moduleFileName);
    // The configured Firebird instance: the folder of the system Firebird
    // installation when its firebird.conf exists; empty otherwise.
    static QString registeredFirebirdInstance();
    // Logs "RR Firebird disk candidate" for folder/relativeFile; nothing when
    // the folder is empty.
    static void logDiskCandidate(const QString &folder, const QString &relativeFile);
    // firebird.log of each absolute folder with its current size (0 when
    // missing); empty and relative folders are skipped, duplicates taken once.
    static LogSnapshot snapshotLogs(const QStringList &folders);
    // Logs what one log file gained since its snapshot.
    static void reportLogGrowth(const QPair<QString, qint64> &entry);
    // Distinct lower-case signals found in a log excerpt, at most 16, in order.
    static QStringList recognizedSignals(const QByteArray &bytes);

    // The client library, driver and engine module names looked up.
    static const QString ClientLibrary;  // "libfbclient.so"
    static const QString DriverPlugin;   // "libqsqlibase.so"
    static const QString EnginePlugin;   // "libEngine12.so"
};
