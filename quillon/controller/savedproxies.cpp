#include "controller/savedproxies.h"

#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"

#include "foundation/networkutil.h"
#include "foundation/proxy.h"
#include "foundation/util.h"
#include "workspace/trelkdatabase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimer>

#include <optional>

namespace {

constexpr int ProxiesChangedDelayMs = 100;
const QString ConfigurationKey = QStringLiteral("configuration");

Proxy *proxyOf(const QVariant &value)
{
    return qobject_cast<Proxy *>(value.value<QObject *>());
}

QString notConnected()
{
    return QCoreApplication::translate("Proxy", "Not connected");
}

// The settings file as read, when it holds the "configuration" object that
// the settings class always writes; anything else would be overwritten with
// little more than the proxy, so it is left alone.
std::optional<QJsonObject> settingsToUpdate(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        qWarning().noquote() << "Proxy not saved: " + path + " is missing";
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "Proxy not saved: " + path
                                    + " is unreadable: " + file.errorString();
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "Proxy not saved: " + path + " is no JSON object";
        return std::nullopt;
    }
    if (!document.object().value(ConfigurationKey).isObject()) {
        qWarning().noquote() << "Proxy not saved: " + path + " has no \"configuration\" object";
        return std::nullopt;
    }
    return document.object();
}

// The file holds scrambled, not encrypted, passwords. Narrowed before the
// write: the save file takes the mode of the file it replaces.
bool restrictToOwner(const QString &path)
{
    if (QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    qWarning().noquote() << "Proxy not saved: " + path + " cannot be made owner-only";
    return false;
}

} // namespace

SavedProxies::SavedProxies(Configuration *configuration, const QString &databasePath,
                           QObject *parent)
    : QObject(parent), m_configuration(configuration),
      m_testProxy(new Proxy(QJsonObject(), this)), m_noProxy(new Proxy(QJsonObject(), this)),
      m_database(new TrelkDatabase(databasePath, this))
{
    connect(m_testProxy, &Proxy::exitNodeAcquired, this, &SavedProxies::testExitNodeAcquired);
    m_noProxy->retrieveExitNode(2);
    qDebug() << "PROXIES" << databasePath;
    m_proxies = m_database->loadProxies(parent);
    qDebug() << "PROXIES" << m_proxies.size();
}

QString SavedProxies::readDefaultI2pOutproxy()
{
    static const QRegularExpression address(
        QStringLiteral("^http://[a-z2-7]{52}\\.b32\\.i2p(:[0-9]{1,5})?/?$"));
    const QString value = Configuration::readConfigurationObject()
                              .value(QLatin1String("network.i2p"))
                              .toObject()
                              .value(QLatin1String("outproxy"))
                              .toString();
    if (value.isEmpty() || address.match(value).hasMatch())
        return value;
    qWarning().noquote() << "Ignoring the I2P outproxy setting: " + value
                                + " is no http address of a .b32.i2p destination";
    return QString();
}

void SavedProxies::setProxies(const QVariantList &proxies)
{
    // Variants of object pointers compare the objects, whatever their static type.
    if (proxies == m_proxies)
        return;
    m_proxies = proxies;
    emit proxiesChanged();
}

void SavedProxies::setUseAll(bool useAll)
{
    if (useAll == m_useAll)
        return;
    m_useAll = useAll;
    emit useAllChanged();
}

void SavedProxies::emitProxiesChangedLater()
{
    QTimer::singleShot(ProxiesChangedDelayMs, Qt::PreciseTimer, this,
                       [this] { emit proxiesChanged(); });
}

void SavedProxies::add(const QString &name, const QString &ip, const QString &port,
                       const QString &userName, const QString &password, const QString &type,
                       const QString &country, const QString &publicIp)
{
    auto *proxy = new Proxy(QJsonObject(), parent());
    proxy->setIp(ip);
    proxy->setPort(port);
    proxy->password()->setPlainPassword(password);
    proxy->setUserName(userName);
    proxy->setType(type);
    proxy->setName(name);
    proxy->setCountry(country);
    proxy->setPublicIP(publicIp);
    m_proxies.append(QVariant::fromValue(proxy));
    m_database->updateProxy(proxy);
    emitProxiesChangedLater();
}

void SavedProxies::update(const QVariant &object)
{
    Proxy *proxy = proxyOf(object);
    if (!proxy) {
        qWarning() << "updateProxy without a proxy";
        return;
    }
    m_database->updateProxy(proxy);
}

// Only a proxy of the list is this list's to delete: any other one (the test
// proxy, the configured one) belongs elsewhere and stays alive.
void SavedProxies::remove(const QVariant &object)
{
    Proxy *proxy = proxyOf(object);
    if (!proxy) {
        qWarning() << "deleteProxy without a proxy";
        return;
    }
    m_database->deleteProxy(proxy->id());
    const qsizetype listed = m_proxies.indexOf(object);
    if (listed >= 0) {
        m_proxies.removeAt(listed);
        proxy->deleteLater();
    }
    emitProxiesChangedLater();
}

void SavedProxies::test(const QString &ip, const QString &port, const QString &userName,
                        const QString &password, const QString &type)
{
    m_testProxy->setPort(port);
    m_testProxy->setIp(ip);
    m_testProxy->setUserName(userName);
    m_testProxy->password()->setPlainPassword(password);
    m_testProxy->setType(type);
    NetworkUtil::SetProxy(m_testProxy, true);
    m_testProxy->retrieveExitNode(1);
}

void SavedProxies::clearTest()
{
    m_testProxy->setLocationData(QString());
    m_testProxy->setCountry(notConnected());
    m_testProxy->setPublicIP(notConnected());
}

void SavedProxies::saveConfigured()
{
    const QString path = ConfigurationFile::userPath();
    std::optional<QJsonObject> root = settingsToUpdate(path);
    if (!root || !restrictToOwner(path))
        return;
    QJsonObject configuration = root->value(ConfigurationKey).toObject();
    configuration.insert(QStringLiteral("proxy"), m_configuration->proxy()->Save());
    root->insert(ConfigurationKey, configuration);
    Util::saveJson(path, QJsonDocument(*root));
}

void SavedProxies::configureFrom(int index)
{
    if (index < 0 || index >= m_proxies.size())
        return;
    const Proxy *saved = proxyOf(m_proxies.at(index));
    Proxy *configured = m_configuration->proxy();
    if (!saved || !configured)
        return;
    configured->setIp(saved->ip());
    configured->setPort(saved->port());
    configured->setUserName(saved->userName());
    configured->password()->setPlainPassword(saved->password()->plainPassword());
    configured->setType(saved->type());
    configured->setEnabled(true);
    saveConfigured();
}
