#pragma once

#include "opensslcertificates.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TlsCertificateTimelineRecorder;

// What the live certificate panel is shown beside in tests: the real certificate recorder
// (2000 rows, as the browser makes it) fed with observations of chains that openssl made,
// leaf, intermediate and root as the engine gives the chain it verified, with the facts the
// engine bridge does not give stated unavailable, as the controller records them.
class TlsPanelHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *recorder READ recorder CONSTANT)

public:
    TlsPanelHost();
    ~TlsPanelHost() override;

    // Makes the chains and the recorder; false when openssl failed.
    bool start();
    QObject *recorder() const;
    // Where the recorder writes its artifact.
    QString artifactPath() const;
    // Ends recording and seals the artifact; true when the recorder reported no error.
    bool finalize();

    // A load of the url in the profile whose server presented the chain ("alpha", "alphaNew"
    // for a.localhost, "sub" for sub.a.localhost, "beta" for b.localhost).
    Q_INVOKABLE bool observe(const QString &profileId, const QString &url,
                             const QString &chainName, bool certificateError = false);
    // Many loads of one url, without yielding to the event loop in between.
    Q_INVOKABLE void observeMany(int count, const QString &profileId, const QString &url,
                                 const QString &chainName);
    // What "openssl x509 -noout <options>" prints of the chain's certificate ("leaf",
    // "intermediate" or "root"), after its "=".
    Q_INVOKABLE QString x509(const QString &chainName, const QString &certificate,
                             const QStringList &options);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OpenSslCertificates> m_openssl;
    QHash<QString, OpenSslCertificates::Chain> m_chains;
    std::unique_ptr<TlsCertificateTimelineRecorder> m_recorder;
};
