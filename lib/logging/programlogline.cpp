#include "programlogline.h"

#include "foundation/timestamp.h"

namespace {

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

void writeProgramLogLine(std::FILE *logFile, QtMsgType type, const QMessageLogContext &context,
                         const QString &text)
{
    if (const char *format = lineFormat(type)) {
        const QByteArray line = QStringLiteral("%1 %2").arg(TimeStamp::RawUTC(), text).toLocal8Bit();
        const char *file = context.file ? context.file : "";
        const char *function = context.function ? context.function : "";
        const unsigned number = static_cast<unsigned>(context.line);
        if (logFile)
            std::fprintf(logFile, format, line.constData(), file, number, function);
        std::fprintf(stderr, format, line.constData(), file, number, function);
    }
    if (logFile)
        std::fflush(logFile);
}

bool isControlStyleWarning(QtMsgType type, const QString &text)
{
    return type == QtWarningMsg
        && text.contains(
            QLatin1String("The current style does not support customization of this control"));
}
