#include "devtoolssessionregistry.h"

DevToolsSessionRegistry *DevToolsSessionRegistry::instance()
{
    static DevToolsSessionRegistry *registry = new DevToolsSessionRegistry;
    return registry;
}

DevToolsSessionRegistry::DevToolsSessionRegistry() = default;

DevToolsSessionRegistry::~DevToolsSessionRegistry() = default;

void DevToolsSessionRegistry::registerProfile(QObject *, const QString &) {}

void DevToolsSessionRegistry::unregisterProfile(QObject *) {}

void DevToolsSessionRegistry::registerView(QObject *, QObject *) {}

QString DevToolsSessionRegistry::sessionForView(QObject *) const
{
    return {};
}

QObject *DevToolsSessionRegistry::profileForSession(const QString &) const
{
    return nullptr;
}

QObject *DevToolsSessionRegistry::viewForSession(const QString &) const
{
    return nullptr;
}

QString DevToolsSessionRegistry::storageNameForProfile(QObject *) const
{
    return {};
}

bool DevToolsSessionRegistry::isReady() const
{
    return false;
}
