#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary user data folder with one per-user folder in it, made the
// process's (FileSystemUtil::UserDataDir and the per-user folder of SystemVars)
// while the object lives; the previous values come back afterwards.
class UserDataFolder
{
public:
    explicit UserDataFolder(const QString &perUser = QStringLiteral("investigator"));
    ~UserDataFolder();

    bool isValid() const { return m_folder.isValid(); }
    // Where a per-user file of that name is, whether written yet or not.
    QString userFilePath(const QString &name) const;
    // Writes the per-user file, making its folder; false when it could not.
    bool writeUserFile(const QString &name, const QByteArray &bytes) const;

private:
    Q_DISABLE_COPY_MOVE(UserDataFolder)

    QTemporaryDir m_folder;
    const QString m_perUser;
    const QString m_previousUserData;
    const QString m_previousPerUser;
};
