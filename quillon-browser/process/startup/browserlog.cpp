#include "process/startup/browserlog.h"

#include "foundation/timestamp.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::FILE *logFile = nullptr;
QString logPath;
std::atomic<bool> loggingEnabled{false};

const char *const alwaysWritten[] = {"sablonet.browser.startup", "sablonet.startup",
                                     "sablonet.browser.shutdown", "sablonet.browser.capture",
                                     "sablonet.evidence.timing"};

// A style warning that every run of the QML controls repeats.
const QLatin1String droppedWarning("The current style does not support customization of this control");

bool isAlwaysWritten(const char *category)
{
    if (!category)
        return false;
    for (const char *name : alwaysWritten) {
        if (std::strcmp(category, name) == 0)
            return true;
    }
    return false;
}

const char *lineFormat(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug: %s (%s:%u, %s)\n";
    case QtInfoMsg:
        return "Info: %s (%s:%u, %s)\n";
    case QtWarningMsg:
        return "Warning: %s (%s:%u, %s)\n";
    case QtCriticalMsg:
        return "Critical: %s (%s:%u, %s)\n";
    case QtFatalMsg:
        return "Fatal: %s (%s:%u, %s)\n";
    }
    return nullptr;
}

} // namespace

bool BrowserLog::open(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString path =
        QStringLiteral("%1%2%3-browser-log.txt").arg(folder, QDir::separator(), TimeStamp::RawUTC());
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    if (logFile)
        std::fclose(logFile);
    logFile = file;
    logPath = path;
    return true;
}

QString BrowserLog::filePath()
{
    return logPath;
}

void BrowserLog::install()
{
    qInstallMessageHandler(browserMessageHandler);
}

void BrowserLog::setLoggingEnabled(bool enabled)
{
    loggingEnabled = enabled;
}

bool BrowserLog::isWritten(QtMsgType type, const char *category, const QString &message)
{
    if ((type == QtDebugMsg || type == QtInfoMsg) && !loggingEnabled
        && !isAlwaysWritten(category))
        return false;
    return !(type == QtWarningMsg && message.contains(droppedWarning));
}

void BrowserLog::browserMessageHandler(QtMsgType type, const QMessageLogContext &context,
                                       const QString &message)
{
    if (!isWritten(type, context.category, message))
        return;
    const char *format = lineFormat(type);
    if (format) {
        const QByteArray text =
            QStringLiteral("%1 %2").arg(TimeStamp::RawUTC(), message).toLocal8Bit();
        const char *file = context.file ? context.file : "";
        const char *function = context.function ? context.function : "";
        const unsigned line = static_cast<unsigned>(context.line);
        if (logFile)
            std::fprintf(logFile, format, text.constData(), file, line, function);
        std::fprintf(stderr, format, text.constData(), file, line, function);
    }
    if (logFile)
        std::fflush(logFile);
}
