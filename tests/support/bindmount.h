#pragma once

#include <QString>

// A folder bound over another in a private mount namespace that this test
// process enters (once), so that the target becomes a mount point without
// touching the machine's mounts. Needs root and unshare; without them
// available() is false and reason() says why. Create it before the test
// starts threads: threads made earlier stay in the namespace left behind.
class BindMount
{
public:
    BindMount(const QString &source, const QString &target);
    ~BindMount();

    bool available() const;
    QString reason() const;

private:
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    QString m_target;
    QString m_reason;
    bool m_mounted = false;
};

// A file of the system whose size says 4096 bytes while it reads only a few (a sysfs
// attribute): bound over a test's file, it is a file that changes between its measurement
// and its reading. Empty when there is none.
QString sizeMisreportingFile();
