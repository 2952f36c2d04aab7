/*
 * Answers each create call with a new manager that refuses network requests.
 */
#include "review/reviewweb/reviewnetworkaccessfactory.h"

#include "review/reviewweb/reviewnetworkaccessmanager.h"

QNetworkAccessManager *ReviewNetworkAccessFactory::create(QObject *parent)
{
    return new ReviewNetworkAccessManager(parent);
}
