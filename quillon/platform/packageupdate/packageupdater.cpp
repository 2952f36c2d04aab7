#include "packageupdater.h"

#include "platform/packageupdate/safeupdateurl.h"
#include "rulepackage/packageversion.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(updaterLog, "sablonet.startup")

constexpr qint64 maxIndexBytes = 65536;
constexpr int maxTimeoutMs = 15000;

const QString retaining = QStringLiteral("; retaining local package");

// What the handlers of one request share for as long as any of them exists.
struct RequestState
{
    QByteArray body;
    QString error;
};

} // namespace

PackageUpdater::Texts PackageUpdater::Texts::of(const QString &folder, const QString &title,
                                                const QString &subject, const QString &noun)
{
    Texts texts;
    texts.indexPath = folder + QStringLiteral("/latest.json");
    texts.logPrefix = title + QLatin1Char(':');
    texts.startupLine = title + QStringLiteral(" startup selected");
    texts.unsafeUrl = QStringLiteral("Unsafe %1 update URL").arg(noun);
    texts.timedOut = subject + QStringLiteral(" update request timed out");
    texts.declaredTooLarge = subject + QStringLiteral(" update response exceeds size limit");
    texts.bodyTooLarge = subject + QStringLiteral(" update body exceeds size limit");
    texts.httpFailure = subject + QStringLiteral(" update request failed (HTTP %1): %2");
    texts.current =
        QStringLiteral("External %1 package is current; archive download skipped").arg(noun);
    texts.installed = QStringLiteral("Installed external %1 package ").arg(noun);
    return texts;
}

PackageUpdater::PackageUpdater(Kind kind, PackageLocations locations, const QUrl &baseUrl,
                               QObject *parent, QNetworkAccessManager *network, int timeoutMs)
    : QObject(parent)
    , m_kind(std::move(kind))
    , m_locations(std::move(locations))
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_timeoutMs(qBound(1, timeoutMs, maxTimeoutMs))
{
    const QUrl resolved = baseUrl.resolved(QUrl(m_kind.texts.indexPath, QUrl::TolerantMode));
    if (isSafeUpdateUrl(baseUrl) && isSafeUpdateUrl(resolved))
        m_indexUrl = resolved;
}

PackageUpdater::~PackageUpdater()
{
    m_stopping = true;
    if (m_activeReply)
        m_activeReply->abort();
}

void PackageUpdater::start()
{
    if (m_started || m_stopping)
        return;
    m_started = true;
    const PackageLocations locations = m_locations;
    const auto select = m_kind.selectAndSeed;
    runOnPool([locations, select] { return select(locations); },
              &PackageUpdater::startupSelected);
}

void PackageUpdater::runOnPool(std::function<Outcome()> task,
                               void (PackageUpdater::*done)(const Outcome &))
{
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, done] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        if (!m_stopping)
            (this->*done)(outcome);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(task)));
}

void PackageUpdater::startupSelected(const Outcome &outcome)
{
    m_current = outcome;
    if (!m_current.version.isEmpty())
        qCInfo(updaterLog) << m_kind.texts.startupLine.toUtf8().constData()
                           << m_current.directory << "version" << m_current.version << "SHA256"
                           << m_current.sha256;
    if (!outcome.message.isEmpty())
        qCWarning(updaterLog).noquote() << outcome.message;
    fetchIndex();
}

void PackageUpdater::fetchIndex()
{
    if (m_indexUrl.isEmpty()) {
        finish(QStringLiteral("HTTPS ContentUrl is invalid; retaining external local package"),
               true);
        return;
    }
    download(m_indexUrl, maxIndexBytes, [this](const QByteArray &body, const QString &error) {
        indexReceived(body, error);
    });
}

void PackageUpdater::indexReceived(const QByteArray &body, const QString &error)
{
    if (!error.isEmpty()) {
        finish(error + retaining, true);
        return;
    }
    QString version, sha256, archiveName, message;
    qint64 archiveSize = 0;
    if (!m_kind.parseIndex(body, &version, &sha256, &archiveName, &archiveSize, &message)) {
        finish(message + retaining, true);
        return;
    }
    if (!m_current.version.isEmpty()) {
        const int order = compareVersions(version, m_current.version);
        if (order < 0 || (order == 0 && sha256 == m_current.sha256)) {
            finish(m_kind.texts.current, false);
            return;
        }
        if (order == 0) {
            finish(QStringLiteral("Same-version remote hash conflict; no replacement"), true);
            return;
        }
    }
    // The archive lies beside latest.json in the kind's folder of the service.
    download(m_indexUrl.resolved(QUrl(archiveName)), archiveSize,
             [this, body](const QByteArray &archive, const QString &failure) {
                 archiveReceived(body, archive, failure);
             });
}

void PackageUpdater::archiveReceived(const QByteArray &index, const QByteArray &archive,
                                     const QString &error)
{
    if (!error.isEmpty()) {
        finish(error + retaining, true);
        return;
    }
    const PackageLocations locations = m_locations;
    const auto install = m_kind.validateAndInstall;
    runOnPool([locations, install, index, archive] { return install(locations, index, archive); },
              &PackageUpdater::installed);
}

void PackageUpdater::installed(const Outcome &outcome)
{
    if (outcome.version.isEmpty() || !outcome.message.isEmpty()) {
        finish(outcome.message + retaining, true);
        return;
    }
    m_current = outcome;
    finish(m_kind.texts.installed + outcome.version + QStringLiteral(" SHA256=") + outcome.sha256,
           false);
}

void PackageUpdater::download(const QUrl &url, qint64 maxBytes, Completion completion)
{
    if (m_stopping)
        return;
    if (!isSafeUpdateUrl(url)) {
        completion({}, m_kind.texts.unsafeUrl);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_activeReply = reply;
    reply->setReadBufferSize(maxBytes + 1);
    auto state = std::make_shared<RequestState>();
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);

    const Texts &texts = m_kind.texts;
    auto readChunk = [reply, state, maxBytes, texts] {
        if (!state->error.isEmpty())
            return;
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes) {
            state->error = texts.declaredTooLarge;
            reply->abort();
            return;
        }
        state->body += reply->read(maxBytes - state->body.size() + 1);
        if (state->body.size() > maxBytes) {
            state->error = texts.bodyTooLarge;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, readChunk);
    connect(reply, &QNetworkReply::metaDataChanged, this, readChunk);
    connect(timer, &QTimer::timeout, this, [reply, state, texts] {
        state->error = texts.timedOut;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, state, timer, readChunk, completion, texts] {
                timer->stop();
                readChunk();
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                const bool redirected =
                    reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
                if (state->error.isEmpty()
                    && (reply->error() != QNetworkReply::NoError || status != 200 || redirected))
                    state->error = texts.httpFailure.arg(status).arg(reply->errorString());
                if (m_activeReply == reply)
                    m_activeReply = nullptr;
                reply->deleteLater();
                if (m_stopping)
                    return;
                if (state->error.isEmpty())
                    completion(state->body, QString());
                else
                    completion(QByteArray(), state->error);
            });
    timer->start(m_timeoutMs);
}

void PackageUpdater::finish(const QString &status, bool warning)
{
    if (m_stopping)
        return;
    if (warning)
        qCWarning(updaterLog).noquote() << m_kind.texts.logPrefix << status;
    else
        qCInfo(updaterLog).noquote() << m_kind.texts.logPrefix << status;
    emit finished(status);
}
