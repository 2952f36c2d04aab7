#include "foundation/qtdownload.h"

#include "foundation/checkedsavefile.h"
#include "foundation/util.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkRequest>
#include <QUrl>

namespace {

const char *errorName(QNetworkReply::NetworkError error)
{
    return QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
}

} // namespace

QtDownload::QtDownload()
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &QtDownload::downloadFinished);
}

void QtDownload::setTarget(const QString &target)
{
    m_target = target;
}

QString QtDownload::target() const
{
    return m_target;
}

void QtDownload::setLocal(const QString &local)
{
    m_local = local;
}

void QtDownload::setDomain(const QString &domain)
{
    m_domain = domain;
}

void QtDownload::setProxy(const QNetworkProxy &proxy)
{
    m_manager.setProxy(proxy);
}

void QtDownload::abort()
{
    if (m_reply)
        m_reply->abort();
}

QUrl QtDownload::requestUrl() const
{
    QString text = Util::fromHtmlEscaped(m_target);
    if (Util::getDomain(text).isEmpty())
        text = m_domain + QLatin1Char('/') + text;
    return QUrl::fromEncoded(text.toLocal8Bit(), QUrl::TolerantMode);
}

// Each call reports its own outcome, so an earlier failure is forgotten here.
void QtDownload::download()
{
    error = QNetworkReply::NoError;
    errorString.clear();
    data.clear();
    m_reply = m_manager.get(QNetworkRequest(requestUrl()));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &QtDownload::downloadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &QtDownload::errorOccurred);
}

void QtDownload::downloadProgress(qlonglong recieved, qlonglong total)
{
    emit progress(m_target, recieved, total);
}

void QtDownload::errorOccurred(QNetworkReply::NetworkError err)
{
    const auto *reply = qobject_cast<QNetworkReply *>(sender());
    fail(err, reply ? reply->errorString() : QString());
}

// A network error, also a body cut off before its announced length, has
// already been reported by errorOccurred.
void QtDownload::downloadFinished(QNetworkReply *reply)
{
    data = reply->readAll();
    if (error != QNetworkReply::NoError)
        return;
    if (data.isEmpty()) {
        fail(QNetworkReply::UnknownContentError, QStringLiteral("empty body"));
        return;
    }
    if (!m_local.isEmpty() && !writeLocal())
        return;
    emit done();
}

// Through a checked save file, so the destination never holds a truncated body.
bool QtDownload::writeLocal()
{
    QString reason;
    if (!CheckedSaveFile::replace(m_local, data, &reason)) {
        qWarning().noquote() << "QtDownload cannot write" << m_local << reason;
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("cannot write %1: %2").arg(m_local, reason));
        return false;
    }
    return true;
}

void QtDownload::fail(QNetworkReply::NetworkError err, const QString &text)
{
    error = err;
    errorString = text;
    // The reply's text may quote the whole URL: the log gets it without query
    // and user info, which may carry credentials.
    const QString shown = requestUrl().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    qWarning().noquote() << QStringLiteral("QtDownload failed; url=%1 error=%2")
                                .arg(shown, QString::fromLatin1(errorName(err)));
    emit done();
}
