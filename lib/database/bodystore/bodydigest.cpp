/*
 * Computes a SHA-256 through one OpenSSL context and folds every failure into a single flag, so
 * that callers need only check whether the final hex text is empty.
 */
#include "bodydigest.h"

#include <openssl/evp.h>

BodyDigest::BodyDigest()
    : m_context(EVP_MD_CTX_new())
    , m_ok(m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1)
{}

BodyDigest::~BodyDigest()
{
    EVP_MD_CTX_free(m_context);
}

void BodyDigest::addData(QByteArrayView data)
{
    m_ok = m_ok && EVP_DigestUpdate(m_context, data.data(), size_t(data.size())) == 1;
}

QByteArray BodyDigest::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives no text, which never equals a stored one.
    if (!m_ok || EVP_DigestFinal_ex(m_context, digest, &length) != 1)
        return QByteArray();
    // The context is finished now, so another call gives an empty array instead of finalizing it
    // again.
    m_ok = false;
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray BodyDigest::hex(QByteArrayView data)
{
    BodyDigest digest;
    digest.addData(data);
    return digest.hexResult();
}
