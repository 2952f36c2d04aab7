#include "workspace/resource.h"

#include "foundation/hash.h"
#include "foundation/proxy.h"
#include "workspace/target.h"
#include "workspace/trelkdatabase.h"
#include "workspace/workspacebase.h"

#include <QDebug>
#include <QTimer>

namespace {

const int HeadersChangedDelayMs = 100;

} // namespace

Resource::Resource(QObject *parent)
    : NotificationBase(parent)
{
}

QString Resource::crc() const
{
    return QLatin1Char('R') + Hash::crc(id());
}

template <typename T>
void Resource::assign(T &field, const T &value, void (Resource::*changed)())
{
    if (field == value)
        return;
    field = value;
    if (changed)
        emit(this->*changed)();
}

Target *Resource::target() const
{
    return m_target.data();
}

void Resource::setTarget(Target *target)
{
    if (m_target.data() == target)
        return;
    m_target = target;
    emit targetChanged();
}

WorkspaceBase *Resource::workspace() const
{
    return m_workspace.data();
}

void Resource::setWorkspace(WorkspaceBase *workspace)
{
    if (m_workspace.data() == workspace)
        return;
    m_workspace = workspace;
    emit workspaceChanged();
}

QString Resource::initialScript() const
{
    return m_initialScript;
}

void Resource::setInitialScript(const QString &initialScript)
{
    assign(m_initialScript, initialScript, &Resource::initialScriptChanged);
}

QString Resource::userAgent() const
{
    return m_userAgent;
}

void Resource::setUserAgent(const QString &userAgent)
{
    assign(m_userAgent, userAgent, &Resource::userAgentChanged);
}

QString Resource::bulkWebUrls() const
{
    return m_bulkWebUrls;
}

void Resource::setBulkWebUrls(const QString &bulkWebUrls)
{
    assign(m_bulkWebUrls, bulkWebUrls, &Resource::bulkWebUrlsChanged);
}

QString Resource::bulkWebUrlsList() const
{
    return m_bulkWebUrlsList;
}

void Resource::setBulkWebUrlsList(const QString &bulkWebUrlsList)
{
    assign(m_bulkWebUrlsList, bulkWebUrlsList, &Resource::bulkWebUrlsListChanged);
}

int Resource::tabCount() const
{
    return m_tabCount;
}

void Resource::setTabCount(const int &tabCount)
{
    assign(m_tabCount, tabCount, nullptr);
}

int Resource::type() const
{
    return m_type;
}

void Resource::setType(const int &type)
{
    assign(m_type, type, nullptr);
}

int Resource::tabCountEcho() const
{
    return m_tabCountEcho;
}

void Resource::setTabCountEcho(const int &tabCountEcho)
{
    assign(m_tabCountEcho, tabCountEcho, nullptr);
}

bool Resource::isGroup() const
{
    return m_isGroup;
}

void Resource::setIsGroup(const bool &isGroup)
{
    assign(m_isGroup, isGroup, &Resource::isGroupChanged);
}

bool Resource::initialScriptExecuted() const
{
    return m_initialScriptExecuted;
}

void Resource::setInitialScriptExecuted(const bool &initialScriptExecuted)
{
    assign(m_initialScriptExecuted, initialScriptExecuted,
           &Resource::initialScriptExecutedChanged);
}

bool Resource::executeInitialScript() const
{
    return m_executeInitialScript;
}

void Resource::setExecuteInitialScript(const bool &executeInitialScript)
{
    assign(m_executeInitialScript, executeInitialScript, &Resource::executeInitialScriptChanged);
}

bool Resource::addLocatioHeaders() const
{
    return m_addLocatioHeaders;
}

void Resource::setAddLocatioHeaders(const bool &addLocatioHeaders)
{
    assign(m_addLocatioHeaders, addLocatioHeaders, &Resource::addLocatioHeadersChanged);
}

bool Resource::isHibernated() const
{
    return m_isHibernated;
}

void Resource::setIsHibernated(const bool &isHibernated)
{
    assign(m_isHibernated, isHibernated, &Resource::isHibernatedChanged);
}

bool Resource::isPoppedOut() const
{
    return m_isPoppedOut;
}

void Resource::setIsPoppedOut(const bool &isPoppedOut)
{
    assign(m_isPoppedOut, isPoppedOut, &Resource::isPoppedOutChanged);
}

int Resource::proxyEnabled() const
{
    return m_proxyEnabled;
}

void Resource::setProxyEnabled(const int &proxyEnabled)
{
    assign(m_proxyEnabled, proxyEnabled, &Resource::connectionChanged);
}

Proxy *Resource::proxy() const
{
    return m_proxy.data();
}

// Compared with the proxy as it reads now, so a destroyed one counts as none.
void Resource::setProxy(Proxy *proxy)
{
    if (m_proxy.data() == proxy)
        return;
    m_proxy = proxy;
    emit connectionChanged();
}

QString Resource::i2pOutproxy() const
{
    return m_i2pOutproxy;
}

void Resource::setI2pOutproxy(const QString &i2pOutproxy)
{
    assign(m_i2pOutproxy, i2pOutproxy, &Resource::connectionChanged);
}

QList<QVariant> Resource::headers() const
{
    return m_headers;
}

void Resource::setHeaders(const QList<QVariant> &headers)
{
    Q_UNUSED(headers)
}

void Resource::addHeader(ObjectBase *header)
{
    m_headers.append(QVariant::fromValue(header));
}

QVariant Resource::getHeaderByName(const QString &name) const
{
    for (const QVariant &entry : m_headers) {
        const ObjectBase *header = entry.value<ObjectBase *>();
        if (header && header->name() == name)
            return entry;
    }
    return {};
}

void Resource::freeHeaders()
{
    for (const QVariant &entry : std::as_const(m_headers)) {
        if (ObjectBase *header = entry.value<ObjectBase *>())
            header->deleteLater();
    }
    m_headers.clear();
}

void Resource::addLocationHeaders(const QString &locationData, QObject *database)
{
    Q_UNUSED(locationData)
    Q_UNUSED(database)
}

void Resource::removeLocationHeaders(QObject *database)
{
    Q_UNUSED(database)
}

void Resource::addHeader()
{
    addHeader(new ObjectBase(this));
    notifyHeadersChangedLater();
}

// Removing a header of another resource would delete an object still listed
// there, so only this resource's own entries are accepted.
void Resource::removeHeader(const QVariant &entry, QObject *database, const bool &emitSignal)
{
    ObjectBase *header = entry.value<ObjectBase *>();
    TrelkDatabase *trelkDatabase = qobject_cast<TrelkDatabase *>(database);
    const qsizetype index = header ? indexOfHeader(header) : -1;
    if (index < 0 || !trelkDatabase) {
        qWarning() << "Resource::removeHeader ignored an invalid entry or database";
        return;
    }
    trelkDatabase->deleteHeader(header->id());
    m_headers.removeAt(index);
    header->deleteLater();
    if (emitSignal)
        notifyHeadersChangedLater();
}

qsizetype Resource::indexOfHeader(const ObjectBase *header) const
{
    for (qsizetype i = 0; i < m_headers.size(); ++i) {
        if (m_headers.at(i).value<ObjectBase *>() == header)
            return i;
    }
    return -1;
}

// Bound to this object, so the signal never fires for a destroyed resource.
void Resource::notifyHeadersChangedLater()
{
    QTimer::singleShot(HeadersChangedDelayMs, this, [this]() { emit headersChanged(); });
}
