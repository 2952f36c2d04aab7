#pragma once

#include <QString>
#include <QtGlobal>

// The recorder's one log: every message of every thread goes to the run's log
// file (when it opened) and to standard error, each line written and flushed
// on its own so that lines of different threads never mix.
class RecorderLog
{
public:
    RecorderLog() = delete;

    // "<folder>/<raw UTC>-sablonet-recorder-log.txt", truncated; false when it
    // could not be opened (standard error then stays the only sink).
    static bool open(const QString &folder);
    static QString filePath(const QString &folder, const QString &rawUtc);
    // One line: "<level>: <message> (<file>:<line>, <function>)\n".
    static QByteArray formatLine(QtMsgType type, const QMessageLogContext &context,
                                 const QString &message);
};

void recorderMessageHandler(QtMsgType type, const QMessageLogContext &context,
                            const QString &message);
