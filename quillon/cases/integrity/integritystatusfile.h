#pragma once

#include <QJsonObject>
#include <QString>

// "integrity-status.json", shared by every instance: one object of verdicts,
// merged under its lock file (path + ".lock") and replaced whole.
class IntegrityStatusFile
{
public:
    explicit IntegrityStatusFile(const QString &path)
        : m_path(path)
    {
    }

    // Empty when missing, unreadable or not an object.
    QJsonObject read() const;
    // Merges the updates into the file as it is now; false, with the file
    // untouched, when the lock is held, the file is not an object or the
    // write fails.
    bool save(const QJsonObject &updates) const;

private:
    QString m_path;
};
