/*
 * Creates an acquisition folder with mkdir and remembers its canonical path and birth time, which
 * together identify it later. Removal compares both again before deleting recursively, so a folder
 * that merely has the same name is left alone. A non-empty m_acquisitionDirectory is what marks a
 * reservation as held.
 */
#include "acquisitions/launch/freshstoragereservation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct BirthTime
{
    QDateTime time;
    qint64 nanoseconds = -1;
};

// statx's birth time of the path itself (links not followed); invalid when
// the file system does not keep one.
BirthTime birthTimeOf(const QString &path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BTIME, &status)
            != 0
        || !(status.stx_mask & STATX_BTIME))
        return {};
    const qint64 seconds = status.stx_btime.tv_sec;
    const qint64 nanoseconds = status.stx_btime.tv_nsec;
    // For 10 s and 1234567 ns the QDateTime holds 10001 ms, while the second member keeps the
    // whole 1234567.
    return {QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC),
            nanoseconds};
}

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

} // namespace

bool FreshStorageReservation::reserve(const QString &caseDirectory, const QString &acquisitionId)
{
    // \A and \z bind the whole id, even against a trailing line feed, and neither "/" nor "." can
    // occur, so the folder stays a direct child of the case directory.
    static const QRegularExpression identifier(QStringLiteral("\\AA-[A-Za-z0-9_-]+\\z"));
    if (!m_acquisitionDirectory.isEmpty() || !identifier.match(acquisitionId).hasMatch())
        return false;
    const QFileInfo caseInfo(caseDirectory);
    const QString canonical = caseInfo.canonicalFilePath();
    if (!caseInfo.isDir() || caseInfo.isSymLink() || canonical.isEmpty())
        return false;
    const QString folder = QDir(canonical).filePath(acquisitionId);
    // mkdir fails on an existing name: an earlier folder is never taken over.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
        return false;
    const BirthTime birth = birthTimeOf(folder);
    m_caseDirectory = caseInfo.absoluteFilePath();
    m_canonicalCaseDirectory = canonical;
    m_acquisitionDirectory = folder;
    m_birthTime = birth.time;
    m_birthNanoseconds = birth.nanoseconds;
    return true;
}

bool FreshStorageReservation::removeReserved()
{
    if (m_acquisitionDirectory.isEmpty())
        return true;
    if (isLink(m_caseDirectory)
        || QFileInfo(m_caseDirectory).canonicalFilePath() != m_canonicalCaseDirectory)
        return false;
    // The link test precedes exists(), which follows links: a dangling link would otherwise count
    // as a folder already gone.
    const QFileInfo folder(m_acquisitionDirectory);
    if (folder.isSymLink())
        return false;
    if (!folder.exists()) {
        m_acquisitionDirectory.clear();
        return true;
    }
    if (!isStillReservedFolder() || !QDir(m_acquisitionDirectory).removeRecursively())
        return false;
    m_acquisitionDirectory.clear();
    return true;
}

bool FreshStorageReservation::isStillReservedFolder() const
{
    const QFileInfo folder(m_acquisitionDirectory);
    if (!folder.isDir() || folder.canonicalFilePath() != m_acquisitionDirectory)
        return false;
    // Without a recorded birth time, the place alone decides.
    if (!m_birthTime.isValid())
        return true;
    // If the birth time can't be read now, the invalid value differs from the recorded one and
    // nothing is deleted.
    const BirthTime now = birthTimeOf(m_acquisitionDirectory);
    return now.time == m_birthTime && now.nanoseconds == m_birthNanoseconds;
}
