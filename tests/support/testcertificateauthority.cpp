#include "testcertificateauthority.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

namespace {

constexpr int ProgramTimeoutMs = 30000;

// The extensions of each kind of certificate.
const QStringList RootExtensions = {
    QStringLiteral("basicConstraints = critical, CA:TRUE"),
    QStringLiteral("keyUsage = critical, keyCertSign, cRLSign"),
    QStringLiteral("subjectKeyIdentifier = hash"),
};
const QStringList IntermediateExtensions = {
    QStringLiteral("basicConstraints = critical, CA:TRUE, pathlen:0"),
    QStringLiteral("keyUsage = critical, keyCertSign, cRLSign"),
    QStringLiteral("subjectKeyIdentifier = hash"),
    QStringLiteral("authorityKeyIdentifier = keyid:always"),
};
const QStringList LeafExtensions = {
    QStringLiteral("basicConstraints = critical, CA:FALSE"),
    QStringLiteral("keyUsage = critical, digitalSignature"),
    QStringLiteral("extendedKeyUsage = serverAuth"),
    QStringLiteral("subjectAltName = DNS:localhost, IP:127.0.0.1"),
    QStringLiteral("subjectKeyIdentifier = hash"),
    QStringLiteral("authorityKeyIdentifier = keyid:always"),
};

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const QString &folder)
    : m_folder(folder)
    , m_openssl(folder)
{
}

bool TestCertificateAuthority::createRoot(const QString &commonName)
{
    return issue(QString::fromLatin1(RootName), QStringLiteral("/O=Test/CN=") + commonName,
                 QString(), RootExtensions);
}

bool TestCertificateAuthority::createIntermediate(const QString &name, const QString &commonName)
{
    return issue(name, QStringLiteral("/O=Test/CN=") + commonName, QString::fromLatin1(RootName),
                 IntermediateExtensions);
}

bool TestCertificateAuthority::createLeaf(const QString &name, const QString &issuer)
{
    return issue(name, QStringLiteral("/O=Test/CN=localhost"), issuer, LeafExtensions);
}

bool TestCertificateAuthority::trustRootIn(const QString &home)
{
    const QString database = home + QStringLiteral("/.pki/nssdb");
    if (!QDir().mkpath(database)) {
        m_lastError = QStringLiteral("cannot create ") + database;
        return false;
    }
    const QString location = QStringLiteral("sql:") + database;
    return certutil({"-N", "-d", location, "--empty-password"})
           && certutil({"-A", "-d", location, "-n", "Test Root CA", "-t", "C,,", "-i",
                        certificatePath(QString::fromLatin1(RootName))});
}

QString TestCertificateAuthority::certificatePath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".pem");
}

QString TestCertificateAuthority::keyPath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".key");
}

QByteArray TestCertificateAuthority::der(const QString &name)
{
    const QByteArray der = m_openssl.der(name);
    if (der.isEmpty())
        m_lastError = m_openssl.lastError();
    return der;
}

QString TestCertificateAuthority::lastError() const
{
    return m_lastError;
}

// A new key and a certificate for it with a random serial, signed by issuer's key
// (self-signed without issuer).
bool TestCertificateAuthority::issue(const QString &name, const QString &subject,
                                     const QString &issuer, const QStringList &extensions)
{
    const QString serial = QStringLiteral("%1").arg(
        QRandomGenerator::global()->generate64() >> 1, 16, 16, QLatin1Char('0'));
    if (!m_openssl.issue({name, subject, issuer, serial, extensions}).isNull())
        return true;
    m_lastError = m_openssl.lastError();
    return false;
}

bool TestCertificateAuthority::certutil(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("certutil"), arguments);
    const bool finished = process.waitForFinished(ProgramTimeoutMs);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (!finished)
        process.kill();
    m_lastError = QStringLiteral("certutil %1 failed: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(process.readAllStandardError()));
    return false;
}
