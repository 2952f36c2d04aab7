#include "enginebridge/observedprofile.h"

#include "enginebridge/devtoolssessionregistry.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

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
