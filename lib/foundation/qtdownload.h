#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QString>

// Downloads one URL with progress reports into memory and, optionally, into a
// local file. The receiver of done() reads error, errorString and data and
// deletes the object. The bytes are data only; the local path is the caller's.
// Used on the thread that created it.
class NORVALIB_EXPORT QtDownload : public QObject
{
    Q_OBJECT

public:
    QtDownload();

    // May hold HTML entities; a target without a host is taken relative to domain.
    void setTarget(const QString &target);
    QString target() const;
    // Where to store the body; empty: memory only.
    void setLocal(const QString &local);
    void setDomain(const QString &domain);
    // The address download() asks for: the target, or the domain with it.
    QUrl requestUrl() const;
    // A route of this download's own, beside the application proxy.
    void setProxy(const QNetworkProxy &proxy);
    void abort();

    // NoError until the download fails; then done() has been emitted.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray data;

signals:
    void done();
    void progress(QString key, qlonglong recieved, qlonglong total);

public slots:
    void download();
    void errorOccurred(QNetworkReply::NetworkError err);
    void downloadFinished(QNetworkReply *reply);
    void downloadProgress(qlonglong recieved, qlonglong total);

private:
    bool writeLocal();
    void fail(QNetworkReply::NetworkError err, const QString &text);

    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    QString m_target;
    QString m_local;
    QString m_domain;
};
