/*
 * Writes a text list of the names of the certificates in a PEM bundle, by default the system's CA
 * bundle. The bundle is read whole and parsed into owned X509 objects; each then becomes a block
 * of caption lines, and the joined text replaces the target file. Writing starts only after
 * parsing has reached the end of the bundle, so a bad block leaves the target as it was. Failures
 * are logged and returned as false.
 */
#include "evidence/hostfacts/rootcertificates.h"

#include "evidence/hostfacts/certificatenames.h"
#include "evidence/hostfacts/hostfactslog.h"

#include "foundation/checkedsavefile.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString SystemBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

QString openSslError(unsigned long code)
{
    // ERR_error_string_n cuts a longer message to the buffer and terminates it.
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// The PEM certificates in bundle order; a block that is no readable
// certificate makes the whole bundle unreadable.
bool parseBundle(const QByteArray &pem, std::vector<Certificate> *certificates, QString *error)
{
    // The BIO reads straight from pem without copying, so pem must outlive it.
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), BIO_free);
    // OpenSSL keeps errors in a queue per thread; an older one left there would be taken below for
    // a failure of this bundle.
    ERR_clear_error();
    // The AUX reader also accepts trusted-certificate blocks and keeps their alias, from which
    // certificateNames takes the friendly name.
    while (X509 *certificate = PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr))
        certificates->emplace_back(certificate, X509_free);
    // The loop ends with null both at the end and on a bad block, and only the queued error tells
    // them apart. A bundle without any PEM block counts as ended and gives an empty list.
    const unsigned long last = ERR_peek_last_error();
    ERR_clear_error();
    // Running out of blocks is how the end of the bundle shows.
    if (last == 0
        || (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE))
        return true;
    *error = openSslError(last);
    // Certificates read before the bad block stay in the vector; the caller discards them on
    // false.
    return false;
}

bool readBundle(const QString &bundlePath, std::vector<Certificate> *certificates, QString *error)
{
    QFile file(bundlePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray pem = file.readAll();
    // Checked after readAll, since a bundle cut off between two blocks by a read error would parse
    // as a complete one.
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return parseBundle(pem, certificates, error);
}

// A name with a line break must not shift the eight-line blocks.
QString oneLine(const QString &name)
{
    QString line;
    for (const QChar c : name) {
        // A line feed becomes the four characters \x0a. Other control characters such as tabs are
        // written the same way, while a backslash already in the name stays as it is.
        if (c.category() == QChar::Other_Control)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

QString certificateBlock(const CertificateNames &names)
{
    // The pairs refer to the fields of names without copying them, so the array must not outlive
    // names.
    const std::pair<const char *, const QString &> lines[] = {
        {"Issuer: ", names.issuer},
        {"Subject Name converted to string: ", names.subject},
        {"Email address (rfc822Name or Email OID): ", names.email},
        {"Specific attribute by OID (e.g., CN, O, OU): ", names.attribute},
        {"Friendly display name from common attributes (CN, OU, O, email): ", names.friendlyName},
        {"First DNS name from Subject Alternative Name extension: ", names.dnsName},
        {"URL from Subject Alternative Name extension: ", names.url},
        {"User Principal Name from Subject Alternative Name extension: ", names.userPrincipalName},
    };
    QString block;
    // An empty name still gets its caption line, which keeps every block the same length.
    for (const auto &[caption, value] : lines)
        block += QLatin1String(caption) + oneLine(value) + QLatin1Char('\n');
    return block + QLatin1Char('\n');
}

QByteArray certificateList(const std::vector<Certificate> &certificates)
{
    QString list;
    for (const Certificate &certificate : certificates)
        list += certificateBlock(certificateNames(certificate.get()));
    return list.toUtf8();
}

} // namespace

bool dumpRootCertificates(const QString &path)
{
    return dumpRootCertificates(path, SystemBundle);
}

bool dumpRootCertificates(const QString &path, const QString &bundlePath)
{
    std::vector<Certificate> certificates;
    QString error;
    if (!readBundle(bundlePath, &certificates, &error)) {
        qCCritical(lcHostFacts).noquote()
            << "Failed to open certificate store" << bundlePath + ":" << error;
        return false;
    }
    // The list is built in full before replace is called, so no certificate is still being
    // examined while the target is written.
    if (!CheckedSaveFile::replace(path, certificateList(certificates), &error)) {
        qCCritical(lcHostFacts).noquote()
            << "Cannot write the root certificate list" << path + ":" << error;
        return false;
    }
    return true;
}
