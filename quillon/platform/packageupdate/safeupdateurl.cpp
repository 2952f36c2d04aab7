#include "safeupdateurl.h"

#include <QStringList>

bool isSafeUpdateUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")
        || url.host(QUrl::FullyDecoded).isEmpty())
        return false;
    // An empty user name or query still counts as given.
    if (!url.userInfo().isNull() || !url.userName().isNull() || url.hasQuery()
        || url.hasFragment())
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char('%')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}
