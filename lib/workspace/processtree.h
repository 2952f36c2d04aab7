#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

// The process tree under one process, read from /proc. The table of all
// processes comes from a reader that a caller can replace, so that a walk over
// any table (loops of reused parent ids included) can be checked.
class NORVALIB_EXPORT ProcessTree
{
public:
    struct Process
    {
        qint64 id = 0;
        qint64 parentId = 0;
    };
    using Table = QList<Process>;
    using TableReader = std::function<Table()>;

    explicit ProcessTree(TableReader reader = &ProcessTree::systemTable);

    // The root and every descendant, each once, in ascending order. The table
    // is read once per call.
    QList<qint64> members(qint64 root) const;

    // Every process of the system with its parent, as /proc lists them now.
    static Table systemTable();
    // False when the process has no entry or has ended (a zombie or dead).
    static bool isRunning(qint64 id);
    // The bytes of memory that the process alone maps (clean and dirty
    // private pages); none when its memory cannot be read.
    static std::optional<quint64> privateBytes(qint64 id);

private:
    TableReader m_reader;
};
