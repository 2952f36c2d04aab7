#pragma once

#include <QQmlNetworkAccessManagerFactory>

// Makes the QML engine's network access managers of review mode. The engine
// calls it from its loader threads.
class ReviewNetworkAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};
