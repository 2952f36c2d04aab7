#include "controller/quilloncontroller.h"

#include "controller/savedproxies.h"

#include "foundation/networkutil.h"

#include <QDebug>

QVariantList QuillonController::proxies() const
{
    return m_savedProxies->proxies();
}

QString QuillonController::defaultI2pOutproxy() const
{
    return m_savedProxies->defaultI2pOutproxy();
}

Proxy *QuillonController::noproxy() const
{
    return m_savedProxies->noProxy();
}

Proxy *QuillonController::proxy() const
{
    return m_savedProxies->testProxy();
}

bool QuillonController::useAllProxies() const
{
    return m_savedProxies->useAll();
}

void QuillonController::setProxies(const QVariantList &proxies)
{
    m_savedProxies->setProxies(proxies);
}

void QuillonController::setUseAllProxies(bool useAllProxies)
{
    m_savedProxies->setUseAll(useAllProxies);
}

void QuillonController::addProxy(QString name, QString ip, QString port, QString userName,
                                 QString password, QString type, QString country, QString publicIp)
{
    m_savedProxies->add(name, ip, port, userName, password, type, country, publicIp);
}

void QuillonController::updateProxy(QVariant object)
{
    m_savedProxies->update(object);
}

void QuillonController::deleteProxy(QVariant object)
{
    m_savedProxies->remove(object);
}

void QuillonController::exitNodeAcquired(bool success)
{
    qDebug() << "exitNodeAcquired" << success;
    setConnectionStatus(success ? 1 : 0);
    NetworkUtil::RemoveProxy();
}

void QuillonController::clearProxy()
{
    m_savedProxies->clearTest();
    setConnectionStatus(-1);
}

void QuillonController::saveProxy()
{
    m_savedProxies->saveConfigured();
}
