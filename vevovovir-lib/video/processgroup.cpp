#include "video/processgroup.h"

#include <QDir>
#include <QFile>

namespace {

// /proc/<pid>/stat: "pid (name) state ppid pgrp ..."; the name may hold blanks
// and parentheses, so the fields are read after its last ")".
bool readStat(const QString &pid, QByteArray &state, qint64 &parent, qint64 &group)
{
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() < 3)
        return false;
    bool parentOk = false;
    bool groupOk = false;
    state = fields.at(0);
    parent = fields.at(1).toLongLong(&parentOk);
    group = fields.at(2).toLongLong(&groupOk);
    return parentOk && groupOk;
}

} // namespace

QList<ProcessGroup::Member> ProcessGroup::members(qint64 group)
{
    QList<Member> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QByteArray state;
        qint64 parent = 0;
        qint64 memberGroup = 0;
        // A process may end between the listing and the read.
        if (!numeric || !readStat(entry, state, parent, memberGroup) || memberGroup != group)
            continue;
        found.append({pid, parent, state == "Z" || state == "X"});
    }
    return found;
}
