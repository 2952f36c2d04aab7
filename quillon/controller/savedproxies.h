#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class Configuration;
class Proxy;
class TrelkDatabase;

// The proxies the investigator saved (in the user's database), the one the
// proxy editor tests before it is saved, the probe of the route without a
// proxy and the batch switch that runs every address through each saved
// proxy in turn. The controller's proxy properties and slots delegate here.
class SavedProxies : public QObject
{
    Q_OBJECT

public:
    // databasePath is the user's database holding the saved proxies. They are
    // children of parent, the object QML reads them from, so that they live as
    // long as it does.
    SavedProxies(Configuration *configuration, const QString &databasePath,
                 QObject *parent = nullptr);

    QVariantList proxies() const { return m_proxies; }
    void setProxies(const QVariantList &proxies);
    int count() const { return int(m_proxies.size()); }
    bool useAll() const { return m_useAll; }
    void setUseAll(bool useAll);
    // The "outproxy" of the settings' "network.i2p"; empty (none offered)
    // when unset or not an HTTP address of a ".b32.i2p" destination.
    QString defaultI2pOutproxy() const { return m_defaultI2pOutproxy; }
    Proxy *noProxy() const { return m_noProxy; }
    Proxy *testProxy() const { return m_testProxy; }

    void add(const QString &name, const QString &ip, const QString &port,
             const QString &userName, const QString &password, const QString &type,
             const QString &country, const QString &publicIp);
    void update(const QVariant &object);
    void remove(const QVariant &object);
    // The test proxy set to these values and its exit node asked for.
    void test(const QString &ip, const QString &port, const QString &userName,
              const QString &password, const QString &type);
    // The test proxy's location and exit node forgotten.
    void clearTest();
    // The configured proxy written into the user's settings file.
    void saveConfigured();
    // The saved proxy at index copied into the configured one, enabled and saved.
    void configureFrom(int index);

signals:
    void proxiesChanged();
    void useAllChanged();
    // The test proxy's exit node was asked for; success or not.
    void testExitNodeAcquired(bool success);

private:
    static QString readDefaultI2pOutproxy();
    // The list views rebuild on the signal; they get it once the command is over.
    void emitProxiesChangedLater();

    Configuration *m_configuration;
    // Read once: the property is constant for QML.
    const QString m_defaultI2pOutproxy = readDefaultI2pOutproxy();
    Proxy *m_testProxy;
    Proxy *m_noProxy;
    TrelkDatabase *m_database;
    QVariantList m_proxies;
    bool m_useAll = false;
};
