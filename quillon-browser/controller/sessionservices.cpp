/*
 * Builds and holds what one session shares. The constructor takes the shared inputs, opens the
 * database from them and, for an acquisition, puts the chain of custody on top; the evidence
 * recorder is adopted later. Proxy, interceptor and telemetry are plain pointers that are not
 * deleted here, so they must outlive their use through this object.
 */
#include "controller/sessionservices.h"

#include "custody/chain/chainofcustody.h"
#include "database/acquisitiondatabase.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>

#include <stdexcept>

// Members are initialised in the order the class declares them. openDatabase() reads m_storage and
// m_session, as the parameters have been moved from by then, so both must stay declared before
// m_database.
SessionServices::SessionServices(QSharedPointer<SessionInfo> session,
                                 QSharedPointer<Storage> storage,
                                 QSharedPointer<Configuration> configuration, Telemetry *telemetry,
                                 Proxy *proxy, WebUrlRequestInterceptor *interceptor,
                                 const DnsMode &dnsMode, bool proxiedRoute)
    : m_session(std::move(session))
    , m_storage(std::move(storage))
    , m_configuration(std::move(configuration))
    , m_database(openDatabase(*m_storage, *m_session))
    , m_proxy(proxy)
    , m_interceptor(interceptor)
    , m_dnsMode(dnsMode)
{
    if (m_session->isAcquisitionReview())
        return;
    m_chainOfCustody.reset(new ChainOfCustody(m_proxy, proxiedRoute, m_storage, m_database,
                                              m_session));
    m_telemetry = telemetry;
}

// Drops the references in reverse order of declaration: evidence recorder, chain of custody, then
// the database they follow.
SessionServices::~SessionServices() = default;

QSharedPointer<AcquisitionDatabase> SessionServices::openDatabase(const Storage &storage,
                                                                  const SessionInfo &session)
{
    const bool review = session.isAcquisitionReview();
    qDebug() << "isAcquisitionReview " << review;
    qDebug() << "AcquisitionDbFile " << storage.AcquisitionDbFile();
    QSharedPointer<AcquisitionDatabase> database = AcquisitionDatabase::create(
        storage.AcquisitionDbFile(), session.acquisitionId(), review ? 1 : 2, review);
    // A null result and a database that is not ready are both failures; the first leaves the
    // message without a reason.
    if (database && database->isReady())
        return database;
    const QString message = QStringLiteral("Unable to initialize acquisition database: %1")
                                .arg(database ? database->lastError() : QString());
    qCritical().noquote() << message;
    // Thrown while the members are being initialised, so no SessionServices object comes into
    // being and its destructor does not run.
    throw std::runtime_error(message.toStdString());
}

const QSharedPointer<SessionInfo> &SessionServices::session() const
{
    return m_session;
}

const QSharedPointer<Storage> &SessionServices::storage() const
{
    return m_storage;
}

const QSharedPointer<Configuration> &SessionServices::configuration() const
{
    return m_configuration;
}

const QSharedPointer<AcquisitionDatabase> &SessionServices::database() const
{
    return m_database;
}

const QSharedPointer<ChainOfCustody> &SessionServices::chainOfCustody() const
{
    return m_chainOfCustody;
}

const QSharedPointer<AcquisitionEvidence> &SessionServices::acquisitionEvidence() const
{
    return m_acquisitionEvidence;
}

// Takes ownership. Passing a pointer that is already owned would give it a second reference count
// and delete it twice.
void SessionServices::adoptAcquisitionEvidence(AcquisitionEvidence *recorder)
{
    m_acquisitionEvidence.reset(recorder);
}

Telemetry *SessionServices::telemetry() const
{
    return m_telemetry;
}

Proxy *SessionServices::proxy() const
{
    return m_proxy;
}

WebUrlRequestInterceptor *SessionServices::interceptor() const
{
    return m_interceptor;
}

const DnsMode &SessionServices::dnsMode() const
{
    return m_dnsMode;
}
