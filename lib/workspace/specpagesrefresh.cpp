#include "workspace/specpagesrefresh.h"

#include "foundation/qtdownload.h"

#include <QDebug>
#include <QTimer>

SpecPagesRefresh::SpecPagesRefresh(const QString &domain, int pageTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_domain(domain)
    , m_pageTimeoutMs(pageTimeoutMs)
{
}

bool SpecPagesRefresh::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QString SpecPagesRefresh::shown(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

QString SpecPagesRefresh::domain() const
{
    return m_domain;
}

void SpecPagesRefresh::start(const QStringList &names)
{
    // A download that fails at once must not finish the refresh half-started.
    m_starting = true;
    for (const QString &name : names)
        begin(name);
    m_starting = false;
    if (m_running.isEmpty())
        emit finished();
}

void SpecPagesRefresh::begin(const QString &name)
{
    auto *download = new QtDownload;
    download->setParent(this);
    download->setTarget(name);
    download->setDomain(QStringLiteral("https://") + m_domain);
    const QUrl url = download->requestUrl();
    if (!isWebAddress(url)) {
        qWarning().noquote() << "TableSpecPages skips a special page that is not a web address:"
                             << shown(url);
        delete download;
        return;
    }
    m_running.insert(download);
    connect(download, &QtDownload::done, this, [this, download] {
        if (download->error == QNetworkReply::NoError)
            emit pageDownloaded(download->target(), download->data);
        end(download, false);
    });
    // A reply may never come, or end empty without a report: the time-out ends it.
    auto *deadline = new QTimer(download);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, download, url] {
        qWarning().noquote() << "TableSpecPages special page timed out:" << shown(url);
        end(download, true);
    });
    deadline->start(m_pageTimeoutMs);
    download->download();
}

void SpecPagesRefresh::end(QtDownload *download, bool abort)
{
    if (!m_running.remove(download))
        return;
    disconnect(download, nullptr, this, nullptr);
    if (abort)
        download->abort();
    download->deleteLater();
    if (m_running.isEmpty() && !m_starting)
        emit finished();
}
