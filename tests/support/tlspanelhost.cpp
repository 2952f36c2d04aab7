/*
 * Builds certificate chains with openssl in a temporary folder and feeds them, as finished page
 * loads, to a real timeline recorder. start() has to succeed first, because it creates the folder,
 * the certificate maker and the recorder that the other methods dereference; before it, recorder()
 * is null. observe() takes its chain from the ones start() stored by name.
 */
#include "tlspanelhost.h"

#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include <QUrl>

namespace {

// The engine bridge gives neither the status bits nor the chain as received.
const QStringList EngineUnavailable{QStringLiteral("receivedChain"),
                                    QStringLiteral("certificateStatus"),
                                    QStringLiteral("certificateHasError")};

// alpha and alphaNew are made for one host, so observing one after the other looks like a changed
// certificate on a.localhost.
const QHash<QString, QString> ChainHosts{{QStringLiteral("alpha"), QStringLiteral("a.localhost")},
                                         {QStringLiteral("alphaNew"), QStringLiteral("a.localhost")},
                                         {QStringLiteral("sub"), QStringLiteral("sub.a.localhost")},
                                         {QStringLiteral("beta"), QStringLiteral("b.localhost")}};

} // namespace

TlsPanelHost::TlsPanelHost() = default;

// Defaulted here, where the recorder's type is complete: the header only declares it, and
// unique_ptr cannot delete an incomplete type.
TlsPanelHost::~TlsPanelHost() = default;

bool TlsPanelHost::start()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return false;
    m_openssl = std::make_unique<OpenSslCertificates>(m_dir->path());
    for (auto host = ChainHosts.cbegin(); host != ChainHosts.cend(); ++host) {
        const OpenSslCertificates::Chain chain = m_openssl->chain(host.key(), host.value());
        if (chain.leaf.isNull()) {
            qWarning("openssl: %s", qPrintable(m_openssl->lastError()));
            return false;
        }
        m_chains.insert(host.key(), chain);
    }
    // The recorder is the last member, so it is destroyed before the folder that holds its
    // artifact.
    m_recorder = std::make_unique<TlsCertificateTimelineRecorder>(
        artifactPath(), nullptr, 2000);
    return true;
}

QObject *TlsPanelHost::recorder() const
{
    return m_recorder.get();
}

QString TlsPanelHost::artifactPath() const
{
    return m_dir->filePath(QStringLiteral("acquisition/Certificates.sqlite"));
}

bool TlsPanelHost::finalize()
{
    return m_recorder->finalize();
}

bool TlsPanelHost::observe(const QString &profileId, const QString &url,
                           const QString &chainName, bool certificateError)
{
    TlsCertificateObservation observation;
    observation.profileId = profileId;
    observation.url = QUrl(url);
    observation.terminalStatus = QStringLiteral("SUCCEEDED");
    // A name that start() did not store gives a default-constructed Chain here, not an error.
    observation.verifiedChain = m_chains.value(chainName).leafFirst();
    observation.tlsProtocol = QStringLiteral("TLS 1.3");
    observation.committed = true;
    observation.unavailableMembers = EngineUnavailable;
    // The two members filled in below must leave the unavailable list, or the observation would
    // contradict itself. The load still counts as succeeded and committed.
    if (certificateError) {
        // A bridge that reported an error: its flag and a status of "authority invalid".
        observation.unavailableMembers = QStringList{QStringLiteral("receivedChain")};
        observation.certificateHasError = true;
        observation.certificateStatus = 4u;
    }
    return m_recorder->recordObservation(observation);
}

void TlsPanelHost::observeMany(int count, const QString &profileId, const QString &url,
                               const QString &chainName)
{
    for (int i = 0; i < count; ++i)
        observe(profileId, url, chainName);
}

QString TlsPanelHost::x509(const QString &chainName, const QString &certificate,
                           const QStringList &options)
{
    // Certificates are named by chain and role, so "alpha" and "leaf" ask for "alpha-leaf".
    return m_openssl->x509Field(chainName + QLatin1Char('-') + certificate, options);
}
