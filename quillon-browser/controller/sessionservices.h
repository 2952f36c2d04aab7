#pragma once

#include "enginebridge/dnsmode.h"

#include <QSharedPointer>

class AcquisitionDatabase;
class AcquisitionEvidence;
class ChainOfCustody;
class Configuration;
class Proxy;
class SessionInfo;
class Storage;
class Telemetry;
class WebUrlRequestInterceptor;

// The services one browser session shares: its inputs, the acquisition
// database, the chain of custody and the evidence recorder. Built once, by the
// controller, before anything that uses them.
class SessionServices
{
public:
    // Opens the acquisition database; throws std::runtime_error when it cannot
    // be opened. A review records no chain of custody and sends no telemetry.
    // proxiedRoute: whether the acquisition's route leaves through the proxy.
    SessionServices(QSharedPointer<SessionInfo> session, QSharedPointer<Storage> storage,
                    QSharedPointer<Configuration> configuration, Telemetry *telemetry,
                    Proxy *proxy, WebUrlRequestInterceptor *interceptor, const DnsMode &dnsMode,
                    bool proxiedRoute);
    ~SessionServices();

    const QSharedPointer<SessionInfo> &session() const;
    const QSharedPointer<Storage> &storage() const;
    const QSharedPointer<Configuration> &configuration() const;
    const QSharedPointer<AcquisitionDatabase> &database() const;
    // Null in a review.
    const QSharedPointer<ChainOfCustody> &chainOfCustody() const;
    // Null until the acquisition adopts its recorder, and in a review.
    const QSharedPointer<AcquisitionEvidence> &acquisitionEvidence() const;
    void adoptAcquisitionEvidence(AcquisitionEvidence *recorder);
    // Null in a review.
    Telemetry *telemetry() const;
    Proxy *proxy() const;
    WebUrlRequestInterceptor *interceptor() const;
    const DnsMode &dnsMode() const;

private:
    static QSharedPointer<AcquisitionDatabase> openDatabase(const Storage &storage,
                                                            const SessionInfo &session);

    QSharedPointer<SessionInfo> m_session;
    QSharedPointer<Storage> m_storage;
    QSharedPointer<Configuration> m_configuration;
    QSharedPointer<AcquisitionDatabase> m_database;
    QSharedPointer<ChainOfCustody> m_chainOfCustody;
    QSharedPointer<AcquisitionEvidence> m_acquisitionEvidence;
    Telemetry *m_telemetry = nullptr;
    Proxy *m_proxy = nullptr;
    WebUrlRequestInterceptor *m_interceptor = nullptr;
    DnsMode m_dnsMode;
};
