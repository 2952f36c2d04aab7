#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One case manager per user: the lock file "zkq.lock" in the user's runtime
// folder (XDG_RUNTIME_DIR, else Qt's owner-only folder under the temporary
// folder), never in the shared temporary folder itself, where another user's
// instance or a planted file would block the start. A lock is never stale by
// age; one whose process has ended does not block.
class SingleInstanceLock
{
public:
    // "zkq.lock" in the runtime folder; empty when there is none.
    static QString path();

    // False when another running instance holds the lock or it cannot be made.
    bool tryTake();

private:
    std::unique_ptr<QLockFile> m_lock;
};
