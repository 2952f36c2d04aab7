/*
 * Holds a QLockFile on a path derived from the case folder.
 */
#include "cases/casefiles/casefileslock.h"

#include <QDir>

CaseFilesLock::CaseFilesLock(const QString &caseDirectory)
    : m_file(pathFor(caseDirectory))
{
    // With zero, age alone never makes a lock stale, so a long operation keeps its own.
    m_file.setStaleLockTime(0);
}

bool CaseFilesLock::tryLock()
{
    return m_file.tryLock(0);
}

QString CaseFilesLock::pathFor(const QString &caseDirectory)
{
    // Different spellings must give one lock: "/c/case/" and "/c/case" both become
    // "/c/case.case-files.lock".
    QString folder = QDir::cleanPath(caseDirectory);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QStringLiteral(".case-files.lock");
}
