#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

// A private key and a self-signed certificate for 127.0.0.1, localhost and
// *.localhost, made at run time with OpenSSL so that no key sits in the tree.
// It can be made before the application object, e.g. to pass its key digest
// to a browser engine's start-up switches.
class SelfSignedCertificate
{
public:
    // A fresh P-256 key and certificate, valid from an hour ago for 30 days;
    // null when OpenSSL fails.
    static SelfSignedCertificate create();

    bool isNull() const;
    QSslCertificate certificate() const;
    QSslKey privateKey() const;

    QByteArray toPem() const;
    QByteArray toDer() const;
    // SHA-256 of the DER certificate (its fingerprint).
    QByteArray sha256() const;
    // SHA-256 of the DER SubjectPublicKeyInfo, the form a browser pins a key in
    // (base64 of it for the engine's --ignore-certificate-errors-spki-list).
    QByteArray publicKeySha256() const;

private:
    QSslCertificate m_certificate;
    QSslKey m_privateKey;
    QByteArray m_publicKeyDer;
};
