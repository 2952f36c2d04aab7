/*
 * Sorts requests by the scheme of their URL: local ones go on to Qt's own createRequest, the rest
 * are logged and answered with a reply that fails by itself.
 */
#include "review/reviewweb/reviewnetworkaccessmanager.h"

#include "review/reviewweb/refusednetworkreply.h"

#include <QDebug>

ReviewNetworkAccessManager::ReviewNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

bool ReviewNetworkAccessManager::allowsScheme(const QString &scheme)
{
    // QUrl keeps schemes in lower case, so exact comparison is enough; a URL without a scheme is
    // refused.
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc")
           || scheme == QLatin1String("data");
}

QNetworkReply *ReviewNetworkAccessManager::createRequest(Operation operation,
                                                         const QNetworkRequest &request,
                                                         QIODevice *outgoingData)
{
    if (allowsScheme(request.url().scheme()))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    qDebug().noquote() << "Review QML network request refused:"
                       << request.url().toDisplayString(QUrl::RemoveUserInfo);
    return new RefusedNetworkReply(operation, request, this);
}
