#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class BrowserInstanceBase;
class ObjectBase;
class Proxy;
class Regex;
class Resource;
class Target;
class WorkspaceBase;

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

    // Every workspace of the file in the table's order, each a new workspace
    // with that parent and its resources; none when the table cannot be read.
    // Its proxy, and its resources' targets and proxies, are picked out of the
    // lists by identifier.
    virtual QVariantList loadWorkspaces(QObject *parent, const QVariantList &proxies,
                                        const QVariantList &targets);
    // Reloads the workspace found by its identifier in place, its resources
    // released first and read again with that parent. Without a row it keeps
    // its other properties and holds only its Ungrouped group.
    void loadWorkspace(WorkspaceBase *workspace, const QVariantList &proxies,
                       const QVariantList &targets, QObject *parent);
    // Fills the workspace from the query's current row of the workspace table
    // and adds its stored resources in their order, which rebuilds the groups.
    // It keeps the resources it holds, so stored ones already there come twice.
    void loadWorkspaceFromQuery(WorkspaceBase *workspace, const QSqlQuery &row,
                                const QVariantList &proxies, const QVariantList &targets,
                                QObject *parent);
    // Store only the rating of the workspace or screen row with the object's
    // identifier; none there changes nothing.
    void updateWorkspaceRating(BrowserInstanceBase *instance);
    void updateScreenRating(BrowserInstanceBase *instance);

    // Every saved proxy in the order saved, each a Proxy with that parent in
    // a variant of its own; none when the table cannot be read (logged).
    QVariantList loadProxies(QObject *parent);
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
    // Stores the workspace's row, not its resources.
    void updateWorkspace(WorkspaceBase *workspace);

public:
    // Updates the row with the proxy's identifier, or inserts one; the row
    // keeps its place, so workspaces that name the proxy still do.
    Q_INVOKABLE void updateProxy(Proxy *proxy);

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

    // The first object of the list with that identifier; none for an empty one.
    template <typename T>
    static T *listedById(const QList<QVariant> &list, const QString &id)
    {
        if (id.isEmpty())
            return nullptr;
        for (const QVariant &entry : list) {
            auto *object = qobject_cast<T *>(entry.value<QObject *>());
            if (object && object->id() == id)
                return object;
        }
        return nullptr;
    }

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
    QStringList workspaceColumns() const;
    void bindWorkspace(QSqlQuery &query, const WorkspaceBase *workspace) const;
    void loadWorkspaceResources(WorkspaceBase *workspace, const QVariantList &proxies,
                                const QVariantList &targets, QObject *parent);
    void updateRating(const QString &table, BrowserInstanceBase *instance);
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
    const QString m_fieldAddLocationFingerprint = QStringLiteral("add_location_fingerprint");
    const QString m_fieldOverrideFingerprint = QStringLiteral("override_fingerprint");
    const QString m_fieldOverrideFingerprintSeed = QStringLiteral("override_fingerprint_seed");
    const QString m_fieldOverrideLat = QStringLiteral("override_lat");
    const QString m_fieldOverrideLon = QStringLiteral("override_lon");
    const QString m_fieldOverrideLocation = QStringLiteral("override_location");
    const QString m_fieldAutoRegex = QStringLiteral("autoRegex");
    const QString m_fieldSingleProfile = QStringLiteral("singleProfile");
    const QString m_fieldAutoDumpResources = QStringLiteral("autoDumpResources");
    const QString m_fieldSaveRR = QStringLiteral("saveRR");
    const QString m_fieldCaseIdField = QStringLiteral("caseIdField");
    const QString m_fieldIsLocalPasswordManager = QStringLiteral("is_local_password_manager");
    const QString m_fieldPasswordManager = QStringLiteral("password_manager");
    const QString m_fieldCanCopy = QStringLiteral("can_copy");
    const QString m_fieldCanPaste = QStringLiteral("can_paste");
    const QString m_fieldCanCapture = QStringLiteral("can_capture");
    const QString m_fieldAvDownloadEnabled = QStringLiteral("av_download_enabled");
    const QString m_fieldZipDownloadEnabled = QStringLiteral("zip_download_enabled");
    const QString m_fieldZipDownloadDomains = QStringLiteral("zip_download_domains");
    const QString m_fieldZipDownloadPassword = QStringLiteral("zip_download_password");
    const QString m_fieldDownloadType = QStringLiteral("download_type");
    const QString m_fieldBlockedDomains = QStringLiteral("blocked_domains");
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
