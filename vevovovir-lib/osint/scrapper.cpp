#include "osint/scrapper.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QDebug>

bool Scrapper::data::add(const QString &id, const QStringList &row)
{
    if (ids.contains(id))
        return false;
    ids.insert(id);
    rows.append(row);
    return true;
}

void Scrapper::data::clear()
{
    rows.clear();
    ids = {};
    header = QString();
}

Scrapper::Scrapper(QObject *parent)
    : QObject(parent)
{
}

// A pending hidden load is a child and goes with the scraper, unreported.
Scrapper::~Scrapper() = default;

void Scrapper::setNetworkGetter(NetworkGetter getter)
{
    networkGetter = std::move(getter);
}

void Scrapper::initScrapperBrowser(const QVariant &view)
{
    // Covers a QObject pointer and every registered pointer to a QObject subclass.
    QObject *object = view.value<QObject *>();
    // The hidden loader drives the object as a web view; anything else would
    // only fail later, far from this mistake.
    if (object && !qobject_cast<QQuickWebEngineView *>(object)) {
        qWarning().noquote() << "Scrapper::initScrapperBrowser not a web view:"
                             << object->metaObject()->className();
        object = nullptr;
    }
    hiddenView = object;
}

void Scrapper::discardScrap()
{
    cancelInitScrap();
    clear();
    outputBase.clear();
}

void Scrapper::clear()
{
    hasLast = false;
    lastHtml.clear();
    lastUrl.clear();
    telegramSubscribers.clear();
    instagramFollowers.clear();
    facebookFriends.clear();
    facebookGroups.clear();
    facebookLikes.clear();
    posts.clear();
}
