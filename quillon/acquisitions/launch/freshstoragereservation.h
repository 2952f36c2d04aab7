#pragma once

#include <QDateTime>
#include <QString>

// The acquisition folder of a screen acquisition, created fresh inside its
// case folder so that no earlier data is ever written over, and removed again
// only while it is still the very folder created here (same place, same
// birth time). Main thread only.
class FreshStorageReservation
{
public:
    // Creates "<canonical case directory>/<acquisition id>", at most once per
    // object. False, creating nothing, when a folder was reserved already, the
    // id is not "A-" and letters, digits, "_" or "-", the case directory is
    // missing, a link or no directory, or the folder exists already.
    bool reserve(const QString &caseDirectory, const QString &acquisitionId);
    // Removes the reserved folder with its contents. True when nothing is
    // reserved (any more); false, touching nothing, when the case directory
    // moved or became a link, or the folder is a link, no directory, or was
    // replaced by another one.
    bool removeReserved();

    QString caseDirectory() const { return m_caseDirectory; }
    QString canonicalCaseDirectory() const { return m_canonicalCaseDirectory; }
    // Empty while nothing is reserved.
    QString acquisitionDirectory() const { return m_acquisitionDirectory; }
    // Invalid when the file system keeps no birth times.
    QDateTime birthTime() const { return m_birthTime; }

private:
    bool isStillReservedFolder() const;

    QString m_caseDirectory;
    QString m_canonicalCaseDirectory;
    QString m_acquisitionDirectory;
    QDateTime m_birthTime;
    // The part of the birth time below a millisecond, which QDateTime drops:
    // a folder recreated within the same millisecond still differs.
    qint64 m_birthNanoseconds = -1;
};
