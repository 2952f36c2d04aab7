#pragma once

#include "norvalib_global.h"
#include "timestamping/timestamprequestoptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// One run of the openssl program, arguments as a list (no shell), under the
// bounded wait every run gets: 5 s to start, 30 s to run, 5 s to end after a
// kill. Runs on the calling thread and blocks it.
class NORVALIB_EXPORT TimestampTool
{
public:
    static constexpr int StartTimeoutMs = 5000;
    static constexpr int RunTimeoutMs = 30000;
    static constexpr int KillTimeoutMs = 5000;

    struct Run
    {
        bool waited = false; // ended by itself within the limits
        bool killed = false;
        bool normalExit = false;
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
    };

    // Absolute path of the runnable program named by a path or found in PATH;
    // empty when there is none.
    static QString locate(const QString &program);
    // The options' tool folder, or "ts" under the current directory; absolute.
    static QString directory(const TimestampRequestOptions &options);
    // Arguments that make the query of data in output (plain DER, or with
    // asText its text rendering).
    static QStringList queryArguments(const QString &data, const QString &output,
                                      const QString &toolDirectory, bool asText);
    // "-config" and the tool folder's openssl.cfg; none when it has none.
    static QStringList configArguments(const QString &toolDirectory);

    // An empty working directory keeps the current one.
    static Run run(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory,
                   const std::function<bool()> &cancelRequested);

    // Ended normally with code 0 and left output as a file of at least one byte.
    static bool succeeded(const Run &run, const QString &output);

    // A regular file (not a link) of at least one byte.
    static bool isNonEmptyFile(const QString &path);
    // True when nothing, not even a dangling link, is left at path.
    static bool removeIfPresent(const QString &path);
};
