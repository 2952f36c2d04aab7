#include "audio/processtree.h"

#include <QByteArray>
#include <QFile>

namespace {

// The field after the command name, which may itself hold blanks and parentheses.
quint32 parentOf(quint32 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.read(4096);
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toUInt() : 0;
}

} // namespace

bool isInProcessTree(quint32 pid, quint32 root)
{
    // A bound on the walk: a chain of parents is short, /proc may change meanwhile.
    for (int depth = 0; depth < 256 && pid > 0; ++depth) {
        if (pid == root)
            return true;
        if (pid == 1)
            return false;
        pid = parentOf(pid);
    }
    return false;
}
