#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QStringList>

// Where bytes may be kept that must never reach a persistent disk: the first of
// a list of folders that is a RAM-backed file system (tmpfs or ramfs, checked
// with statfs) and writable. The list is a value so that tests can offer folders
// of their own.
class NORVALIB_EXPORT RamStorage
{
public:
    explicit RamStorage(const QStringList &candidates);

    // $XDG_RUNTIME_DIR when set, then /dev/shm.
    static RamStorage system();
    static bool isRamBacked(const QString &path);

    QStringList candidates() const;
    // The folder to use; empty with the reason in error when none qualifies.
    QString locate(QString *error = nullptr) const;

private:
    QStringList m_candidates;
};
