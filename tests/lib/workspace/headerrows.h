#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

// A connection of its own to a configuration database file, to put resource and
// header rows in place and read them back independently of the code under test.
class HeaderRows
{
public:
    explicit HeaderRows(const QString &path)
        : m_name(QStringLiteral("HeaderRows") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

    ~HeaderRows() { QSqlDatabase::removeDatabase(m_name); }

    HeaderRows(const HeaderRows &) = delete;
    HeaderRows &operator=(const HeaderRows &) = delete;

    bool isOpen() const { return m_open; }

    bool addResource(const QString &uid)
    {
        return run(QStringLiteral("INSERT OR IGNORE INTO workspace (uid, name) VALUES (?, ?)"),
                   {QStringLiteral("w1"), QStringLiteral("Workspace")})
               && run(QStringLiteral("INSERT INTO resource (uid, workspace_id) VALUES (?, ?)"),
                      {uid, QStringLiteral("w1")});
    }

    bool addHeader(const QString &uid, const QString &resourceUid, const QString &name,
                   const QString &value)
    {
        return run(QStringLiteral(
                       "INSERT INTO header (uid, resource_id, name, header) VALUES (?, ?, ?, ?)"),
                   {uid, resourceUid, name, value});
    }

    // In insertion order.
    QStringList headerUids()
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        QStringList uids;
        query.exec(QStringLiteral("SELECT uid FROM header ORDER BY rowid"));
        while (query.next())
            uids.append(query.value(0).toString());
        return uids;
    }

    QStringList columns(const QString &table)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        QStringList names;
        query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (query.next())
            names.append(query.value(1).toString());
        return names;
    }

private:
    bool run(const QString &statement, const QVariantList &values)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }

    QString m_name;
    bool m_open = false;
};
