#include "process/startup/browserlog.h"

#include "foundation/timestamp.h"
#include "logging/programlogline.h"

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
    return !isControlStyleWarning(type, message);
}

void BrowserLog::browserMessageHandler(QtMsgType type, const QMessageLogContext &context,
                                       const QString &message)
{
    if (isWritten(type, context.category, message))
        writeProgramLogLine(logFile, type, context, message);
}
