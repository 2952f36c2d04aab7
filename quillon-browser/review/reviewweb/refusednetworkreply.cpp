/*
 * Answers a network request with a refusal: the constructor sets the error and the finished state
 * at once, and the signals follow from the event loop.
 */
#include "review/reviewweb/refusednetworkreply.h"

#include <QCoreApplication>
#include <QTimer>

RefusedNetworkReply::RefusedNetworkReply(QNetworkAccessManager::Operation operation,
                                         const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setError(ContentAccessDenied,
             QCoreApplication::translate("ReviewWeb", "Network access is off in a review."));
    setFinished(true);
    // Deferred because a caller can connect to the signals only after the constructor has
    // returned.
    QTimer::singleShot(0, this, &RefusedNetworkReply::fail);
}

void RefusedNetworkReply::abort() {}

qint64 RefusedNetworkReply::bytesAvailable() const
{
    return 0;
}

qint64 RefusedNetworkReply::readData(char *, qint64)
{
    return -1;
}

void RefusedNetworkReply::fail()
{
    emit errorOccurred(error());
    emit finished();
}
