#include "standinsndcpy.h"

#include <QFile>

namespace {

const QByteArray script = R"sh(#!/bin/sh
here=$(dirname -- "$0")
run=$(($(cat "$here/runs" 2>/dev/null || echo 0) + 1))
echo "$run" > "$here/runs"
printf '%s\n' "$@" > "$here/arguments-$run"
pwd > "$here/directory-$run"
echo "${SSLKEYLOGFILE-unset}" > "$here/keylog-$run"
echo "${ADB-unset}" > "$here/adb-$run"
cat /proc/net/tcp > "$here/tcp-$run"
tries=0
while [ -n "$(pactl list short sink-inputs 2>/dev/null)" ] && [ "$tries" -lt 200 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
pactl list short sink-inputs > "$here/streams-$run" 2>/dev/null || true
echo "stand-in sndcpy run $run"
echo "stand-in sndcpy says on stderr" >&2
exit "${STANDIN_SNDCPY_EXIT:-0}"
)sh";

} // namespace

StandInSndcpy::StandInSndcpy()
{
    QFile file(m_folder.filePath(QStringLiteral("sndcpy")));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

StandInSndcpy::~StandInSndcpy()
{
    if (!m_previousPath.isNull())
        qputenv("PATH", m_previousPath);
}

bool StandInSndcpy::isValid() const
{
    return m_folder.isValid() && QFile::exists(m_folder.filePath(QStringLiteral("sndcpy")));
}

QString StandInSndcpy::folder() const
{
    return m_folder.path();
}

void StandInSndcpy::putOnPath()
{
    m_previousPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_previousPath);
}

int StandInSndcpy::runs() const
{
    return record(QStringLiteral("runs"), 0).trimmed().toInt();
}

QStringList StandInSndcpy::arguments(int run) const
{
    QStringList arguments =
        QString::fromUtf8(record(QStringLiteral("arguments"), run)).split(QLatin1Char('\n'));
    arguments.removeLast();
    return arguments;
}

QString StandInSndcpy::workingDirectory(int run) const
{
    return QString::fromUtf8(record(QStringLiteral("directory"), run).trimmed());
}

QString StandInSndcpy::keyLogVariable(int run) const
{
    return QString::fromUtf8(record(QStringLiteral("keylog"), run).trimmed());
}

QString StandInSndcpy::adbVariable(int run) const
{
    return QString::fromUtf8(record(QStringLiteral("adb"), run).trimmed());
}

QByteArray StandInSndcpy::tcpTable(int run) const
{
    return record(QStringLiteral("tcp"), run);
}

QByteArray StandInSndcpy::streamsPlaying(int run) const
{
    return record(QStringLiteral("streams"), run);
}

QByteArray StandInSndcpy::record(const QString &name, int run) const
{
    const QString file = run > 0 ? name + QLatin1Char('-') + QString::number(run) : name;
    QFile in(m_folder.filePath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
