/*
 * Holds a proxy's settings, converts them to and from JSON, and finds out the public address and
 * country seen by a lookup service. retrieveExitNode starts a lookup that asks the services listed
 * in SystemVars one at a time, moving on after a failure until one answers or the list ends. The
 * outcome reaches the caller through the property signals and then exitNodeAcquired. Answers
 * arrive as signals, so the owning thread needs a running event loop.
 */
#include "foundation/proxy.h"

#include "foundation/networkutil.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QString HttpType = QStringLiteral("HTTP");
const QString SocksType = QStringLiteral("SOCKS");
const QString UserAgentPattern = QStringLiteral("TRElKBROWSER-%1");
const QString UserAgentVersion = QStringLiteral("1.0");

QString textMember(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)).toString();
}

} // namespace

Proxy::Proxy(const QJsonObject &json, QObject *parent)
    : ObjectBase(parent)
    , m_publicIP(tr("Not connected"))
    , m_country(tr("Not connected"))
{
    // Either branch must create m_password, since Save uses it without a null check.
    if (json.isEmpty())
        m_password = new Password(QString(), this);
    else
        readJson(json);
}

Proxy::Proxy(const QString &ip, const QString &port, QObject *parent)
    : ObjectBase(parent)
    , m_enabled(true)
    , m_ip(ip)
    , m_port(port)
    , m_password(new Password(QString(), this))
    , m_publicIP(tr("Not connected"))
    , m_country(tr("Not connected"))
{
}

void Proxy::readJson(const QJsonObject &json)
{
    m_enabled = json.value(QLatin1String("enabled")).toBool(false);
    m_ip = textMember(json, "ip");
    // Replaces the UUID given by the base constructor, so JSON without an "id" leaves the
    // identifier empty.
    setId(textMember(json, "id"));
    setName(textMember(json, "name"));
    m_port = textMember(json, "port");
    m_userName = textMember(json, "username");
    m_publicIP = textMember(json, "publicip");
    m_country = textMember(json, "country");
    const QString password = textMember(json, "password");
    // A hosted session's configuration carries the plain password; reading it
    // as a scrambled text first would only log a bogus warning.
    if (SystemVars::GetInstance()->cloudSession) {
        m_password = new Password(QString(), this);
        m_password->setPlainPassword(password);
    } else {
        m_password = new Password(password, this);
    }
    setType(textMember(json, "type"));
}

QString Proxy::ip() const
{
    return m_ip;
}

void Proxy::setIp(const QString &ip)
{
    if (m_ip == ip)
        return;
    m_ip = ip;
    emit ipChanged();
}

QString Proxy::port() const
{
    return m_port;
}

void Proxy::setPort(const QString &port)
{
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged();
}

QString Proxy::userName() const
{
    return m_userName;
}

void Proxy::setUserName(const QString &userName)
{
    if (m_userName == userName)
        return;
    m_userName = userName;
    emit userNameChanged();
}

// The object is a child of the proxy and is destroyed with it, so callers must not delete it.
Password *Proxy::password() const
{
    return m_password;
}

bool Proxy::enabled() const
{
    return m_enabled;
}

void Proxy::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

QString Proxy::type() const
{
    return m_type == QNetworkProxy::HttpProxy ? HttpType : SocksType;
}

void Proxy::setType(const QString &type)
{
    // Only the exact text "HTTP" selects the HTTP type; anything else, also "http" or a missing
    // member, becomes SOCKS5 and is saved as "SOCKS".
    m_type = type == HttpType ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy;
    emit typeChanged();
}

QNetworkProxy::ProxyType Proxy::typeAsProxyTypeEnum() const
{
    return m_type;
}

QString Proxy::publicIP() const
{
    return m_publicIP;
}

void Proxy::setPublicIP(const QString &publicIP)
{
    if (m_publicIP == publicIP)
        return;
    m_publicIP = publicIP;
    emit publicIPChanged();
}

QString Proxy::country() const
{
    return m_country;
}

void Proxy::setCountry(const QString &country)
{
    if (m_country == country)
        return;
    m_country = country;
    emit countryChanged();
}

QString Proxy::locationData() const
{
    return m_locationData;
}

void Proxy::setLocationData(const QString &locationData)
{
    if (m_locationData == locationData)
        return;
    m_locationData = locationData;
    emit locationDataChanged();
}

// Writes the keys that readJson reads. The base class's Save is not virtual, so a call through an
// ObjectBase pointer gives just name, value and id. The location data is not saved.
QJsonObject Proxy::Save() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id());
    json.insert(QLatin1String("name"), name());
    json.insert(QLatin1String("enabled"), m_enabled);
    json.insert(QLatin1String("type"), type());
    json.insert(QLatin1String("ip"), m_ip);
    json.insert(QLatin1String("port"), m_port);
    json.insert(QLatin1String("username"), m_userName);
    json.insert(QLatin1String("password"), m_password->encryptedPassword());
    json.insert(QLatin1String("publicip"), m_publicIP);
    json.insert(QLatin1String("country"), m_country);
    return json;
}

// With 0 no service is asked: success is signalled before this call returns, and address and
// country keep their texts. An empty service list also signals, with false, before the return, so
// connect to exitNodeAcquired first.
void Proxy::retrieveExitNode(int lookupSwitch)
{
    abandonLookup();
    setLocationData(QString());
    m_exitNodeAcquired = false;
    if (lookupSwitch == 0) {
        markExitNodeAcquired();
        emit exitNodeAcquired(true);
        return;
    }
    m_lookupIndex = 0;
    setPublicIP(tr("ACQUIRING..."));
    setCountry(tr("ACQUIRING..."));
    askNextService();
}

// A late answer of an earlier lookup would end this one with its own result
// (a save's lookup failing while the next test runs reported that test failed).
void Proxy::abandonLookup()
{
    if (!m_lookup)
        return;
    // deleteLater acts only at a later turn of the event loop; without the disconnect, a finished
    // signal could still arrive until then.
    m_lookup->disconnect(this);
    // Its reply goes with it, so the service's connection is closed too.
    m_lookup->deleteLater();
    m_lookup = nullptr;
}

// The request goes through whatever application proxy is installed: that is
// how the caller measures a route (NetworkUtil::SetProxy first).
void Proxy::askNextService()
{
    const QStringList services = SystemVars::GetInstance()->ipServices;
    // The index already points past the service asked last. With two services that both fail it
    // goes 0, 1, 2, and at 2 the lookup ends as not reachable.
    if (m_lookupIndex >= services.size()) {
        setPublicIP(tr("Not reachable"));
        setCountry(tr("Unknown"));
        emit exitNodeAcquired(false);
        return;
    }
    // A child of the proxy so that a proxy destroyed mid-lookup takes it along.
    auto *manager = new QNetworkAccessManager(this);
    m_lookup = manager;
    connect(manager, &QNetworkAccessManager::finished, this,
            [this, manager](QNetworkReply *reply) { handleLookupAnswer(manager, reply); });
    QNetworkRequest request{QUrl(services.at(m_lookupIndex))};
    request.setRawHeader("User-Agent", UserAgentPattern.arg(UserAgentVersion).toUtf8());
    // An aborted reply still emits finished, with an error, so a silent service leads on to the
    // next one like any other failure.
    new ReplyTimeout(manager->get(request), LookupTimeoutMs, ReplyTimeout::Abort);
    ++m_lookupIndex;
}

void Proxy::handleLookupAnswer(QNetworkAccessManager *manager, QNetworkReply *reply)
{
    // Cleared before the handlers run, because lookupFailed may start the next request and store
    // its manager here; clearing afterwards would lose track of it. The finished manager is
    // therefore passed in as an argument for its own deletion.
    m_lookup = nullptr;
    if (reply->error() == QNetworkReply::NoError)
        lookupSucceeded(reply);
    else
        lookupFailed(reply);
    reply->deleteLater();
    manager->deleteLater();
}

void Proxy::lookupFailed(QNetworkReply *reply)
{
    qWarning().nospace().noquote()
        << "Public IP lookup failed; host=" << reply->url().host(QUrl::FullyDecoded)
        << " networkError=" << NetworkUtil::errorName(reply->error());
    askNextService();
}

// Any answer counts as success, even one that is not the expected document.
void Proxy::lookupSucceeded(QNetworkReply *reply)
{
    const QString body = QString::fromUtf8(reply->readAll());
    setLocationData(body);
    qDebug().noquote() << QStringLiteral("reply from ") + reply->request().url().toString()
                              + QLatin1Char(' ') + body;
    // A body that is no JSON object gives an empty one, so address and country become empty while
    // the location data keeps the raw text.
    const QJsonObject answer = QJsonDocument::fromJson(body.toUtf8()).object();
    setPublicIP(textMember(answer, "ip"));
    setCountry(textMember(answer, "ciso2"));
    // Set before the signal, so that a slot asking hasAcquiredExitNode already gets true.
    markExitNodeAcquired();
    emit exitNodeAcquired(true);
}

bool Proxy::hasAcquiredExitNode() const
{
    return m_exitNodeAcquired;
}

void Proxy::markExitNodeAcquired()
{
    m_exitNodeAcquired = true;
}
