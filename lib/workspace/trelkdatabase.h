#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ObjectBase;
class Proxy;
class Regex;
class Resource;
class Target;

// The workspace configuration database: one SQLite file with the regular
// expressions, saved proxies, workspaces, targets, the resources of the
// workspaces with their extra request headers, and screen layouts. It holds
// scrambled (not encrypted) passwords, so the file is kept owner-only. Every
// instance has its own connection, also on the same file. Used only on the
// thread that created it. An instance whose resource migration failed is not
// usable: every later operation logs and does nothing.
class NORVALIB_EXPORT TrelkDatabase : public QObject
{
    Q_OBJECT

public:
    // Opens or creates the file at path (the caller's) and its folder, makes
    // it owner-only, creates missing tables and columns and migrates the
    // resources' connection settings.
    TrelkDatabase(const QString &path, QObject *parent = nullptr);
    ~TrelkDatabase() override;

    // False once the resource migration failed; lastError() then says so.
    bool isValid() const;
    QString lastError() const;

    // Each deletes the row with that uid from its table; a uid without a row
    // changes nothing. The foreign keys take the rows that depend on it along
    // or empty their references.
    void deleteWorkspace(const QString &uid);
    void deleteResource(const QString &uid);
    void deleteHeader(const QString &uid);
    void deleteScreen(const QString &uid);
    void deleteTarget(const QString &uid);
    void deleteRegex(const QString &uid);

    // Every saved proxy in the order saved, each a Proxy with that parent in
    // a variant of its own; none when the table cannot be read (logged).
    QVariantList loadProxies(QObject *parent);
    // Updates the row with the proxy's identifier, or inserts one; the row
    // keeps its place, so workspaces that name the proxy still do.
    void updateProxy(const Proxy *proxy);
    // Deletes the proxy row with that identifier; none there changes nothing.
    void deleteProxy(const QString &uid);

    // Every saved target in the table's order, each a Target with that parent,
    // initialised once its stored fields are set.
    QVariantList loadTargets(QObject *parent);
    // Updates the row with the target's identifier, or inserts one.
    void updateTarget(const Target *target);

    // Appends every regular expression, a Regex with that parent, to the
    // built-in list or the user's; each list is then sorted by name, ignoring
    // case, with what it held before.
    void loadRegexes(QObject *parent, QVariantList &userList, QVariantList &buildInList);
    // Stores the definition: found by name (every row of that name takes its
    // pattern and flags and keeps its own uid) or by identifier, else inserted.
    // Keeping the stored state first gives the object the row's switch.
    void updateRegex(Regex *regex, const bool &matchByName, const bool &keepStoredEnabled);
    // Switches off every definition the system supplies.
    void disableBuildInRegex();

    // Stores one header row of the resource with that identifier, joining an
    // open transaction, else committed on its own.
    void updateHeader(const QString &resourceId, ObjectBase *header);
    // Stores the resources' order and workspace, numbering all but those
    // without an identifier (a workspace's Ungrouped group) from 0; refused
    // while a transaction of beginTransaction is open.
    void updateResourceSequence(const QList<QVariant> &resources);

public slots:
    // Reloads the resource found by its identifier, its headers with it, and
    // returns its row's workspace identifier; empty (the resource unchanged)
    // without a row. Targets and proxies are picked out of the lists.
    QString loadResource(Resource *resource, const QList<QVariant> &targets,
                         const QList<QVariant> &proxies = {});
    // Stores the resource's row, then each of its headers.
    void updateResource(Resource *resource);
    void rollbackTransaction();
    void commitTransaction();
    // Until the next commit or rollback, writes join this transaction.
    bool beginTransaction();

protected:
    // Without a table, a new query on the connection; with one, a query that
    // has run "SELECT * FROM" it and stands before its first row (a failure
    // is logged and yields no rows).
    QSqlQuery createQuery(const QString &table = QString());
    // Runs a prepared, bound write in the open transaction or in one of its own.
    // Failures are logged, not returned.
    void exec(QSqlQuery &query);
    // Adds the resources' own connection columns to a file that lacks them
    // and, where the proxy switch was missing, gives every resource its
    // workspace's settings; false (rolled back) when that failed.
    bool migrateResourceConnections();
    // Fills the resource from the query's current row of the resource table and
    // loads its headers; the row's workspace identifier.
    QString loadResourceFromQuery(Resource *resource, const QList<QVariant> &targets,
                                  const QSqlQuery &row, const QList<QVariant> &proxies);

private:
    struct ColumnAddition
    {
        QString table;
        QString column;
        QString clause;
    };

    static void restrictToOwner(const QString &path);
    bool usable(const char *operation) const;
    void createTables();
    void addColumns();
    QList<ColumnAddition> columnAdditions() const;
    QString regexTableStatement() const;
    QString proxyTableStatement() const;
    QString workspaceTableStatement() const;
    QString targetTableStatement() const;
    QString resourceTableStatement() const;
    QString headerTableStatement() const;
    QString screenTableStatement() const;
    void runSchemaStatement(QSqlQuery &query, const QString &statement, bool logStatement = true);
    QStringList resourceColumns() const;
    bool runMigrationStatement(QSqlQuery &query, const QString &statement);
    void deleteEntry(const QString &table, const QString &uid);
    // The storing pattern: an UPDATE of the columns when a row has the uid, else an
    // INSERT; the caller binds the values.
    QSqlQuery preparedStore(const QString &table, const QString &uid, const QStringList &columns);

    const QString m_tableRegex = QStringLiteral("regex");
    const QString m_tableProxy = QStringLiteral("proxy");
    const QString m_tableWorkspace = QStringLiteral("workspace");
    const QString m_tableTarget = QStringLiteral("target");
    const QString m_tableResource = QStringLiteral("resource");
    const QString m_tableHeader = QStringLiteral("header");
    const QString m_tableScreen = QStringLiteral("screen");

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
    const QString m_fieldValue = QStringLiteral("value");
    const QString m_fieldBuildIn = QStringLiteral("buildin");
    const QString m_fieldEnabled = QStringLiteral("enabled");
    const QString m_fieldI2pOutproxy = QStringLiteral("i2p_outproxy");
    const QString m_fieldCrc = QStringLiteral("crc");
    const QString m_fieldSuffix = QStringLiteral("suffix");
    const QString m_fieldBulkWebUrls = QStringLiteral("bulk_web_urls");
    const QString m_fieldBulkWebUrlList = QStringLiteral("bulk_web_url_list");
    // The screen layouts' slots, each naming the resource it shows, in their order.
    const QStringList m_screenSlots = {
        QStringLiteral("resource_four_0_id"),        QStringLiteral("resource_four_1_id"),
        QStringLiteral("resource_four_2_id"),        QStringLiteral("resource_four_3_id"),
        QStringLiteral("resource_single_id"),        QStringLiteral("resource_twoh_0_id"),
        QStringLiteral("resource_twoh_1_id"),        QStringLiteral("resource_twov_0_id"),
        QStringLiteral("resource_twov_1_id"),        QStringLiteral("resource_threeleft_0_id"),
        QStringLiteral("resource_threeleft_1_id"),   QStringLiteral("resource_threeleft_2_id"),
        QStringLiteral("resource_threeright_0_id"),  QStringLiteral("resource_threeright_1_id"),
        QStringLiteral("resource_threeright_2_id"),  QStringLiteral("resource_threetop_0_id"),
        QStringLiteral("resource_threetop_1_id"),    QStringLiteral("resource_threetop_2_id"),
        QStringLiteral("resource_threebottom_0_id"), QStringLiteral("resource_threebottom_1_id"),
        QStringLiteral("resource_threebottom_2_id")};

    QSqlDatabase m_db;
    bool m_transaction = false;
    QString m_connectionName;
    QString m_lastError;
};
