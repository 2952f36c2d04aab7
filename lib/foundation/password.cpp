/*
 * Keeps the plain and the scrambled text in step: whichever one is set, the other is computed from
 * it with SimpleCrypt.
 */
#include "foundation/password.h"

Password::Password(const QString &encryptedPassword, QObject *parent)
    : QObject(parent)
    , m_encryptedPassword(encryptedPassword)
{
    // Done in the body because m_scrambler is declared after both texts, so it would not yet be
    // constructed in their initializers.
    m_plainPassword = m_scrambler.decryptToString(m_encryptedPassword);
}

QString Password::plainPassword() const
{
    return m_plainPassword;
}

QString Password::encryptedPassword() const
{
    return m_encryptedPassword;
}

void Password::setEncryptedPassword(const QString &encryptedPassword)
{
    m_encryptedPassword = encryptedPassword;
    m_plainPassword = m_scrambler.decryptToString(m_encryptedPassword);
}

void Password::setPlainPassword(const QString &plainPassword)
{
    const QString encrypted = m_scrambler.encryptToString(plainPassword);
    if (encrypted == m_encryptedPassword)
        return;
    m_encryptedPassword = encrypted;
    m_plainPassword = plainPassword;
    emit plainPasswordChanged();
}

void Password::setPassword(const QString &password)
{
    setPlainPassword(password);
}
