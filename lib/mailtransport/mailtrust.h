#pragma once

#include <vmime/security/cert/defaultCertificateVerifier.hpp>

#include <QString>

#include <memory>

// The certificate check of the mail connections: the server's chain must lead
// to one of the system's root certificates (as Qt reads them) or of the CA file,
// and its leaf must name the host. Any thread.
class MailTrust
{
public:
    // Null with *error set when the CA file cannot be read or holds no certificate.
    static std::shared_ptr<vmime::security::cert::defaultCertificateVerifier> verifier(
        const QString &caFile, QString *error);
};
