#pragma once

#include <QList>
#include <QString>

// The screen recorders a browser leaves running when it ends: processes of the
// build's own recorder program in the browser's session (the browser is a
// session leader, so the session's id is the browser's process id). Other
// recorders, of another session or another program, are never touched.
class SessionRecorders
{
public:
    // The matching processes, by process id.
    static QList<qint64> find(qint64 sessionId, const QString &program);
    // SIGKILL to each, then waits up to waitMs for each to end; the number
    // still running afterwards.
    static int kill(qint64 sessionId, const QString &program, int waitMs);
};
