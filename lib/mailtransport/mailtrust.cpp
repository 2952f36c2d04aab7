#include "mailtrust.h"

#include <vmime/security/cert/X509Certificate.hpp>

#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

using X509List = std::vector<std::shared_ptr<vmime::security::cert::X509Certificate>>;

void appendConverted(const QList<QSslCertificate> &certificates, X509List *roots)
{
    for (const QSslCertificate &certificate : certificates) {
        const QByteArray der = certificate.toDer();
        auto converted = vmime::security::cert::X509Certificate::import(
            reinterpret_cast<const vmime::byte_t *>(der.constData()),
            static_cast<size_t>(der.size()));
        if (converted)
            roots->push_back(converted);
    }
}

} // namespace

std::shared_ptr<vmime::security::cert::defaultCertificateVerifier> MailTrust::verifier(
    const QString &caFile, QString *error)
{
    X509List roots;
    appendConverted(QSslConfiguration::systemCaCertificates(), &roots);
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile);
        if (extra.isEmpty()) {
            *error =
                QStringLiteral("No certificate could be read from the CA file %1").arg(caFile);
            return nullptr;
        }
        appendConverted(extra, &roots);
    }
    auto verifier = std::make_shared<vmime::security::cert::defaultCertificateVerifier>();
    verifier->setX509RootCAs(roots);
    return verifier;
}
