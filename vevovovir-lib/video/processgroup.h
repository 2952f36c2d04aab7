#pragma once

#include <QList>
#include <QtGlobal>

// The processes of one process group, as /proc shows them at one instant.
class ProcessGroup
{
public:
    struct Member
    {
        qint64 pid = 0;
        qint64 parent = 0;
        // Ended but not yet reaped by its parent.
        bool zombie = false;
    };

    static QList<Member> members(qint64 group);
};
