#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QByteArrayView>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// Running SHA-256 over body or file bytes, through OpenSSL's accelerated digest.
class NORVALIB_EXPORT BodyDigest
{
public:
    BodyDigest();
    ~BodyDigest();
    BodyDigest(const BodyDigest &) = delete;
    BodyDigest &operator=(const BodyDigest &) = delete;

    void addData(QByteArrayView data);
    // Lower-case hex of all bytes added; empty if the digest failed.
    QByteArray hexResult();

    static QByteArray hex(QByteArrayView data);

private:
    EVP_MD_CTX *m_context;
    bool m_ok;
};
