#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

// A reply that never reached the network: it fails with
// ContentAccessDenied on the next turn of the event loop, as a real reply
// reports its failures after the caller has connected to it.
class RefusedNetworkReply : public QNetworkReply
{
    Q_OBJECT
public:
    RefusedNetworkReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                        QObject *parent = nullptr);

    void abort() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void fail();
};
