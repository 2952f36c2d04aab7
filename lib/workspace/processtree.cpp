#include "workspace/processtree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QByteArray readProcFile(qint64 id, const char *name)
{
    // Files under /proc report a size of 0: read until the end.
    QFile file(QStringLiteral("/proc/%1/%2").arg(id).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct StatFields
{
    char state = 0;
    qint64 parentId = 0;
};

// The command name in parentheses may itself hold ") " and spaces: the fields
// that follow start after the last ")".
std::optional<StatFields> readStat(qint64 id)
{
    const QByteArray stat = readProcFile(id, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2 || fields.at(0).size() != 1)
        return std::nullopt;
    bool ok = false;
    const qint64 parentId = fields.at(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return StatFields{fields.at(0).at(0), parentId};
}

// A "Name:   123 kB" line of smaps_rollup, in bytes.
std::optional<quint64> kilobyteField(const QByteArray &line, const QByteArray &name)
{
    if (!line.startsWith(name + ':'))
        return std::nullopt;
    const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
    bool ok = false;
    const quint64 kilobytes = parts.value(0).toULongLong(&ok);
    if (!ok || parts.value(1) != "kB")
        return std::nullopt;
    return kilobytes * 1024;
}

} // namespace

ProcessTree::ProcessTree(TableReader reader)
    : m_reader(std::move(reader))
{
}

QList<qint64> ProcessTree::members(qint64 root) const
{
    QHash<qint64, QList<qint64>> children;
    for (const Process &process : m_reader())
        children[process.parentId].append(process.id);

    // An id joins the set before its children are visited: parent ids of
    // ended processes are reused, and a child may name a parent inside the
    // tree. The walk keeps its own stack, as a deep chain would overflow the
    // thread's.
    QSet<qint64> visited{root};
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        const QList<qint64> next = children.value(pending.takeLast());
        for (qint64 child : next) {
            if (child <= 0 || visited.contains(child))
                continue;
            visited.insert(child);
            pending.append(child);
        }
    }
    QList<qint64> ids(visited.cbegin(), visited.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

ProcessTree::Table ProcessTree::systemTable()
{
    Table table;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 id = entry.toLongLong(&ok);
        if (!ok)
            continue;
        // A process that ended since the listing has no stat any more.
        if (const std::optional<StatFields> stat = readStat(id))
            table.append({id, stat->parentId});
    }
    return table;
}

bool ProcessTree::isRunning(qint64 id)
{
    const std::optional<StatFields> stat = readStat(id);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

std::optional<quint64> ProcessTree::privateBytes(qint64 id)
{
    const QByteArray rollup = readProcFile(id, "smaps_rollup");
    std::optional<quint64> clean;
    std::optional<quint64> dirty;
    for (const QByteArray &line : rollup.split('\n')) {
        if (!clean)
            clean = kilobyteField(line, "Private_Clean");
        if (!dirty)
            dirty = kilobyteField(line, "Private_Dirty");
    }
    if (!clean || !dirty)
        return std::nullopt;
    return *clean + *dirty;
}
