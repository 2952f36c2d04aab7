#include "workspace/trelkdatabase.h"

#include "foundation/password.h"
#include "foundation/proxy.h"
#include "workspace/browserinstancebase.h"
#include "workspace/resource.h"
#include "workspace/workspacebase.h"

#include <QDebug>
#include <QSqlError>

// The workspaces with their grouped resources, and the ratings of workspaces
// and screens.

QVariantList TrelkDatabase::loadWorkspaces(QObject *parent, const QVariantList &proxies,
                                           const QVariantList &targets)
{
    QSqlQuery query = createQuery(m_tableWorkspace);
    QVariantList workspaces;
    while (query.next()) {
        auto *workspace = new WorkspaceBase(parent);
        loadWorkspaceFromQuery(workspace, query, proxies, targets, parent);
        workspaces.append(QVariant::fromValue(workspace));
    }
    return workspaces;
}

void TrelkDatabase::loadWorkspace(WorkspaceBase *workspace, const QVariantList &proxies,
                                  const QVariantList &targets, QObject *parent)
{
    if (!workspace || !usable("loadWorkspace"))
        return;
    // Only a transaction of its own is ended here: one the caller holds stays open.
    const bool ownTransaction = beginTransaction();
    workspace->freeResources();
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2").arg(m_tableWorkspace, m_fieldUid));
    query.bindValue(QLatin1Char(':') + m_fieldUid, workspace->id());
    if (!query.exec())
        qCritical().noquote() << "TrelkDatabase::loadWorkspace " + m_db.lastError().text();
    if (query.next())
        loadWorkspaceFromQuery(workspace, query, proxies, targets, parent);
    else
        qCritical().noquote() << "TrelkDatabase::loadWorkspace no result " + workspace->id();
    if (ownTransaction)
        commitTransaction();
}

void TrelkDatabase::loadWorkspaceFromQuery(WorkspaceBase *workspace, const QSqlQuery &row,
                                           const QVariantList &proxies,
                                           const QVariantList &targets, QObject *parent)
{
    if (!workspace)
        return;
    const auto text = [&row](const QString &field) { return row.value(field).toString(); };
    const auto flag = [&row](const QString &field) { return row.value(field).toBool(); };
    const auto number = [&row](const QString &field) { return row.value(field).toInt(); };
    const auto real = [&row](const QString &field) { return row.value(field).toDouble(); };
    workspace->setId(text(m_fieldUid));
    workspace->setName(text(m_fieldName));
    workspace->setBlockedDomains(text(m_fieldBlockedDomains));
    workspace->setAutoRegex(flag(m_fieldAutoRegex));
    workspace->setSingleProfile(flag(m_fieldSingleProfile));
    workspace->setUserAgent(text(m_fieldUserAgent));
    workspace->setSaveRR(flag(m_fieldSaveRR));
    workspace->setAutoDumpResources(flag(m_fieldAutoDumpResources));
    workspace->setCaseId(text(m_fieldCaseIdField));
    workspace->setIsLocalPasswordManager(flag(m_fieldIsLocalPasswordManager));
    workspace->setPasswordManager(text(m_fieldPasswordManager));
    workspace->setProxyEnabled(number(m_fieldProxyEnabled));
    workspace->setAddLocationFingerprint(flag(m_fieldAddLocationFingerprint));
    workspace->setOverrideFingerprint(flag(m_fieldOverrideFingerprint));
    workspace->setOverrideFingerprintSeed(real(m_fieldOverrideFingerprintSeed));
    workspace->setOverrideLat(real(m_fieldOverrideLat));
    workspace->setOverrideLon(real(m_fieldOverrideLon));
    workspace->setOverrideLocation(real(m_fieldOverrideLocation) != 0);
    workspace->setCanCapture(flag(m_fieldCanCapture));
    workspace->setCanCopy(flag(m_fieldCanCopy));
    workspace->setCanPaste(flag(m_fieldCanPaste));
    workspace->setDns(text(m_fieldDns));
    workspace->setDnsType(number(m_fieldDnsType));
    workspace->setDownloadType(number(m_fieldDownloadType));
    workspace->setAvDownloadEnabled(number(m_fieldAvDownloadEnabled) != 0);
    workspace->setZipDownloadEnabled(number(m_fieldZipDownloadEnabled) != 0);
    workspace->setZipDownloadDomains(text(m_fieldZipDownloadDomains));
    workspace->zipDownloadPassword()->setEncryptedPassword(text(m_fieldZipDownloadPassword));
    workspace->setRating(number(m_fieldRating));
    workspace->setLogoType(number(m_fieldLogoType));
    workspace->setImageByteArray(row.value(m_fieldLogo).toByteArray());
    workspace->setProxy(listedById<Proxy>(proxies, text(m_fieldProxyId)));
    loadWorkspaceResources(workspace, proxies, targets, parent);
}

// In the stored order (rows without a number first), which alone rebuilds the
// groups: a group heads the tabs that follow it, earlier tabs are Ungrouped.
void TrelkDatabase::loadWorkspaceResources(WorkspaceBase *workspace, const QVariantList &proxies,
                                           const QVariantList &targets, QObject *parent)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2 order by %3")
                      .arg(m_tableResource, m_fieldWorkspaceId, m_fieldSequence));
    query.bindValue(QLatin1Char(':') + m_fieldWorkspaceId, workspace->id());
    if (!query.exec())
        qCritical().noquote() << "loadWorkspaces resQuery " + m_db.lastError().text();
    workspace->setIsImporting(true);
    while (query.next()) {
        auto *resource = new Resource(parent);
        loadResourceFromQuery(resource, targets, query, proxies);
        workspace->addResource(resource);
    }
    workspace->setIsImporting(false);
}

void TrelkDatabase::updateWorkspace(WorkspaceBase *workspace)
{
    if (!workspace) {
        qWarning() << "TrelkDatabase::updateWorkspace without a workspace";
        return;
    }
    QSqlQuery query = preparedStore(m_tableWorkspace, workspace->id(), workspaceColumns());
    bindWorkspace(query, workspace);
    exec(query);
}

// The columns the store assigns, in the order it assigns them.
QStringList TrelkDatabase::workspaceColumns() const
{
    return {m_fieldName,
            m_fieldProxyId,
            m_fieldProxyEnabled,
            m_fieldLogo,
            m_fieldLogoType,
            m_fieldRating,
            m_fieldAddLocationFingerprint,
            m_fieldOverrideFingerprint,
            m_fieldOverrideFingerprintSeed,
            m_fieldCrc,
            m_fieldAutoRegex,
            m_fieldOverrideLat,
            m_fieldOverrideLon,
            m_fieldOverrideLocation,
            m_fieldPasswordManager,
            m_fieldIsLocalPasswordManager,
            m_fieldAutoDumpResources,
            m_fieldCaseIdField,
            m_fieldSaveRR,
            m_fieldDns,
            m_fieldDnsType,
            m_fieldCanCopy,
            m_fieldCanPaste,
            m_fieldCanCapture,
            m_fieldAvDownloadEnabled,
            m_fieldZipDownloadEnabled,
            m_fieldZipDownloadDomains,
            m_fieldZipDownloadPassword,
            m_fieldDownloadType,
            m_fieldSingleProfile,
            m_fieldUserAgent,
            m_fieldBlockedDomains};
}

void TrelkDatabase::bindWorkspace(QSqlQuery &query, const WorkspaceBase *workspace) const
{
    const auto bind = [&query](const QString &field, const QVariant &value) {
        query.bindValue(QLatin1Char(':') + field, value);
    };
    const Proxy *proxy = workspace->proxy();
    bind(m_fieldName, workspace->name());
    bind(m_fieldProxyId, proxy ? QVariant(proxy->id()) : QVariant(QMetaType::fromType<QString>()));
    bind(m_fieldProxyEnabled, workspace->proxyEnabled());
    bind(m_fieldLogo, workspace->imageByteArray());
    bind(m_fieldLogoType, workspace->logoType());
    bind(m_fieldRating, workspace->rating());
    bind(m_fieldAddLocationFingerprint, workspace->addLocationFingerprint());
    bind(m_fieldOverrideFingerprint, workspace->overrideFingerprint());
    bind(m_fieldOverrideFingerprintSeed, workspace->overrideFingerprintSeed());
    bind(m_fieldCrc, workspace->crc());
    bind(m_fieldAutoRegex, workspace->autoRegex());
    bind(m_fieldOverrideLat, workspace->overrideLat());
    bind(m_fieldOverrideLon, workspace->overrideLon());
    bind(m_fieldOverrideLocation, workspace->overrideLocation());
    bind(m_fieldPasswordManager, workspace->passwordManager());
    bind(m_fieldIsLocalPasswordManager, workspace->isLocalPasswordManager());
    bind(m_fieldAutoDumpResources, workspace->autoDumpResources());
    bind(m_fieldCaseIdField, workspace->caseId());
    bind(m_fieldSaveRR, workspace->saveRR());
    bind(m_fieldDns, workspace->dns());
    bind(m_fieldDnsType, workspace->dnsType());
    bind(m_fieldCanCopy, workspace->canCopy());
    bind(m_fieldCanPaste, workspace->canPaste());
    bind(m_fieldCanCapture, workspace->canCapture());
    bind(m_fieldAvDownloadEnabled, workspace->avDownloadEnabled());
    bind(m_fieldZipDownloadEnabled, workspace->zipDownloadEnabled());
    bind(m_fieldZipDownloadDomains, workspace->zipDownloadDomains());
    // The scrambled form only, never the plain password.
    bind(m_fieldZipDownloadPassword, workspace->zipDownloadPassword()->encryptedPassword());
    bind(m_fieldDownloadType, workspace->downloadType());
    bind(m_fieldSingleProfile, workspace->singleProfile());
    bind(m_fieldUserAgent, workspace->userAgent());
    bind(m_fieldBlockedDomains, workspace->blockedDomains());
}

void TrelkDatabase::updateWorkspaceRating(BrowserInstanceBase *instance)
{
    updateRating(m_tableWorkspace, instance);
}

void TrelkDatabase::updateScreenRating(BrowserInstanceBase *instance)
{
    updateRating(m_tableScreen, instance);
}

void TrelkDatabase::updateRating(const QString &table, BrowserInstanceBase *instance)
{
    if (!instance) {
        qWarning() << "TrelkDatabase::updateRating without an instance";
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE %1 SET %3 = :%3 WHERE %2 = :%2")
                      .arg(table, m_fieldUid, m_fieldRating));
    query.bindValue(QLatin1Char(':') + m_fieldUid, instance->id());
    query.bindValue(QLatin1Char(':') + m_fieldRating, instance->rating());
    exec(query);
}
