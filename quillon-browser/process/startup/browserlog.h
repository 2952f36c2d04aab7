#pragma once

#include <QString>
#include <QtGlobal>

// The browser's one log file per run, fed by Qt's message handler: every
// warning and worse, debug and information lines only when the logging switch
// is on or they belong to an always-written category; each line goes to the
// file and to standard error. The handler may run on any thread.
class BrowserLog
{
public:
    // Creates the folder and opens "<folder>/<raw UTC time>-browser-log.txt",
    // replacing a file of that name; a file opened before is closed.
    static bool open(const QString &folder);
    // The open file's path; empty when none is open.
    static QString filePath();
    // Makes browserMessageHandler Qt's message handler.
    static void install();
    // The switch is off until the configuration has been read.
    static void setLoggingEnabled(bool enabled);

    static void browserMessageHandler(QtMsgType type, const QMessageLogContext &context,
                                      const QString &message);

private:
    static bool isWritten(QtMsgType type, const char *category, const QString &message);
};
