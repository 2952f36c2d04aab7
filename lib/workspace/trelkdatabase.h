#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The workspace configuration database: one SQLite file with the resources of
// the workspaces and their extra request headers. Every instance has its own
// connection, also on the same file. Used only on the thread that created it.
class NORVALIB_EXPORT TrelkDatabase : public QObject
{
    Q_OBJECT

public:
    // Opens or creates the file at path (the caller's) and creates missing tables.
    TrelkDatabase(const QString &path, QObject *parent = nullptr);
    ~TrelkDatabase() override;

    // Deletes the header row with that uid; a uid without a row changes nothing.
    void deleteHeader(const QString &uid);

public slots:
    // Until the next commit or rollback, writes join this transaction.
    bool beginTransaction();
    void commitTransaction();
    void rollbackTransaction();

protected:
    // Runs a prepared, bound write in the open transaction or in one of its own.
    // Failures are logged, not returned.
    void exec(QSqlQuery &query);

private:
    void createTables();
    QString proxyTableStatement() const;
    QString workspaceTableStatement() const;
    QString targetTableStatement() const;
    QString resourceTableStatement() const;
    QString headerTableStatement() const;
    void runSchemaStatement(QSqlQuery &query, const QString &statement);
    void deleteEntry(const QString &table, const QString &uid);

    const QString TableProxy = QStringLiteral("proxy");
    const QString TableWorkspace = QStringLiteral("workspace");
    const QString TableTarget = QStringLiteral("target");
    const QString TableResource = QStringLiteral("resource");
    const QString TableHeader = QStringLiteral("header");

    const QString FieldUid = QStringLiteral("uid");
    const QString FieldName = QStringLiteral("name");
    const QString FieldPort = QStringLiteral("port");
    const QString FieldIp = QStringLiteral("ip");
    const QString FieldUser = QStringLiteral("user");
    const QString FieldPassword = QStringLiteral("password");
    const QString FieldType = QStringLiteral("type");
    const QString FieldPublicIp = QStringLiteral("public_ip");
    const QString FieldCountry = QStringLiteral("country");
    const QString FieldProxyId = QStringLiteral("proxy_id");
    const QString FieldProxyEnabled = QStringLiteral("proxy_enabled");
    const QString FieldLogo = QStringLiteral("logo");
    const QString FieldLogoType = QStringLiteral("logo_type");
    const QString FieldRating = QStringLiteral("rating");
    const QString FieldDns = QStringLiteral("dns");
    const QString FieldDnsType = QStringLiteral("dns_type");
    const QString FieldPath = QStringLiteral("path");
    const QString FieldWorkspaceId = QStringLiteral("workspace_id");
    const QString FieldUrl = QStringLiteral("url");
    const QString FieldUserAgent = QStringLiteral("user_agent");
    const QString FieldIsGroup = QStringLiteral("is_group");
    const QString FieldInitialScript = QStringLiteral("initial_script");
    const QString FieldExecInitialScript = QStringLiteral("exec_initial_script");
    const QString FieldSequence = QStringLiteral("sequence");
    const QString FieldAddLocationHeads = QStringLiteral("add_location_heads");
    const QString FieldTargetId = QStringLiteral("target_id");
    const QString FieldResourceId = QStringLiteral("resource_id");
    const QString FieldHeader = QStringLiteral("header");

    QSqlDatabase m_db;
    bool m_transaction = false;
    QString m_connectionName;
};
