#include "foundation/telemetry.h"

#include "foundation/networkutil.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>

namespace {

const QString ServiceName = QStringLiteral("Telemetry");

QMutex &apiKeyMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &apiKeySetting()
{
    static QString key = Telemetry::DefaultApiKey;
    return key;
}

QString appCodeFor(Enums::AppTypes type)
{
    switch (type) {
    case Enums::AppTypes::Sablonet:
        return QStringLiteral("ZKCOM");
    case Enums::AppTypes::TrelkBrowser:
        return QStringLiteral("TBCOM");
    default:
        return QStringLiteral("QLCOM");
    }
}

// An empty value still sends the header: a null array would drop it.
void setHeader(QNetworkRequest &request, const char *name, const QString &value)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.isNull())
        bytes = QByteArray("");
    request.setRawHeader(name, bytes);
}

// The answer body is never read: only the outcome matters.
void finishRequest(QNetworkAccessManager *manager, QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        qCritical().noquote() << "Telemetry error " + NetworkUtil::errorName(reply->error());
    reply->deleteLater();
    manager->deleteLater();
}

} // namespace

const QString Telemetry::DefaultApiKey = QStringLiteral("k7pwz3dm9xr4hv!8Q5J@@6t");

Telemetry::Telemetry(const bool &enabled, const QString &mainHash, const QString &browserHash,
                     const QString &launcherHash, const QString &version,
                     const QString &hardwareId, const QString &sessionId)
    : m_sessionId(sessionId.isEmpty() ? QUuid::createUuid().toString() : sessionId)
    , m_mainHash(mainHash)
    , m_launcherHash(launcherHash)
    , m_browserHash(browserHash)
    , m_version(version)
    , m_hardwareId(hardwareId)
    , m_enabled(enabled)
    , m_appType(SystemVars::GetInstance()->appType)
{
    m_appCode = appCodeFor(m_appType);
}

QString Telemetry::apiKey()
{
    const QMutexLocker locker(&apiKeyMutex());
    return apiKeySetting();
}

void Telemetry::setApiKey(const QString &key)
{
    const QMutexLocker locker(&apiKeyMutex());
    apiKeySetting() = key;
}

QString Telemetry::sessionId() const
{
    return m_sessionId;
}

void Telemetry::send(const Enums::TelemetryActionTypes &action, const QString &details,
                     const QString &crash, const bool &background) const
{
    if (!m_enabled)
        return;
    // Offline the start-up document names no telemetry service.
    const QString address = SystemVars::GetInstance()->telemetry;
    if (address.trimmed().isEmpty()) {
        qDebug().noquote() << "Telemetry not sent: no telemetry service configured";
        return;
    }
    // The address comes from the downloaded start-up document; the key must not
    // travel in the clear.
    const QUrl endpoint(address);
    if (!NetworkUtil::isCredentialSafeUrl(endpoint)) {
        qCritical().noquote() << "Telemetry refused to send the API key to an insecure address"
                              << endpoint.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return;
    }
    auto *manager = new QNetworkAccessManager;
    QNetworkReply *reply = manager->post(buildRequest(action), buildBody(details, crash));
    NetworkUtil::armServiceDeadline(reply, ServiceName, DeadlineMs);
    if (background) {
        QObject::connect(manager, &QNetworkAccessManager::finished, manager,
                         [manager](QNetworkReply *finished) { finishRequest(manager, finished); });
        return;
    }
    NetworkUtil::waitForFinished(reply);
    finishRequest(manager, reply);
}

// Headers go in this order; the key and identifiers travel only here, never
// to the log.
QNetworkRequest Telemetry::buildRequest(Enums::TelemetryActionTypes action) const
{
    QNetworkRequest request{QUrl(SystemVars::GetInstance()->telemetry)};
    setHeader(request, "X-apiauthkey", apiKey());
    setHeader(request, "X-domain", m_appCode);
    setHeader(request, "X-uhwid", m_hardwareId);
    const bool start = action == Enums::TelemetryActionTypes::Start;
    if (start || action == Enums::TelemetryActionTypes::Close)
        setHeader(request, "X-SessionID", m_sessionId);
    if (start) {
        setHeader(request, "X-version", m_version);
        setHeader(request, "X-Hash_Launcher", m_launcherHash);
        setHeader(request, "X-Hash_Browser", m_browserHash);
        setHeader(request, "X-Hash_Main", m_mainHash);
    }
    const QMetaEnum actions = QMetaEnum::fromType<Enums::TelemetryActionTypes>();
    setHeader(request, "X-Action_type",
              QString::fromLatin1(actions.valueToKey(static_cast<int>(action))));
    // The type Qt falls back to for a POST without one, named here so that the
    // service gets what it always got and the log no warning per event.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

QByteArray Telemetry::buildBody(const QString &details, const QString &crash)
{
    QJsonObject body;
    if (!details.isEmpty())
        body.insert(QLatin1String("X-Action_Details"), details);
    if (!crash.isEmpty())
        body.insert(QLatin1String("X-Crash_Details"), crash);
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}
