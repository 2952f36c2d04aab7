#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Proxy;

// The workspace configuration database: one SQLite file with the saved proxies,
// the resources of the workspaces and their extra request headers. It holds
// scrambled (not encrypted) proxy passwords, so the file is kept owner-only.
// Every instance has its own connection, also on the same file. Used only on
// the thread that created it.
class NORVALIB_EXPORT TrelkDatabase : public QObject
{
    Q_OBJECT

public:
    // Opens or creates the file at path (the caller's) and its folder, makes
    // it owner-only and creates missing tables.
    TrelkDatabase(const QString &path, QObject *parent = nullptr);
    ~TrelkDatabase() override;

    // Deletes the header row with that uid; a uid without a row changes nothing.
    void deleteHeader(const QString &uid);

    // Every saved proxy in the order saved, each a Proxy with that parent in
    // a variant of its own; none when the table cannot be read (logged).
    QVariantList loadProxies(QObject *parent);
    // Updates the row with the proxy's identifier, or inserts one; the row
    // keeps its place, so workspaces that name the proxy still do.
    void updateProxy(const Proxy *proxy);
    // Deletes the proxy row with that identifier; none there changes nothing.
    void deleteProxy(const QString &uid);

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
    static void restrictToOwner(const QString &path);
    void createTables();
    QString proxyTableStatement() const;
    QString workspaceTableStatement() const;
    QString targetTableStatement() const;
    QString resourceTableStatement() const;
    QString headerTableStatement() const;
    void runSchemaStatement(QSqlQuery &query, const QString &statement);
    void deleteEntry(const QString &table, const QString &uid);

    const QString m_tableProxy = QStringLiteral("proxy");
    const QString m_tableWorkspace = QStringLiteral("workspace");
    const QString m_tableTarget = QStringLiteral("target");
    const QString m_tableResource = QStringLiteral("resource");
    const QString m_tableHeader = QStringLiteral("header");

    const QString m_fieldUid = QStringLiteral("uid");
    const QString m_fieldName = QStringLiteral("name");
    const QString m_fieldPort = QStringLiteral("port");
    const QString m_fieldIp = QStringLiteral("ip");
    const QString m_fieldUser = QStringLiteral("user");
    const QString m_fieldPassword = QStringLiteral("password");
    const QString m_fieldType = QStringLiteral("type");
    const QString m_fieldPublicIp = QStringLiteral("public_ip");
    const QString m_fieldCountry = QStringLiteral("country");
    const QString m_fieldProxyId = QStringLiteral("proxy_id");
    const QString m_fieldProxyEnabled = QStringLiteral("proxy_enabled");
    const QString m_fieldLogo = QStringLiteral("logo");
    const QString m_fieldLogoType = QStringLiteral("logo_type");
    const QString m_fieldRating = QStringLiteral("rating");
    const QString m_fieldDns = QStringLiteral("dns");
    const QString m_fieldDnsType = QStringLiteral("dns_type");
    const QString m_fieldPath = QStringLiteral("path");
    const QString m_fieldWorkspaceId = QStringLiteral("workspace_id");
    const QString m_fieldUrl = QStringLiteral("url");
    const QString m_fieldUserAgent = QStringLiteral("user_agent");
    const QString m_fieldIsGroup = QStringLiteral("is_group");
    const QString m_fieldInitialScript = QStringLiteral("initial_script");
    const QString m_fieldExecInitialScript = QStringLiteral("exec_initial_script");
    const QString m_fieldSequence = QStringLiteral("sequence");
    const QString m_fieldAddLocationHeads = QStringLiteral("add_location_heads");
    const QString m_fieldTargetId = QStringLiteral("target_id");
    const QString m_fieldResourceId = QStringLiteral("resource_id");
    const QString m_fieldHeader = QStringLiteral("header");

    QSqlDatabase m_db;
    bool m_transaction = false;
    QString m_connectionName;
};
