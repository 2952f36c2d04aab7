#pragma once

#include <QLockFile>
#include <QString>

// The one lock of a case's files, beside the case folder: every operation
// that writes them, closes, deletes or exports the case takes it for its
// whole run, in this program or another. Released with the object.
class CaseFilesLock
{
public:
    explicit CaseFilesLock(const QString &caseDirectory);

    // One attempt, no waiting; a lock left by a process that died is taken.
    bool tryLock();
    static QString pathFor(const QString &caseDirectory);

private:
    QLockFile m_file;
};
