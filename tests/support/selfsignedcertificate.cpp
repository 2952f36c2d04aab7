/*
 * Makes a fresh P-256 key and a certificate for localhost signed with that same key, then hands
 * both over as Qt types. OpenSSL builds and signs; the results cross to Qt as PEM text, and the
 * public key is kept as DER for its digest. create() is the one place where work can fail, and it
 * reports failure through a null certificate, so isNull() should be checked before the other
 * accessors are used.
 */
#include "selfsignedcertificate.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// The start lies an hour back, so a peer whose clock runs slightly behind still accepts the
// certificate.
constexpr long ValidBeforeSeconds = 3600;
// 30 days, or 2,592,000 seconds, counted from the moment of creation.
constexpr long ValidForSeconds = 30L * 24 * 3600;

using PrivateKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

QByteArray bioBytes(BIO *bio)
{
    // OpenSSL points data into the BIO's own buffer; the QByteArray copies it, so the result
    // outlives the BIO.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

bool addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Subject and issuer are the same certificate because it signs itself. The "hash" key
    // identifier finds the public key through this context.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy (-1 appends it), so the extension is freed here whether or not it
    // was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool describe(X509 *certificate, EVP_PKEY *key)
{
    // Serial numbers are positive: 63 random bits.
    const auto serial = qint64(QRandomGenerator::system()->generate64() >> 1);
    X509_NAME *name = X509_get_subject_name(certificate);
    const auto text = [](const char *value) {
        return reinterpret_cast<const unsigned char *>(value);
    };
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require. The order of
    // the chain matters: the public key is set before its identifier is computed, the name is
    // complete before it is copied as issuer, and signing comes last because the signature covers
    // everything before it.
    return X509_set_version(certificate, 2) == 1
           && ASN1_INTEGER_set_int64(X509_get_serialNumber(certificate), serial) == 1
           && X509_gmtime_adj(X509_getm_notBefore(certificate), -ValidBeforeSeconds)
           && X509_gmtime_adj(X509_getm_notAfter(certificate), ValidForSeconds)
           && X509_set_pubkey(certificate, key) == 1
           && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("Local test server"), -1,
                                         -1, 0) == 1
           && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text("localhost"), -1, -1, 0)
                  == 1
           && X509_set_issuer_name(certificate, name) == 1
           && addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE")
           && addExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign")
           && addExtension(certificate, NID_ext_key_usage, "serverAuth")
           && addExtension(certificate, NID_subject_key_identifier, "hash")
           && addExtension(certificate, NID_subject_alt_name,
                           "IP:127.0.0.1,DNS:localhost,DNS:*.localhost")
           && X509_sign(certificate, key, EVP_sha256()) > 0;
}

QByteArray certificatePem(X509 *certificate)
{
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    // An empty result makes the Qt certificate parsed from it null, which is how the failure
    // reaches isNull().
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1)
        return {};
    return bioBytes(bio.get());
}

QByteArray privateKeyPem(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio
        || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return bioBytes(bio.get());
}

QByteArray publicKeyDer(EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer itself, so it must be released
    // with OPENSSL_free once copied. An error gives a negative size.
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return bytes;
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::create()
{
    SelfSignedCertificate made;
    PrivateKey key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Certificate certificate(X509_new(), &X509_free);
    // describe() runs only when both objects exist; otherwise the still null result is returned.
    if (!key || !certificate || !describe(certificate.get(), key.get()))
        return made;
    made.m_certificate = QSslCertificate(certificatePem(certificate.get()), QSsl::Pem);
    made.m_privateKey = QSslKey(privateKeyPem(key.get()), QSsl::Ec, QSsl::Pem);
    made.m_publicKeyDer = publicKeyDer(key.get());
    // Clearing the certificate when either key form is missing lets isNull() answer for all three
    // parts.
    if (made.m_privateKey.isNull() || made.m_publicKeyDer.isEmpty())
        made.m_certificate = QSslCertificate();
    return made;
}

bool SelfSignedCertificate::isNull() const
{
    return m_certificate.isNull();
}

QSslCertificate SelfSignedCertificate::certificate() const
{
    return m_certificate;
}

QSslKey SelfSignedCertificate::privateKey() const
{
    return m_privateKey;
}

QByteArray SelfSignedCertificate::toPem() const
{
    return m_certificate.toPem();
}

QByteArray SelfSignedCertificate::toDer() const
{
    return m_certificate.toDer();
}

QByteArray SelfSignedCertificate::sha256() const
{
    // Covers the whole certificate in DER form and gives 32 raw bytes, not hex.
    return m_certificate.digest(QCryptographicHash::Sha256);
}

QByteArray SelfSignedCertificate::publicKeySha256() const
{
    // Hashes the public key structure (SubjectPublicKeyInfo) alone, so it differs from sha256().
    // Without a key it still returns 32 bytes, the digest of empty input, so its length does not
    // reveal a failed create().
    return QCryptographicHash::hash(m_publicKeyDer, QCryptographicHash::Sha256);
}
