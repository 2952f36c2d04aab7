/*
 * Points the process's user data folder and per-user name at a temporary folder, and builds and
 * writes paths below it.
 */
#include "userdatafolder.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "testfiles.h"

UserDataFolder::UserDataFolder(const QString &perUser)
    : m_perUser(perUser)
    , m_previousUserData(FileSystemUtil::UserDataDir)
    , m_previousPerUser(SystemVars::GetInstance()->domainName)
{
    // The initialisers have already read the old values, which the destructor needs.
    FileSystemUtil::UserDataDir = m_folder.path();
    SystemVars::GetInstance()->domainName = m_perUser;
}

UserDataFolder::~UserDataFolder()
{
    FileSystemUtil::UserDataDir = m_previousUserData;
    SystemVars::GetInstance()->domainName = m_previousPerUser;
}

QString UserDataFolder::userFilePath(const QString &name) const
{
    // "a.txt" for "investigator" gives <temp>/investigator/a.txt.
    return m_folder.path() + QLatin1Char('/') + m_perUser + QLatin1Char('/') + name;
}

bool UserDataFolder::writeUserFile(const QString &name, const QByteArray &bytes) const
{
    return putFile(userFilePath(name), bytes);
}
