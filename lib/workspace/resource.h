#pragma once

#include "norvalib_global.h"

#include "workspace/notificationbase.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class Proxy;
class Target;
class TrelkDatabase;
class WorkspaceBase;

Q_MOC_INCLUDE("foundation/proxy.h")
Q_MOC_INCLUDE("workspace/target.h")
Q_MOC_INCLUDE("workspace/workspacebase.h")

// One entry of a workspace's resource list: a browser tab, or a group that heads
// the tabs following it, with its extra request headers (ObjectBase objects:
// name = header name, value = header value). The proxy, target and workspace are
// not owned and read as none once destroyed. Used on the thread that owns it.
class NORVALIB_EXPORT Resource : public NotificationBase
{
    Q_OBJECT
    Q_PROPERTY(Target *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(WorkspaceBase *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(QString initialScript READ initialScript WRITE setInitialScript NOTIFY
                   initialScriptChanged)
    Q_PROPERTY(QString userAgent READ userAgent WRITE setUserAgent NOTIFY userAgentChanged)
    Q_PROPERTY(QString bulkWebUrls READ bulkWebUrls WRITE setBulkWebUrls NOTIFY bulkWebUrlsChanged)
    Q_PROPERTY(QString bulkWebUrlsList READ bulkWebUrlsList WRITE setBulkWebUrlsList NOTIFY
                   bulkWebUrlsListChanged)
    Q_PROPERTY(int tabCount READ tabCount WRITE setTabCount NOTIFY tabCountChanged)
    Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(int tabCountEcho READ tabCountEcho WRITE setTabCountEcho NOTIFY tabCountEchoChanged)
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY isGroupChanged)
    Q_PROPERTY(bool initialScriptExecuted READ initialScriptExecuted WRITE setInitialScriptExecuted
                   NOTIFY initialScriptExecutedChanged)
    Q_PROPERTY(bool executeInitialScript READ executeInitialScript WRITE setExecuteInitialScript
                   NOTIFY executeInitialScriptChanged)
    Q_PROPERTY(bool addLocatioHeaders READ addLocatioHeaders WRITE setAddLocatioHeaders NOTIFY
                   addLocatioHeadersChanged)
    Q_PROPERTY(
        bool isHibernated READ isHibernated WRITE setIsHibernated NOTIFY isHibernatedChanged)
    Q_PROPERTY(bool isPoppedOut READ isPoppedOut WRITE setIsPoppedOut NOTIFY isPoppedOutChanged)
    Q_PROPERTY(QVariantList headers READ headers WRITE setHeaders NOTIFY headersChanged)
    Q_PROPERTY(int proxyEnabled READ proxyEnabled WRITE setProxyEnabled NOTIFY connectionChanged)
    Q_PROPERTY(Proxy *proxy READ proxy WRITE setProxy NOTIFY connectionChanged)
    Q_PROPERTY(QString i2pOutproxy READ i2pOutproxy WRITE setI2pOutproxy NOTIFY connectionChanged)

public:
    explicit Resource(QObject *parent = nullptr);

    // "R" and the CRC-32 text of the identifier.
    QString crc() const override;

    Target *target() const;
    void setTarget(Target *target);
    WorkspaceBase *workspace() const;
    void setWorkspace(WorkspaceBase *workspace);

    QString initialScript() const;
    void setInitialScript(const QString &initialScript);
    QString userAgent() const;
    void setUserAgent(const QString &userAgent);
    QString bulkWebUrls() const;
    void setBulkWebUrls(const QString &bulkWebUrls);
    QString bulkWebUrlsList() const;
    void setBulkWebUrlsList(const QString &bulkWebUrlsList);

    // The host's counters and the tab kind change silently.
    int tabCount() const;
    void setTabCount(const int &tabCount);
    int type() const;
    void setType(const int &type);
    int tabCountEcho() const;
    void setTabCountEcho(const int &tabCountEcho);

    bool isGroup() const;
    void setIsGroup(const bool &isGroup);
    bool initialScriptExecuted() const;
    void setInitialScriptExecuted(const bool &initialScriptExecuted);
    bool executeInitialScript() const;
    void setExecuteInitialScript(const bool &executeInitialScript);
    bool addLocatioHeaders() const;
    void setAddLocatioHeaders(const bool &addLocatioHeaders);
    bool isHibernated() const;
    void setIsHibernated(const bool &isHibernated);
    bool isPoppedOut() const;
    void setIsPoppedOut(const bool &isPoppedOut);

    // The three connection settings share connectionChanged.
    int proxyEnabled() const;
    void setProxyEnabled(const int &proxyEnabled);
    Proxy *proxy() const;
    void setProxy(Proxy *proxy);
    QString i2pOutproxy() const;
    void setI2pOutproxy(const QString &i2pOutproxy);

    // Entries hold ObjectBase pointers.
    QList<QVariant> headers() const;
    // Has no effect: the list changes only through addHeader, removeHeader and
    // freeHeaders.
    void setHeaders(const QList<QVariant> &headers);
    // Appends the header (its QObject parent is the caller's choice); no signal.
    void addHeader(ObjectBase *header);
    // The first header whose name is exactly name; invalid when there is none.
    QVariant getHeaderByName(const QString &name) const;
    // Deletes every header later and empties the list; no signal.
    void freeHeaders();

public slots:
    // No effect: location headers are made and removed by Location.
    void addLocationHeaders(const QString &locationData, QObject *database);
    void removeLocationHeaders(QObject *database);
    // Appends a new empty header owned by this resource; headersChanged follows
    // 100 ms later.
    void addHeader();
    // Deletes the header's row through database (a TrelkDatabase), takes it off
    // the list and deletes it later. An entry that is not one of this resource's
    // headers, or another kind of database, changes nothing.
    void removeHeader(const QVariant &entry, QObject *database, const bool &emitSignal);

signals:
    void connectionChanged();
    void isHibernatedChanged();
    void isPoppedOutChanged();
    void tabCountChanged();
    void tabCountEchoChanged();
    void typeChanged();
    void targetChanged();
    void isGroupChanged();
    void headersChanged();
    void workspaceChanged();
    void initialScriptChanged();
    void executeInitialScriptChanged();
    void initialScriptExecutedChanged();
    void userAgentChanged();
    void addLocatioHeadersChanged();
    void bulkWebUrlsChanged();
    void bulkWebUrlsListChanged();

private:
    template <typename T>
    void assign(T &field, const T &value, void (Resource::*changed)());
    qsizetype indexOfHeader(const ObjectBase *header) const;
    void notifyHeadersChangedLater();

    int m_proxyEnabled = 0;
    QPointer<Proxy> m_proxy;
    QString m_i2pOutproxy;
    bool m_isHibernated = false;
    bool m_isPoppedOut = false;
    int m_type = 0;
    int m_tabCount = 0;
    int m_tabCountEcho = 0;
    QPointer<Target> m_target;
    QList<QVariant> m_headers;
    bool m_isGroup = false;
    bool m_addLocatioHeaders = false;
    bool m_initialScriptExecuted = false;
    bool m_executeInitialScript = false;
    QString m_initialScript;
    QString m_userAgent;
    QString m_bulkWebUrls;
    QString m_bulkWebUrlsList;
    QPointer<WorkspaceBase> m_workspace;
};
