#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A review test's folder of changed copies of its artifacts, with the SHA-256 of the
// originals kept at the start to show at the end that no review changed a byte of them.
class ReviewArtifactFolder
{
public:
    bool isValid() const;
    QString path() const;
    QString filePath(const QString &name) const;

    // A copy of source named name with the statements run on it by the sqlite3 program;
    // empty when either failed.
    QString copy(const QString &source, const QString &name, const QString &statements = {}) const;

    // The SHA-256 of each file as sha256sum prints it, to compare at the end.
    void keepDigests(const QStringList &originals);
    bool keepsDigests() const;
    // The kept originals whose bytes are no longer what they were.
    QStringList changedOriginals() const;

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_digests;
};
