#include "testcertificateauthority.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

constexpr int ProgramTimeoutMs = 30000;

// The extensions of each kind of certificate, for "openssl x509 -req".
constexpr char Extensions[] = R"([root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[leaf]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
)";

} // namespace

TestCertificateAuthority::TestCertificateAuthority(const QString &folder)
    : m_folder(folder)
{
}

bool TestCertificateAuthority::createRoot(const QString &commonName)
{
    return writeExtensions()
           && issue(QString::fromLatin1(RootName), QStringLiteral("/O=Test/CN=") + commonName,
                    QString(), QStringLiteral("root"));
}

bool TestCertificateAuthority::createIntermediate(const QString &name, const QString &commonName)
{
    return issue(name, QStringLiteral("/O=Test/CN=") + commonName, QString::fromLatin1(RootName),
                 QStringLiteral("intermediate"));
}

bool TestCertificateAuthority::createLeaf(const QString &name, const QString &issuer)
{
    return issue(name, QStringLiteral("/O=Test/CN=localhost"), issuer, QStringLiteral("leaf"));
}

bool TestCertificateAuthority::trustRootIn(const QString &home)
{
    const QString database = home + QStringLiteral("/.pki/nssdb");
    if (!QDir().mkpath(database)) {
        m_lastError = QStringLiteral("cannot create ") + database;
        return false;
    }
    const QString location = QStringLiteral("sql:") + database;
    return run(QStringLiteral("certutil"),
               {"-N", "-d", location, "--empty-password"})
           && run(QStringLiteral("certutil"),
                  {"-A", "-d", location, "-n", "Test Root CA", "-t", "C,,", "-i",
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
    QByteArray output;
    if (!run(QStringLiteral("openssl"),
             {"x509", "-in", certificatePath(name), "-outform", "DER"}, &output))
        return {};
    return output;
}

QString TestCertificateAuthority::lastError() const
{
    return m_lastError;
}

// A new key and a certificate for it, signed by issuer's key (self-signed
// without issuer), with the extensions of section.
bool TestCertificateAuthority::issue(const QString &name, const QString &subject,
                                     const QString &issuer, const QString &section)
{
    const QString request = m_folder + QLatin1Char('/') + name + QStringLiteral(".csr");
    const QString serial =
        QStringLiteral("0x%1").arg(QRandomGenerator::global()->generate64() >> 1, 16, 16,
                                   QLatin1Char('0'));
    QStringList sign = {"x509", "-req", "-in", request, "-days", "30", "-sha256",
                        "-set_serial", serial, "-extfile",
                        m_folder + QStringLiteral("/extensions.cnf"), "-extensions", section,
                        "-out", certificatePath(name)};
    if (issuer.isEmpty())
        sign << "-signkey" << keyPath(name);
    else
        sign << "-CA" << certificatePath(issuer) << "-CAkey" << keyPath(issuer);
    return run(QStringLiteral("openssl"),
               {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                keyPath(name)})
           && run(QStringLiteral("openssl"),
                  {"req", "-new", "-key", keyPath(name), "-subj", subject, "-out", request})
           && run(QStringLiteral("openssl"), sign);
}

bool TestCertificateAuthority::writeExtensions()
{
    QFile file(m_folder + QStringLiteral("/extensions.cnf"));
    const QByteArray text(Extensions);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush())
        return true;
    m_lastError = QStringLiteral("cannot write ") + file.fileName();
    return false;
}

bool TestCertificateAuthority::run(const QString &program, const QStringList &arguments,
                                   QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(ProgramTimeoutMs);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        if (output)
            *output = process.readAllStandardOutput();
        return true;
    }
    if (!finished)
        process.kill();
    m_lastError = QStringLiteral("%1 %2 failed: %3")
                      .arg(program, arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(process.readAllStandardError()));
    return false;
}
