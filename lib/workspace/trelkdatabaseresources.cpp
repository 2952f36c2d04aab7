#include "workspace/trelkdatabase.h"

#include "foundation/objectbase.h"
#include "foundation/proxy.h"
#include "workspace/resource.h"
#include "workspace/target.h"
#include "workspace/workspacebase.h"

#include <QDebug>
#include <QSqlError>

// The resources of the workspaces with their extra request headers.

QString TrelkDatabase::loadResource(Resource *resource, const QList<QVariant> &targets,
                                    const QList<QVariant> &proxies)
{
    if (!resource || !usable("loadResource"))
        return QString();
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2").arg(m_tableResource, m_fieldUid));
    query.bindValue(QLatin1Char(':') + m_fieldUid, resource->id());
    if (!query.exec())
        qCritical().noquote() << "TrelkDatabase::loadResource " + m_db.lastError().text();
    if (!query.next()) {
        qCritical().noquote() << "TrelkDatabase::loadResource no result " + resource->id();
        return QString();
    }
    return loadResourceFromQuery(resource, targets, query, proxies);
}

QString TrelkDatabase::loadResourceFromQuery(Resource *resource, const QList<QVariant> &targets,
                                             const QSqlQuery &row, const QList<QVariant> &proxies)
{
    resource->freeHeaders();
    const auto text = [&row](const QString &field) { return row.value(field).toString(); };
    resource->setId(text(m_fieldUid));
    resource->setTarget(listedById<Target>(targets, text(m_fieldTargetId)));
    resource->setName(text(m_fieldName));
    resource->setValue(text(m_fieldUrl));
    resource->setBulkWebUrls(text(m_fieldBulkWebUrls));
    resource->setBulkWebUrlsList(text(m_fieldBulkWebUrlList));
    resource->setInitialScript(text(m_fieldInitialScript));
    resource->setExecuteInitialScript(row.value(m_fieldExecInitialScript).toBool());
    resource->setUserAgent(text(m_fieldUserAgent));
    resource->setIsGroup(row.value(m_fieldIsGroup).toBool());
    resource->setType(row.value(m_fieldType).toInt());
    resource->setProxyEnabled(row.value(m_fieldProxyEnabled).toInt());
    resource->setProxy(listedById<Proxy>(proxies, text(m_fieldProxyId)));
    resource->setI2pOutproxy(text(m_fieldI2pOutproxy));
    resource->setAddLocatioHeaders(row.value(m_fieldAddLocationHeads).toBool());

    QSqlQuery headers(m_db);
    headers.prepare(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2").arg(m_tableHeader, m_fieldResourceId));
    headers.bindValue(QLatin1Char(':') + m_fieldResourceId, resource->id());
    if (!headers.exec()) {
        const QSqlError error = headers.lastError();
        qWarning().noquote() << "Database loadResourceFromQuery failed; code="
                                    + error.nativeErrorCode();
        qDebug().noquote() << error.text();
    }
    while (headers.next()) {
        auto *header = new ObjectBase(resource);
        header->setId(headers.value(m_fieldUid).toString());
        header->setName(headers.value(m_fieldName).toString());
        header->setValue(headers.value(m_fieldHeader).toString());
        resource->addHeader(header);
    }
    emit resource->headersChanged();
    return text(m_fieldWorkspaceId);
}

void TrelkDatabase::updateResource(Resource *resource)
{
    if (!resource) {
        qWarning() << "TrelkDatabase::updateResource without a resource";
        return;
    }
    // A resource is stored only while it belongs to a workspace.
    if (!resource->workspace()) {
        qWarning().noquote() << "TrelkDatabase::updateResource without a workspace: "
                                    + resource->id();
        return;
    }
    const QStringList columns{m_fieldName,
                              m_fieldUserAgent,
                              m_fieldIsGroup,
                              m_fieldInitialScript,
                              m_fieldExecInitialScript,
                              m_fieldUrl,
                              m_fieldWorkspaceId,
                              m_fieldAddLocationHeads,
                              m_fieldCrc,
                              m_fieldTargetId,
                              m_fieldType,
                              m_fieldBulkWebUrls,
                              m_fieldBulkWebUrlList,
                              m_fieldProxyEnabled,
                              m_fieldProxyId,
                              m_fieldI2pOutproxy};
    QSqlQuery query = preparedStore(m_tableResource, resource->id(), columns);
    const auto bind = [&query](const QString &field, const QVariant &value) {
        query.bindValue(QLatin1Char(':') + field, value);
    };
    const Target *target = resource->target();
    const Proxy *proxy = resource->proxy();
    bind(m_fieldName, resource->name());
    bind(m_fieldUserAgent, resource->userAgent());
    bind(m_fieldIsGroup, resource->isGroup());
    bind(m_fieldInitialScript, resource->initialScript());
    bind(m_fieldExecInitialScript, resource->executeInitialScript());
    bind(m_fieldUrl, resource->value());
    bind(m_fieldWorkspaceId, resource->workspace()->id());
    bind(m_fieldAddLocationHeads,
         resource->addLocatioHeaders() ? QStringLiteral("1") : QStringLiteral("0"));
    bind(m_fieldCrc, resource->crc());
    bind(m_fieldTargetId,
         target ? QVariant(target->id()) : QVariant(QMetaType::fromType<QString>()));
    bind(m_fieldType, resource->type());
    bind(m_fieldBulkWebUrls, resource->bulkWebUrls());
    bind(m_fieldBulkWebUrlList, resource->bulkWebUrlsList());
    bind(m_fieldProxyEnabled, resource->proxyEnabled());
    bind(m_fieldProxyId, proxy ? QVariant(proxy->id()) : QVariant(QMetaType::fromType<QString>()));
    // The column is NOT NULL: no outproxy is an empty text.
    bind(m_fieldI2pOutproxy,
         resource->i2pOutproxy().isNull() ? QStringLiteral("") : resource->i2pOutproxy());
    exec(query);
    for (const QVariant &entry : resource->headers())
        updateHeader(resource->id(), qobject_cast<ObjectBase *>(entry.value<QObject *>()));
}

void TrelkDatabase::updateHeader(const QString &resourceId, ObjectBase *header)
{
    if (!header || !usable("updateHeader"))
        return;
    QSqlQuery store = preparedStore(m_tableHeader, header->id(),
                                    {m_fieldName, m_fieldHeader, m_fieldResourceId});
    store.bindValue(QLatin1Char(':') + m_fieldResourceId, resourceId);
    store.bindValue(QLatin1Char(':') + m_fieldName, header->name());
    store.bindValue(QLatin1Char(':') + m_fieldHeader, header->value());
    // Directly, not through the wrapper: it joins an open transaction, else commits alone.
    if (!store.exec()) {
        const QSqlError error = store.lastError();
        qWarning().noquote() << "Database header update failed; code=" + error.nativeErrorCode();
        qDebug().noquote() << error.text();
    }
}

void TrelkDatabase::updateResourceSequence(const QList<QVariant> &resources)
{
    if (!usable("updateResourceSequence"))
        return;
    if (!m_db.transaction()) {
        const QSqlError error = m_db.lastError();
        qWarning().noquote() << "Database sequence transaction failed; code="
                                    + error.nativeErrorCode();
        qDebug().noquote() << error.text();
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE %1 SET %3 = :%3, %4 = :%4 WHERE %2 = :%2")
                      .arg(m_tableResource, m_fieldUid, m_fieldWorkspaceId, m_fieldSequence));
    int sequence = 0;
    for (const QVariant &entry : resources) {
        const auto *resource = qobject_cast<Resource *>(entry.value<QObject *>());
        if (!resource || resource->id().isEmpty())
            continue;
        const WorkspaceBase *workspace = resource->workspace();
        query.bindValue(QLatin1Char(':') + m_fieldUid, resource->id());
        query.bindValue(QLatin1Char(':') + m_fieldWorkspaceId,
                        workspace ? QVariant(workspace->id())
                                  : QVariant(QMetaType::fromType<QString>()));
        query.bindValue(QLatin1Char(':') + m_fieldSequence, sequence++);
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            qWarning().noquote() << "Database sequence update failed; code="
                                        + error.nativeErrorCode();
            qDebug().noquote() << error.text();
        }
    }
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        qWarning().noquote() << "Database sequence commit failed; code=" + error.nativeErrorCode();
        qDebug().noquote() << error.text();
    }
}
