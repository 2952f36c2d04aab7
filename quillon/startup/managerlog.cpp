#include "managerlog.h"

#include "foundation/timestamp.h"
#include "logging/programlogline.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>

Q_LOGGING_CATEGORY(startupLog, "sablonet.startup")

namespace {

std::FILE *logFile = nullptr;
std::atomic<bool> loggingEnabled{false};

bool isDropped(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const bool startup = context.category && qstrcmp(context.category, "sablonet.startup") == 0;
    if ((type == QtDebugMsg || type == QtInfoMsg) && !loggingEnabled && !startup)
        return true;
    return isControlStyleWarning(type, text);
}

} // namespace

QString ManagerLog::filePathIn(const QString &logFolder)
{
    return logFolder + QDir::separator() + TimeStamp::RawUTC() + QStringLiteral("-sablonat-log.txt");
}

bool ManagerLog::open(const QString &path)
{
    logFile = std::fopen(QFile::encodeName(path).constData(), "w");
    return logFile != nullptr;
}

void ManagerLog::install()
{
    qInstallMessageHandler(handle);
}

void ManagerLog::setLoggingEnabled(bool enabled)
{
    loggingEnabled = enabled;
}

void ManagerLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!isDropped(type, context, text))
        writeProgramLogLine(logFile, type, context, text);
}
