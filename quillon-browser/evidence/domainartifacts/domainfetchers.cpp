#include "evidence/domainartifacts/domainfetchers.h"

#include "evidence/domainartifacts/domainkey.h"

#include "foundation/networkutil.h"
#include "osint/whois.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace {

// Far above any real robots file or sitemap; what is larger is no document.
constexpr qint64 MaxDocumentBytes = 50 * 1024 * 1024;

DomainFetch statement(const QString &text)
{
    return {(text + QLatin1Char('\n')).toUtf8(), false};
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// The server's own bytes stay in the evidence, below a line that says they
// are an error answer and not the document.
DomainFetch errorAnswer(const QNetworkReply &reply, int status, const QString &url,
                        const QByteArray &body)
{
    const QString reason =
        reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    const QString code = QString::number(status)
                         + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    const QString line =
        QStringLiteral("HTTP status %1 for %2; the bytes the server sent follow this line.\n")
            .arg(code, url);
    return {line.toUtf8() + body, false};
}

DomainFetch outcomeOf(QNetworkReply &reply, const QString &url, bool timedOut)
{
    if (NetworkUtil::sizeLimitExceeded(&reply)) {
        return statement(QStringLiteral("No document: the answer for %1 is larger than %2 bytes.")
                             .arg(url)
                             .arg(MaxDocumentBytes));
    }
    if (timedOut) {
        return statement(
            QStringLiteral("No document: the request for %1 got no complete answer within %2 ms.")
                .arg(url)
                .arg(DomainFetchTimeoutMs));
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An aborted reply is closed already; reading it would only log.
    const QByteArray body = reply.isReadable() ? reply.readAll() : QByteArray();
    if (status.isValid() && !isSuccessStatus(status.toInt()))
        return errorAnswer(reply, status.toInt(), url, body);
    // A success status whose body broke off is no complete document either.
    if (reply.error() != QNetworkReply::NoError || !status.isValid()) {
        return statement(QStringLiteral("No document: the request for %1 failed: %2 (%3).")
                             .arg(url, NetworkUtil::errorName(reply.error()), reply.errorString()));
    }
    return {body, true};
}

// Through the application proxy, the acquisition's route, as every request of
// the session; aborted at the deadline or once it outgrows the bound.
DomainFetch get(const QUrl &url)
{
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&reply, &timedOut] {
        if (reply->isFinished())
            return;
        timedOut = true;
        reply->abort();
    });
    deadline.start(DomainFetchTimeoutMs);
    NetworkUtil::armSizeLimit(reply.get(), MaxDocumentBytes);
    NetworkUtil::waitForFinished(reply.get());
    return outcomeOf(*reply, url.toString(QUrl::FullyEncoded), timedOut);
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The path on the page's scheme and host, at the scheme's default port; a page
// without a web origin is never asked about.
DomainFetch fetchSiteFile(const QString &captureUrl, const QString &path)
{
    const QUrl page(urlWithoutBlobPrefix(captureUrl), QUrl::TolerantMode);
    const QString scheme = page.scheme().toLower();
    if (!isWebScheme(scheme) || page.host().isEmpty()) {
        const QString pageScheme = QUrl(captureUrl.trimmed(), QUrl::TolerantMode).scheme();
        return statement(QStringLiteral("No document: the captured page has no web origin "
                                        "(scheme \"%1\"), so nothing was fetched.")
                             .arg(pageScheme));
    }
    QUrl url;
    url.setScheme(scheme);
    url.setHost(page.host(QUrl::FullyEncoded));
    url.setPath(path);
    return get(url);
}

DomainFetch noWhoisRecord(const QString &reason)
{
    return statement(QStringLiteral("No WHOIS record: %1.").arg(reason));
}

} // namespace

DomainFetch fetchRobotsTxt(const QString &captureUrl)
{
    return fetchSiteFile(captureUrl, QStringLiteral("/robots.txt"));
}

DomainFetch fetchSitemapXml(const QString &captureUrl)
{
    return fetchSiteFile(captureUrl, QStringLiteral("/sitemap.xml"));
}

DomainFetch fetchWhoisRecord(const QString &whoisDomain, const QString &token)
{
    if (whoisDomain.trimmed().isEmpty())
        return noWhoisRecord(QStringLiteral("the captured page has no domain"));
    const WhoIs::Result result = WhoIs::lookup(whoisDomain, token);
    if (!result.error.isEmpty())
        return noWhoisRecord(result.error);
    // The service escapes line breaks in its text.
    QString record = result.record;
    record.remove(QLatin1String("\\r"));
    record.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return {record.toUtf8(), true};
}
