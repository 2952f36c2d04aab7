#include "acquisitions/packaging/cloudstatusnotice.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QUrlQuery>

const QString CloudStatusNotice::Path =
    QStringLiteral("/functions/v1/zkcloud/update-acquisition-status");

QNetworkRequest CloudStatusNotice::corruptedRequest(const QString &host, const QString &sessionId,
                                                    const QString &token)
{
    QUrl url(QStringLiteral("https://") + host, QUrl::StrictMode);
    // Only a host and port: a path, user, query or fragment in the setting
    // would send the token somewhere else.
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() || url.authority() != host
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.path().isEmpty())
        return QNetworkRequest();
    url.setPath(Path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sessionId"),
                       QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
    query.addQueryItem(QStringLiteral("status"), QStringLiteral("Corrupted"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // The body is empty; the type only keeps the network layer from guessing one.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool CloudStatusNotice::postCorrupted(const QString &host, const QString &sessionId,
                                      const QString &token)
{
    const QNetworkRequest request = corruptedRequest(host, sessionId, token);
    if (request.url().isEmpty()) {
        qWarning().noquote() << "Cloud acquisition status not sent: the host setting is no "
                                "host name"
                             << host;
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    qDebug().noquote() << reply->url().toString() << QString::fromUtf8(reply->readAll());
    const bool sent = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return sent;
}
