/*
 * Runs a program to its end and decodes its standard output as UTF-8; a program that cannot start,
 * outlasts the minute or exits non-zero gives the marker instead.
 */
#include "pdftools.h"

#include <QProcess>

QString pdfToolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}
