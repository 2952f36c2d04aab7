#pragma once

#include <QSqlDatabase>
#include <QString>

// Creation and validation of the body tables in the captured-traffic database.
// Thread: used only on the body-store worker thread that owns the connection.
class BodyStoreSchema
{
public:
    struct Capabilities
    {
        bool rowTable = false;
        bool captureColumns = false;
        bool linkTable = false;
    };

    explicit BodyStoreSchema(QSqlDatabase &db);

    // Creates missing objects and records version 1; false with error set on failure.
    bool migrate(QString *error);
    bool validate();
    Capabilities capabilities();

    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    bool sequenceExists(const QString &sequence);
    bool triggerExists(const QString &trigger);
    bool constraintExists(const QString &table, const QString &name, const QString &type);

    // Delimited identifier: inner quotes doubled, the whole enclosed in quotes.
    static QString quote(const QString &name);
    static QString failureText(const QString &step, const QString &driverText);

private:
    bool probe(const QString &sql, const QStringList &values);
    bool migrateObjects(QString *error);
    bool migrateVersion(QString *error);
    bool runStatement(const QString &sql, QString *error);
    bool versionIsCurrent();
    bool validateBodyTables();
    bool validateLinkObjects();

    QSqlDatabase &m_db;
};
