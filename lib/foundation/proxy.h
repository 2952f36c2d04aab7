#pragma once

#include "norvalib_global.h"

#include "foundation/objectbase.h"
#include "foundation/password.h"

#include <QJsonObject>
#include <QNetworkProxy>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One proxy route and what was learnt about its exit node. The identifier and
// name are those of ObjectBase. Stored as JSON with the password in scrambled
// form only. Lives on the GUI thread; lookup answers arrive there as events.
class NORVALIB_EXPORT Proxy : public ObjectBase
{
    Q_OBJECT
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(Password *password READ password CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString publicIP READ publicIP WRITE setPublicIP NOTIFY publicIPChanged)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY countryChanged)
    Q_PROPERTY(QString locationData READ locationData WRITE setLocationData
                   NOTIFY locationDataChanged)

public:
    // Reads the stored form; an empty object gives a disabled SOCKS route
    // without password. In a hosted session "password" holds the plain text.
    explicit Proxy(const QJsonObject &json, QObject *parent = nullptr);
    // An enabled SOCKS 5 route to host:port with a new identifier.
    Proxy(const QString &ip, const QString &port, QObject *parent = nullptr);

    QString ip() const;
    void setIp(const QString &ip);
    QString port() const;
    void setPort(const QString &port);
    QString userName() const;
    void setUserName(const QString &userName);
    Password *password() const;
    bool enabled() const;
    void setEnabled(bool enabled);
    // "HTTP" for an HTTP proxy, "SOCKS" otherwise.
    QString type() const;
    // Exactly "HTTP" selects HTTP; any other text SOCKS 5. Always notifies.
    void setType(const QString &type);
    QNetworkProxy::ProxyType typeAsProxyTypeEnum() const;
    QString publicIP() const;
    void setPublicIP(const QString &publicIP);
    QString country() const;
    void setCountry(const QString &country);
    QString locationData() const;
    void setLocationData(const QString &locationData);

    // The stored JSON form; the location data is not part of it.
    QJsonObject Save() const;

    // Asks the services of SystemVars::ipServices in turn, through the installed
    // application proxy, for the exit node; exitNodeAcquired reports the end.
    // A lookup switch of 0 reports success at once without any request.
    void retrieveExitNode(int lookupSwitch);
    // Whether country and public address are those of the exit node: false at
    // creation and while a lookup runs; true after a successful lookup, a
    // lookup switched off, or markExitNodeAcquired.
    bool hasAcquiredExitNode() const;
    // For a caller that learnt country and address through the route itself.
    void markExitNodeAcquired();

    // Each public-IP service gets this long before the next one is asked.
    static constexpr int LookupTimeoutMs = 5000;

signals:
    void passwordChanged();
    void userNameChanged();
    void portChanged();
    void ipChanged();
    void enabledChanged();
    void typeChanged();
    void countryChanged();
    void publicIPChanged();
    void locationDataChanged();
    void exitNodeAcquired(bool success);

private:
    void readJson(const QJsonObject &json);
    void abandonLookup();
    void askNextService();
    void handleLookupAnswer(QNetworkAccessManager *manager, QNetworkReply *reply);
    void lookupFailed(QNetworkReply *reply);
    void lookupSucceeded(QNetworkReply *reply);

    QString m_locationData;
    bool m_enabled = false;
    QString m_ip;
    QString m_port;
    QString m_userName;
    Password *m_password = nullptr;
    QString m_publicIP;
    QString m_country;
    QNetworkProxy::ProxyType m_type = QNetworkProxy::Socks5Proxy;
    int m_lookupIndex = 0;
    // The lookup under way, if any: one started later drops it.
    QNetworkAccessManager *m_lookup = nullptr;
    bool m_exitNodeAcquired = false;
};
