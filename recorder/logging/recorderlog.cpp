/*
 * Formats a Qt message as one line and writes it to the log file and to standard error. open sets
 * the shared file pointer without the mutex, so it has to run before recorderMessageHandler is
 * installed. While the pointer is null, only standard error gets the line.
 */
#include "logging/recorderlog.h"

#include "foundation/timestamp.h"

#include <QMutex>

#include <cstdio>

namespace {

// Opened once and never closed: the process's last lines must still reach it.
std::FILE *logFile = nullptr;
// Held across both writes, so the two sinks show the lines in the same order.
QMutex writeMutex;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg:
        return "Info";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    case QtDebugMsg:
        break;
    }
    return "Debug";
}

void writeTo(std::FILE *sink, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), sink);
    // Without the flush the last lines before a crash would be lost in the buffer.
    std::fflush(sink);
}

} // namespace

QString RecorderLog::filePath(const QString &folder, const QString &rawUtc)
{
    return QStringLiteral("%1/%2-sablonet-recorder-log.txt").arg(folder, rawUtc);
}

bool RecorderLog::open(const QString &folder)
{
    const QByteArray path = filePath(folder, TimeStamp::RawUTC()).toLocal8Bit();
    logFile = std::fopen(path.constData(), "w");
    return logFile != nullptr;
}

QByteArray RecorderLog::formatLine(QtMsgType type, const QMessageLogContext &context,
                                   const QString &message)
{
    // Qt may leave file and function null, and their places then stay empty: "Info: ready (:0, )".
    return QByteArray(levelName(type)) + ": " + message.toLocal8Bit() + " ("
           + QByteArray(context.file ? context.file : "") + ':'
           + QByteArray::number(context.line) + ", "
           + QByteArray(context.function ? context.function : "") + ")\n";
}

void recorderMessageHandler(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    // Formatted before the lock is taken, so threads wait only for the writing.
    const QByteArray line = RecorderLog::formatLine(type, context, message);
    QMutexLocker locker(&writeMutex);
    if (logFile)
        writeTo(logFile, line);
    writeTo(stderr, line);
}
