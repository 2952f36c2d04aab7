#include "controller/quilloncontroller.h"

#include "settings/configuration.h"
#include "settings/configurationfile.h"

#include "foundation/proxy.h"

#include <QJsonObject>

QString QuillonController::defaultI2pOutproxy() const
{
    return QString();
}

void QuillonController::setProxies(const QVariantList &proxies)
{
    m_proxies = proxies;
    emit proxiesChanged();
}

void QuillonController::setUseAllProxies(bool useAllProxies)
{
    if (useAllProxies == m_useAllProxies)
        return;
    m_useAllProxies = useAllProxies;
    emit useAllProxiesChanged();
}

void QuillonController::addProxy(QString name, QString ip, QString port, QString userName,
                                 QString password, QString type, QString country,
                                 QString publicIp)
{
    Q_UNUSED(name) Q_UNUSED(ip) Q_UNUSED(port) Q_UNUSED(userName) Q_UNUSED(password)
    Q_UNUSED(type) Q_UNUSED(country) Q_UNUSED(publicIp)
    notAvailableYet("addProxy");
}

void QuillonController::updateProxy(QVariant object)
{
    Q_UNUSED(object)
    notAvailableYet("updateProxy");
}

void QuillonController::deleteProxy(QVariant object)
{
    Q_UNUSED(object)
    notAvailableYet("deleteProxy");
}

void QuillonController::exitNodeAcquired(bool success)
{
    Q_UNUSED(success)
}

void QuillonController::clearProxy()
{
    notAvailableYet("clearProxy");
}

void QuillonController::saveProxy()
{
    const QJsonObject record = m_configuration->proxy() ? m_configuration->proxy()->Save()
                                                        : QJsonObject();
    ConfigurationFile::rewrite([&record](QJsonObject &root) {
        QJsonObject configuration = root.value(QLatin1String("configuration")).toObject();
        configuration.insert(QStringLiteral("proxy"), record);
        root.insert(QStringLiteral("configuration"), configuration);
    });
}
