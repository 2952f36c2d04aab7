/*
 * Carries one transaction's name, id, url and submitted hash as four read-write properties, each
 * backed by a member and paired with a change signal that lets bindings follow it. Nothing is
 * validated or derived here.
 */
#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>

// One blockchain transaction of a timestamp receipt, published to QML.
class NORVALIB_EXPORT BlockChainInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString submittedHash READ submittedHash WRITE setSubmittedHash
                   NOTIFY submittedHashChanged)

public:
    // A parent deletes this object along with itself; with the default null, whoever creates it
    // owns it.
    BlockChainInfo(const QString &name, const QString &id, const QString &url,
                   const QString &submittedHash, QObject *parent = nullptr);
    ~BlockChainInfo() override;

    QString name() const;
    QString id() const;
    QString url() const;
    QString submittedHash() const;

    // Each setter stores a differing value and notifies in every case.
    void setName(const QString &name);
    void setId(const QString &id);
    void setUrl(const QString &url);
    void setSubmittedHash(const QString &submittedHash);

signals:
    void nameChanged();
    void idChanged();
    void urlChanged();
    void submittedHashChanged();

private:
    // The constructor's initialiser list follows this order, so move both together.
    QString m_submittedHash;
    QString m_name;
    QString m_id;
    QString m_url;
};
