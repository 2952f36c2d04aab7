#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

// A private, short-lived read-only connection to an acquisition database file,
// so that readers never touch the connection of the database's owner. Create,
// use and destroy it on one thread; the destructor closes it and removes it from
// Qt's connection registry. It never creates or changes the file.
class NORVALIB_EXPORT EvidenceReadConnection
{
public:
    explicit EvidenceReadConnection(const QString &path);
    ~EvidenceReadConnection();
    EvidenceReadConnection(const EvidenceReadConnection &) = delete;
    EvidenceReadConnection &operator=(const EvidenceReadConnection &) = delete;

    bool isOpen() const;
    // Why the connection is not open; empty when it opened.
    QString error() const;
    // "evidence-read-<uuid>"; empty when the path was refused.
    QString connectionName() const;
    QSqlDatabase &database();

private:
    QString m_connectionName;
    QSqlDatabase m_database;
    QString m_error;
};
