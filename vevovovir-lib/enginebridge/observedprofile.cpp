#include "enginebridge/observedprofile.h"

#include "enginebridge/devtoolssessionregistry.h"

#include <QQuickWebEngineProfile>
#include <QWebEnginePage>
#include <QWebEngineProfile>

QWebEngineCookieStore *ObservedProfile::cookieStoreOf(QObject *profile)
{
    if (auto *widgetsProfile = qobject_cast<QWebEngineProfile *>(profile))
        return widgetsProfile->cookieStore();
    if (auto *quickProfile = qobject_cast<QQuickWebEngineProfile *>(profile))
        return quickProfile->cookieStore();
    return nullptr;
}

QObject *ObservedProfile::ofView(QObject *view)
{
    if (auto *page = qobject_cast<QWebEnginePage *>(view))
        return page->profile();
    return view ? view->property("profile").value<QObject *>() : nullptr;
}

bool ObservedProfile::ensureRegistered(QObject *profile)
{
    auto *registry = DevToolsSessionRegistry::instance();
    if (!profile || !registry->storageNameForProfile(profile).isEmpty())
        return false;
    const auto *widgetsProfile = qobject_cast<QWebEngineProfile *>(profile);
    const QString storageName = widgetsProfile ? widgetsProfile->storageName()
                                               : profile->property("storageName").toString();
    registry->registerProfile(profile, storageName);
    return true;
}
