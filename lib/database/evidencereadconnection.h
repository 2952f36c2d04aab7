#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// A private, short-lived read-only connection to an acquisition database file,
// so that readers never touch the connection of the database's owner. Create,
// use and destroy it on one thread; the destructor closes it and removes it from
// Qt's connection registry. It never creates or changes the file.
class NORVALIB_EXPORT EvidenceReadConnection
{
public:
    // The name is the prefix and a fresh UUID; a busy time-out waits that long for a
    // writer's lock (without one, 1000 ms).
    explicit EvidenceReadConnection(const QString &path,
                                    const QString &namePrefix = QStringLiteral("evidence-read-"),
                                    std::optional<int> busyTimeoutMs = std::nullopt);
    ~EvidenceReadConnection();
    EvidenceReadConnection(const EvidenceReadConnection &) = delete;
    EvidenceReadConnection &operator=(const EvidenceReadConnection &) = delete;

    bool isOpen() const;
    // Why the connection is not open; empty when it opened.
    QString error() const;
    // "<prefix><uuid>"; empty when the path was refused.
    QString connectionName() const;
    QSqlDatabase &database();

private:
    QString m_connectionName;
    QSqlDatabase m_database;
    QString m_error;
};
