#pragma once

#include "norvalib_global.h"

#include "foundation/simplecrypt.h"

#include <QObject>
#include <QString>

// A secret kept two ways: the plain text in memory for use, the scrambled text
// (SimpleCrypt with the default key, Base64) for storage. Only the scrambled
// text is ever stored; neither text is ever logged. Used by one thread at a time.
class NORVALIB_EXPORT Password : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString plainPassword READ plainPassword WRITE setPlainPassword
                   NOTIFY plainPasswordChanged)

public:
    // Keeps the scrambled text as given; one that does not unscramble gives the
    // empty plain password.
    explicit Password(const QString &encryptedPassword, QObject *parent = nullptr);

    QString plainPassword() const;
    QString encryptedPassword() const;

    // Replaces the scrambled text and recomputes the plain one; emits nothing.
    void setEncryptedPassword(const QString &encryptedPassword);
    // Scrambles afresh (a new random byte each time), so setting the same text
    // again normally yields a new scrambled text and a signal.
    void setPlainPassword(const QString &plainPassword);

public slots:
    void setPassword(const QString &password);

signals:
    void plainPasswordChanged();

private:
    QString m_plainPassword;
    QString m_encryptedPassword;
    SimpleCrypt m_scrambler;
};
