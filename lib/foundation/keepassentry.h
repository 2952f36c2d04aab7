#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>

// One password-manager entry as a record with notifying properties.
// Used on the thread that owns it.
class NORVALIB_EXPORT KeePassEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    explicit KeePassEntry(QObject *parent = nullptr);

    QString user() const;
    void setUser(const QString &user);
    QString url() const;
    void setUrl(const QString &url);
    QString title() const;
    void setTitle(const QString &title);
    QString password() const;
    void setPassword(const QString &password);

signals:
    void passwordChanged();
    void titleChanged();
    void urlChanged();
    void userChanged();

private:
    QString m_user;
    QString m_url;
    QString m_title;
    QString m_password;
};
