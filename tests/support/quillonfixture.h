#pragma once

#include "testneighbours.h"

#include "enginebridge/dnsmode.h"

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class Configuration;
class Proxy;
class QQmlApplicationEngine;
class Quillon;
class SealedProxy;
class SessionInfo;
class Storage;
class WebUrlRequestInterceptor;

// One browser session as the start-up hands it to the controller, in process:
// a home and data folder of its own, the hand-off variables of the session's
// kind, the session, its storage with the acquisition folders, the
// configuration read from a config.json of the test's own, the route's proxy,
// the request interceptor and a QML engine. The controller is made on
// create() with the fixture's neighbours, whose record starts empty.
//
// Unless the test has set an application proxy already, the fixture seals
// the network while it lives: the application proxy (the route of Qt's
// requests and of the engine's pages) is the process's SealedProxy, so that
// nothing of a session reaches the Internet; loopback hosts stay direct.
//
// Adjust the pieces (configuration fields, proxy, engine URL interceptors)
// between construction and create(). The hand-off variables stay set while the
// fixture lives and are restored afterwards. Main thread only; one at a time.
class QuillonFixture
{
public:
    enum class Kind { Web, Mail, Mobile, Screen, Review };

    static constexpr char CaseId[] = "C-20261217-090000000UTC";
    static constexpr char AcquisitionId[] = "A-20261217-090100000UTC";
    static constexpr char Domain[] = "fixture.example";
    static constexpr char UserName[] = "Ada";
    static constexpr char UserSurname[] = "Lovelace";
    static constexpr char MobileSerial[] = "FIXTURE-SERIAL-1";

    // environment: further hand-off variables (name, value), set before the
    // configuration and the session read theirs.
    explicit QuillonFixture(Kind kind = Kind::Web, const QMap<QString, QString> &environment = {},
                            const QByteArray &configJson = "{\"configuration\": {}}");
    ~QuillonFixture();

    bool isValid() const;
    Kind kind() const;

    QString home() const;
    QString dataFolder() const;
    // Writes the domain settings file ({"domains": domains}) into the data folder, where the
    // capture engine reads it when the controller opens: call it before open().
    bool writeDomainSettings(const QJsonArray &domains) const;
    QString acquisitionFolder() const;
    QString databasePath() const;

    QSharedPointer<SessionInfo> session() const;
    QSharedPointer<Storage> storage() const;
    QSharedPointer<Configuration> configuration() const;
    Proxy *proxy() const;
    WebUrlRequestInterceptor *interceptor() const;
    // The sealing proxy (its logs hold every session's requests so far); null
    // when the test had set an application proxy.
    SealedProxy *sealedProxy() const;
    // The engine: the one to be handed over before create(), the controller's
    // afterwards; null once the controller is gone.
    QQmlApplicationEngine *engine() const;

    // The DNS settings the start-up hands to the controller (system only by
    // default); before create().
    void setDnsMode(const DnsMode &mode);
    // The neighbours the controller is given; pick them before create().
    TestNeighbours &neighbours();

    // Constructs the controller; throws what its constructor throws (the
    // engine is then gone with it). Once.
    Quillon *create();
    // create() when not done yet, then openQml; throws what openQml throws.
    Quillon *open(bool debug = false);
    Quillon *controller() const;
    // Destroys the controller as the session runner does after the event loop.
    void destroy();

private:
    Q_DISABLE_COPY_MOVE(QuillonFixture)

    void setVariable(const QString &name, const QString &value);
    void restoreVariables();
    bool sealNetwork();
    bool writeConfig(const QByteArray &configJson) const;

    QTemporaryDir m_home;
    Kind m_kind;
    QMap<QString, std::optional<QByteArray>> m_previousVariables;
    QString m_previousAppDataDir;
    QString m_previousUserDataDir;
    bool m_valid = false;
    SealedProxy *m_sealedProxy = nullptr; // the process's, while sealed

    QSharedPointer<Configuration> m_configuration;
    QSharedPointer<SessionInfo> m_session;
    QSharedPointer<Storage> m_storage;
    DnsMode m_dnsMode;
    std::unique_ptr<Proxy> m_proxy;
    std::unique_ptr<WebUrlRequestInterceptor> m_interceptor;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQmlApplicationEngine *m_engineView = nullptr;
    // Declared before the controller, which uses them until it is gone.
    TestNeighbours m_neighbours;
    std::unique_ptr<Quillon> m_controller;
};
