#include "osint/whois.h"

#include "osint/publicsuffixlist.h"

#include "foundation/networkutil.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

// Text with a character no record holds (NUL and the other controls but the
// blanks) is taken for binary garbage.
bool holdsControlCharacters(const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x20 && !character.isSpace())
            return true;
    }
    return false;
}

} // namespace

const QString WhoIs::ServiceName = QStringLiteral("WHOIS");

QString WhoIs::doWhoIs(const QString &domain, const QString &token)
{
    return lookup(domain, token).record;
}

WhoIs::Result WhoIs::lookup(const QString &domain, const QString &token, int deadlineMs)
{
    qDebug().noquote() << QStringLiteral("doWhoIs  ") + domain;
    const QUrl url = requestUrl(lookupName(domain));
    const QString refused = refusal(url);
    if (!refused.isEmpty()) {
        qCritical().noquote() << "doWhoIs Fail" << refused
                              << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return {QString(), refused};
    }
    return exchange(url, token, deadlineMs);
}

QString WhoIs::lookupName(const QString &domain)
{
    // An address has no registry label to keep or drop: it is asked as it is.
    if (!QHostAddress(domain).isNull())
        return domain;
    QString name = domain;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QString registrable = PublicSuffixList::system().registrableDomain(name);
    return registrable.isEmpty() ? lastTwoLabels(name) : registrable;
}

QString WhoIs::lastTwoLabels(const QString &name)
{
    QString reduced = name.section(QLatin1Char('.'), -2);
    if (reduced.startsWith(QLatin1String("www.")))
        reduced.remove(QLatin1String("www."));
    return reduced;
}

QUrl WhoIs::requestUrl(const QString &name)
{
    QUrl url(SystemVars::GetInstance()->whoisPage, QUrl::TolerantMode);
    QUrlQuery query(url);
    // QUrlQuery leaves a '+' as it is, which a server reads as a blank: the
    // name goes in percent-encoded already. A null value would lose its '='.
    const QByteArray encoded = QUrl::toPercentEncoding(name);
    query.addQueryItem(QStringLiteral("domain"),
                       encoded.isEmpty() ? QStringLiteral("") : QString::fromLatin1(encoded));
    url.setQuery(query);
    return url;
}

QString WhoIs::refusal(const QUrl &url)
{
    if (url.host().isEmpty())
        return QStringLiteral("no WHOIS service address is configured");
    // The address comes from the downloaded start-up document; the token must
    // not travel in the clear.
    if (!NetworkUtil::isCredentialSafeUrl(url))
        return QStringLiteral("insecure WHOIS service address refused");
    return {};
}

WhoIs::Result WhoIs::exchange(const QUrl &url, const QString &token, int deadlineMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(token).toUtf8());
    // A redirect to another origin would take the token along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    NetworkUtil::armServiceDeadline(reply.get(), ServiceName, deadlineMs);
    NetworkUtil::armSizeLimit(reply.get(), MaxAnswerBytes);
    NetworkUtil::waitForFinished(reply.get());
    if (NetworkUtil::sizeLimitExceeded(reply.get())) {
        const QString error =
            QStringLiteral("the WHOIS answer is larger than %1 bytes").arg(MaxAnswerBytes);
        qWarning().noquote() << "doWhoIs Fail" << error;
        return {QString(), error};
    }
    if (reply->error() != QNetworkReply::NoError)
        return failure(reply.get());
    return checkAnswer(reply.get());
}

WhoIs::Result WhoIs::failure(QNetworkReply *reply)
{
    qDebug().noquote() << QStringLiteral("doWhoIs Fail ") + NetworkUtil::errorName(reply->error());
    // An aborted reply is closed already; reading it would only log.
    if (reply->isReadable())
        qDebug().noquote() << QString::fromUtf8(reply->readAll());
    QString error = reply->property(NetworkUtil::ServiceDeadlineErrorProperty).toString();
    if (error.isEmpty())
        error = QStringLiteral("WHOIS request failed: %1").arg(reply->errorString());
    qWarning().noquote() << "doWhoIs Fail" << error;
    return {QString(), error};
}

// The service's format is its own; what is kept must at least be a successful
// answer that is text and says something.
WhoIs::Result WhoIs::checkAnswer(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(reply->readAll());
    QString error;
    if (status < 200 || status > 299)
        error = QStringLiteral("the WHOIS service answered with HTTP status %1").arg(status);
    else if (decoder.hasError() || holdsControlCharacters(text))
        error = QStringLiteral("the WHOIS service answered with something other than text");
    else if (text.trimmed().isEmpty())
        error = QStringLiteral("the WHOIS service answered without a record");
    if (error.isEmpty())
        return {text, QString()};
    qWarning().noquote() << "doWhoIs Fail" << error;
    return {QString(), error};
}
