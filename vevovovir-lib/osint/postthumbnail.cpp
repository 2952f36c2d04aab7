/*
 * Gets a post's thumbnail in three steps: cut the address out of the page's HTML, check it against
 * the allowed hosts, then download it. fetch() runs them in that order, and a failure at any step
 * gives an empty result. get() does not check the host itself, so a direct caller has to call
 * isAllowed first.
 */
#include "osint/postthumbnail.h"

#include "foundation/networkutil.h"
#include "foundation/util.h"
#include "video/diagnosticsredaction.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

const QString SourceAttribute = QStringLiteral("src=\"");

bool isHostOrSubdomain(const QString &host, const QString &expected)
{
    // The added dot makes the match end at a label: for "img.test", "a.img.test" passes and
    // "badimg.test" does not.
    return host == expected || host.endsWith(QLatin1Char('.') + expected);
}

} // namespace

QUrl PostThumbnail::imageAddress(const QString &html, qsizetype position)
{
    // QString::indexOf gives -1 for a tag that was not found, and as a start position it would
    // count from the end of the page.
    if (position < 0)
        return {};
    const qsizetype source = html.indexOf(SourceAttribute, position);
    if (source < 0)
        return {};
    const qsizetype start = source + SourceAttribute.size();
    const qsizetype end = html.indexOf(QLatin1Char('"'), start);
    // A page cut inside the address would fetch some other address.
    if (end < 0)
        return {};
    // In <img src="a&amp;b"> at position 0, source is 5, start 10 and end 17, which gives a&b.
    return QUrl(Util::fromHtmlEscaped(html.sliced(start, end - start)), QUrl::TolerantMode);
}

bool PostThumbnail::isAllowed(const QUrl &url, const QStringList &hosts)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("https")
                           && url.scheme() != QLatin1String("http")))
        return false;
    // QUrl gives the host in lower case; a trailing dot names the same host.
    QString host = url.host(QUrl::FullyDecoded);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return false;
    // Entries are compared as they stand, so they must be in lower case without a trailing dot. An
    // empty list allows nothing.
    for (const QString &expected : hosts) {
        if (isHostOrSubdomain(host, expected))
            return true;
    }
    return false;
}

QByteArray PostThumbnail::get(const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A redirect comes back as a 3xx answer and fails the status check below, so it cannot lead to
    // a host that was not checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is destroyed before it.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply *const running = reply.get();
    NetworkUtil::armSizeLimit(running, MaxBytes);
    NetworkUtil::armServiceDeadline(running, QStringLiteral("Thumbnail"), timeoutMs);
    NetworkUtil::waitForFinished(running);
    // Without an HTTP answer the attribute is missing and this becomes 0, which is rejected as
    // well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer over the limit was aborted, so it ends in an error too.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qWarning().noquote() << "Thumbnail not stored:" << redactUrlForLog(url.toString())
                             << NetworkUtil::errorName(reply->error()) << "status" << status;
        return {};
    }
    return reply->readAll();
}

QByteArray PostThumbnail::fetch(const QString &html, qsizetype position,
                                const QStringList &hosts, const Getter &getter)
{
    const QUrl address = imageAddress(html, position);
    if (address.isEmpty())
        return {};
    qDebug().noquote() << "Thumbnail" << redactUrlForLog(address.toString());
    // Checked before the getter is chosen, so a supplied getter is also given allowed addresses
    // only.
    if (!isAllowed(address, hosts)) {
        qWarning().noquote() << "Thumbnail address not on the site's image hosts:"
                             << redactUrlForLog(address.toString());
        return {};
    }
    return getter ? getter(address) : get(address);
}
