// Readiness of the owned router, learnt through its I2PControl interface.
#include "process/i2p/i2psession.h"

#include "process/i2p/i2plog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

namespace {

constexpr int controlTimeoutMs = 5000;
constexpr int lostAfterFailures = 2;

// Takes the status as a JSON number or as text: 1 and "1" both give 1. A missing value or text
// that is not a number gives 0, which counts as not ready.
int routerStatus(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().toInt();
    return value.toInt();
}

// Both errors are to be expected from a certificate that signs itself and need not name 127.0.0.1.
// Any other error in the list, such as an expired date, makes the result false.
bool onlyNameOrSelfSignedErrors(const QList<QSslError> &errors)
{
    return std::all_of(errors.cbegin(), errors.cend(), [](const QSslError &error) {
        return error.error() == QSslError::SelfSignedCertificate
               || error.error() == QSslError::HostNameMismatch;
    });
}

} // namespace

void I2pSession::poll()
{
    if (stopped)
        return;
    // Checked before the pending request, so that a slow reply cannot put off the time limit. Once
    // ready, the limit no longer applies.
    if (!ready && startClock.elapsed() > settings.readinessLimitMs) {
        fail(tr("I2P tunnels and the address book did not become ready within 5 minutes. "
                "Check network access and retry."));
        return;
    }
    // One request at a time: a request may take 5000 ms while the timer ticks every 2000 ms, so
    // the ticks in between are skipped.
    if (pendingReply)
        return;
    if (router.state() != QProcess::Running) {
        fail(tr("The owned I2P router is not running."));
        return;
    }
    const QSslCertificate trusted = trustedCertificate();
    // Without a readable certificate file, the tick passes without a request and without counting
    // a failure; the next one looks again.
    if (!trusted.isNull())
        sendControlRequest(trusted);
}

QSslCertificate I2pSession::trustedCertificate() const
{
    if (!sessionDir)
        return QSslCertificate();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(
        sessionDir->filePath(QStringLiteral("i2pcontrol.crt.pem")), QSsl::Pem,
        QSslCertificate::PatternSyntax::FixedString);
    return certificates.isEmpty() ? QSslCertificate() : certificates.first();
}

void I2pSession::sendControlRequest(const QSslCertificate &trusted)
{
    // The first request of a run fetches a token; later polls use it to ask for the router's
    // state.
    const bool authentication = controlToken.isEmpty();
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(controlPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    // The body carries the password or the token, so it must not follow a redirect to another
    // address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(controlTimeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the system's certificate authorities for this request.
    tls.setCaCertificates({trusted});
    request.setSslConfiguration(tls);

    const QJsonObject params =
        authentication
            ? QJsonObject{{QStringLiteral("API"), 1}, {QStringLiteral("Password"), controlPassword}}
            : QJsonObject{{QStringLiteral("Token"), controlToken},
                          {QStringLiteral("i2p.router.status"), QJsonValue::Null},
                          {QStringLiteral("i2p.router.version"), QJsonValue::Null},
                          {QStringLiteral("i2p.addressbook.ready"), QJsonValue::Null}};
    const QJsonObject body{
        {QStringLiteral("id"), 1},
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("method"),
         authentication ? QStringLiteral("Authenticate") : QStringLiteral("RouterInfo")},
        {QStringLiteral("params"), params}};
    QNetworkReply *reply = control.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    pendingReply = reply;

    // Only the router's own certificate, from its session folder, is trusted.
    connect(reply, &QNetworkReply::encrypted, this, [reply, trusted] {
        // Needed besides the sslErrors handler, which does not run when verification finds no
        // error.
        if (reply->sslConfiguration().peerCertificate() != trusted)
            reply->abort();
    });
    connect(reply, &QNetworkReply::sslErrors, this,
            [reply, trusted](const QList<QSslError> &errors) {
                // Errors are waived only for this exact certificate; otherwise nothing is ignored
                // and the handshake fails.
                if (reply->sslConfiguration().peerCertificate() == trusted
                    && onlyNameOrSelfSignedErrors(errors))
                    reply->ignoreSslErrors(errors);
            });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, authentication] { onControlReply(reply, authentication); });
}

void I2pSession::onControlReply(QNetworkReply *reply, bool authentication)
{
    pendingReply = nullptr;
    const QJsonObject top = QJsonDocument::fromJson(reply->readAll()).object();
    // A JSON-RPC error can arrive in a reply that succeeded as HTTP, so both levels are checked.
    const bool success = reply->error() == QNetworkReply::NoError
                         && !top.contains(QLatin1String("error"));
    reply->deleteLater();
    if (!success) {
        noteControlFailure();
        return;
    }
    controlFailures = 0;
    const QJsonObject result = top.value(QLatin1String("result")).toObject();
    // A missing token leaves controlToken empty, so the next poll authenticates again.
    if (authentication)
        controlToken = result.value(QLatin1String("Token")).toString();
    else
        evaluateRouterInfo(result);
}

// The && skips the increment until the session is ready. With a limit of 2, one failure is
// tolerated and a second in a row ends the session; a successful reply in between sets the count
// back to 0.
void I2pSession::noteControlFailure()
{
    // Before readiness the next tick simply tries again.
    if (ready && ++controlFailures >= lostAfterFailures)
        fail(tr("I2P control connection was lost. Browsing has been stopped."));
}

void I2pSession::evaluateRouterInfo(const QJsonObject &result)
{
    if (stopped)
        return;
    const QString version = result.value(QLatin1String("i2p.router.version")).toVariant().toString();
    // A part of the text is enough: a setting of 2.45.1 accepts a reply of 2.45.1-1. A reply
    // without a version gives empty text and fails.
    if (!version.contains(settings.version)) {
        fail(tr("The I2P router version does not match the bundled version."));
        return;
    }
    // i2pd leaves keys it does not serve out of its reply; only a present key
    // of another type is a fault.
    const QJsonValue addressBook = result.value(QLatin1String("i2p.addressbook.ready"));
    const bool reported = !addressBook.isUndefined();
    if (reported && !addressBook.isBool()) {
        fail(tr("The bundled I2P router does not support address book readiness. "
                "Update the I2P runtime."));
        return;
    }
    const int status = routerStatus(result.value(QLatin1String("i2p.router.status")));
    // Status 1 with the address book true or absent means ready. Status 1 with it false, or any
    // other status, is progress before readiness and a loss after it.
    if (status == 1 && (!reported || addressBook.toBool()))
        becomeReady(reported);
    else if (ready)
        reportLoss(status);
    else
        reportProgress(status);
}

void I2pSession::becomeReady(bool addressBookReported)
{
    // Every good poll ends here, so only the first one sets the text and emits changed().
    if (ready)
        return;
    nameResolutionConfirmed = addressBookReported;
    if (addressBookReported) {
        qCInfo(lcI2p) << "I2P ready: tunnels and address book are up";
        setState(true, false, false,
                 tr("I2P ready. Internet sites use the configured outproxy."));
        return;
    }
    qCWarning(lcI2p) << "I2P ready on tunnels alone: the router does not report its address"
                        " book, so name resolution is unconfirmed";
    setState(true, false, false,
             tr("I2P ready; name resolution is unconfirmed (the router does not report its "
                "address book). Internet sites use the configured outproxy."));
}

void I2pSession::reportLoss(int status)
{
    // Status 1 can only get here when the address book was reported as not ready; otherwise
    // evaluateRouterInfo() would have chosen becomeReady().
    if (status == 1)
        fail(tr("I2P name resolution became unavailable. Browsing has been stopped."));
    else
        fail(tr("I2P tunnels became unavailable. Browsing has been stopped."));
}

void I2pSession::reportProgress(int status)
{
    const QString text = status == 1 ? tr("Preparing the I2P address book...")
                                     : tr("I2P: connecting to the network...");
    // Polls repeat every two seconds, so changed() is emitted only when the text differs.
    if (text != statusText)
        setState(false, false, true, text);
}
