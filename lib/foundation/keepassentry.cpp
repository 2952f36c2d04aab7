#include "foundation/keepassentry.h"

KeePassEntry::KeePassEntry(QObject *parent)
    : QObject(parent)
{
}

QString KeePassEntry::user() const
{
    return m_user;
}

void KeePassEntry::setUser(const QString &user)
{
    if (m_user == user)
        return;
    m_user = user;
    emit userChanged();
}

QString KeePassEntry::url() const
{
    return m_url;
}

void KeePassEntry::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

QString KeePassEntry::title() const
{
    return m_title;
}

void KeePassEntry::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

QString KeePassEntry::password() const
{
    return m_password;
}

void KeePassEntry::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}
