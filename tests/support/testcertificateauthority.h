#pragma once

#include "opensslcertificates.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A certificate authority of a test's own, made with the openssl program in a
// folder the test owns: a root, intermediates it signs and leaves an
// intermediate signs (P-256 keys, valid from now for 30 days; leaves name
// DNS:localhost and IP:127.0.0.1). trustRootIn makes the NSS database of a home
// folder ($HOME/.pki/nssdb, with certutil) trust the root, so that the web
// engine of a process with that HOME accepts the leaves without any switch.
// Each certificate is "<name>.pem" with its key "<name>.key" in the folder.
// Any thread; the calls block on the programs.
class TestCertificateAuthority
{
public:
    static constexpr char RootName[] = "root";

    explicit TestCertificateAuthority(const QString &folder);

    // Each returns false and sets lastError when a program fails.
    bool createRoot(const QString &commonName = QStringLiteral("Test Root CA"));
    bool createIntermediate(const QString &name, const QString &commonName);
    bool createLeaf(const QString &name, const QString &issuer);
    bool trustRootIn(const QString &home);

    QString certificatePath(const QString &name) const;
    QString keyPath(const QString &name) const;
    // The certificate's DER as "openssl x509 -outform DER" writes it; empty on failure.
    QByteArray der(const QString &name);

    QString lastError() const;

private:
    bool issue(const QString &name, const QString &subject, const QString &issuer,
               const QStringList &extensions);
    bool certutil(const QStringList &arguments);

    QString m_folder;
    OpenSslCertificates m_openssl;
    QString m_lastError;
};
