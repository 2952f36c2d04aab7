#pragma once

#include <QNetworkAccessManager>

// The QML engine's network access in review mode: files, resources and
// inline data only; any other request fails at once with
// ContentAccessDenied, before a socket is opened. Thread: the one it was
// made on.
class ReviewNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit ReviewNetworkAccessManager(QObject *parent = nullptr);

    static bool allowsScheme(const QString &scheme);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
