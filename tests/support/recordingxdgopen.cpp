/*
 * Writes a shell script named xdg-open into a temporary folder and puts that folder first on PATH,
 * so that programs looking for the opener run the script. The script appends its arguments to a
 * text file beside it, which calls() parses anew each time.
 */
#include "recordingxdgopen.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// One call a line, each argument followed by a tab; the line goes out in one
// write, so calls at the same time do not mix.
const QByteArray Script = R"(#!/bin/sh
line=$(printf '%s\t' "$@")
printf '%s\n' "$line" >> "$(dirname "$0")/calls.txt"
)";

} // namespace

RecordingXdgOpen::RecordingXdgOpen()
    : m_previousPath(qgetenv("PATH"))
{
    if (!m_dir.isValid())
        return;
    QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
    m_valid = script.open(QIODevice::WriteOnly) && script.write(Script) == Script.size()
              && script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner);
    script.close();
    // The earlier PATH stays behind the new folder because the script itself needs dirname.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_previousPath);
}

RecordingXdgOpen::~RecordingXdgOpen()
{
    qputenv("PATH", m_previousPath);
}

QString RecordingXdgOpen::recordFile() const
{
    return m_dir.filePath(QStringLiteral("calls.txt"));
}

QList<QStringList> RecordingXdgOpen::calls() const
{
    QList<QStringList> calls;
    QFile record(recordFile());
    // No file exists before the first call, which reads as no calls.
    if (!record.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &line : record.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList arguments = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // Each argument ends with a tab, so "a", tab, "b", tab splits into three parts, the last
        // one empty.
        arguments.removeLast();
        calls << arguments;
    }
    return calls;
}

bool RecordingXdgOpen::waitForCalls(int count, int timeoutMs) const
{
    return QTest::qWaitFor([this, count] { return calls().size() >= count; }, timeoutMs);
}
