/*
 * Runs the openssl command line to make keys and certificates as files in one folder, and reads
 * them back as Qt certificates or as openssl's own output. The files are the state that the calls
 * share: a certificate's name is the stem of its .key, .csr, .ext and .pem, so an issuer has to be
 * made before what it signs, and the readers work on names already issued. Each command goes
 * through run(), which records the error text of a failure.
 */
#include "opensslcertificates.h"

#include "testfiles.h"

#include <QDir>
#include <QProcess>

OpenSslCertificates::OpenSslCertificates(const QString &folder)
    : m_folder(folder)
{
}

QSslCertificate OpenSslCertificates::issue(const Request &request)
{
    const QString key = path(request.name, QStringLiteral(".key"));
    const QString csr = path(request.name, QStringLiteral(".csr"));
    const QString extensions = path(request.name, QStringLiteral(".ext"));
    const QString pem = path(request.name, QStringLiteral(".pem"));
    // The extensions go through a file because "x509 -req" takes them from -extfile and does not
    // copy them from the request by default.
    if (!writeFile(extensions, request.extensions.join(QLatin1Char('\n')).toUtf8() + '\n')) {
        m_error = QStringLiteral("cannot write %1").arg(extensions);
        return QSslCertificate();
    }
    QStringList sign = {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        csr, QStringLiteral("-set_serial"), QStringLiteral("0x") + request.serialHex,
                        QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
                        extensions, QStringLiteral("-out"), pem};
    // Without an issuer the certificate is signed with its own key. Otherwise the issuer's .pem
    // and .key must already be in the folder, or the signing command fails.
    if (request.issuer.isEmpty()) {
        sign << QStringLiteral("-signkey") << key;
    } else {
        sign << QStringLiteral("-CA") << path(request.issuer, QStringLiteral(".pem"))
             << QStringLiteral("-CAkey") << path(request.issuer, QStringLiteral(".key"));
    }
    // Each command reads what the one before wrote: the key, the request signed with it, then the
    // certificate. The && stops at the first failure, so the error kept is that of the command
    // which failed.
    const bool made =
        run({QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
             QStringLiteral("-genkey"), QStringLiteral("-noout"), QStringLiteral("-out"), key})
        && run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"), key,
                QStringLiteral("-subj"), request.subject, QStringLiteral("-out"), csr})
        && run(sign);
    if (!made)
        return QSslCertificate();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pem);
    // An unparsable file gives an empty list, and value(0) then yields a null certificate where
    // at(0) would assert.
    return certificates.value(0);
}

// The order matters, as each certificate is signed by the one above it. With the stem "a" the
// files are a-root, a-intermediate and a-leaf, the names to pass to x509Field() or der(). A failed
// step leaves a null member, and the steps below it still run.
OpenSslCertificates::Chain OpenSslCertificates::chain(const QString &stem, const QString &host)
{
    const QString ca = QStringLiteral("basicConstraints=critical,CA:TRUE");
    Chain chain;
    chain.root = issue({stem + QStringLiteral("-root"),
                        QStringLiteral("/O=Test Roots/CN=%1 Root CA").arg(stem), QString(),
                        QStringLiteral("01"), {ca}});
    chain.intermediate = issue({stem + QStringLiteral("-intermediate"),
                                QStringLiteral("/O=Test Roots/CN=%1 Intermediate CA").arg(stem),
                                stem + QStringLiteral("-root"), QStringLiteral("02"), {ca}});
    chain.leaf = issue({stem + QStringLiteral("-leaf"), QStringLiteral("/CN=%1").arg(host),
                        stem + QStringLiteral("-intermediate"), QStringLiteral("03"),
                        {QStringLiteral("subjectAltName=DNS:%1").arg(host)}});
    return chain;
}

QString OpenSslCertificates::x509Field(const QString &name, const QStringList &options)
{
    QByteArray output;
    if (!run(QStringList{QStringLiteral("x509"), QStringLiteral("-in"),
                         path(name, QStringLiteral(".pem")), QStringLiteral("-noout"),
                         QStringLiteral("-dateopt"), QStringLiteral("iso_8601")}
                 + options,
             &output)) {
        return {};
    }
    const QString line = QString::fromUtf8(output).trimmed();
    // Cuts at the first "=" only, so "subject=CN = a" gives "CN = a". Without any "=" indexOf() is
    // -1 and the whole line is returned.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Derives the public half from the .key file, not from the certificate, as a DER
// SubjectPublicKeyInfo structure.
QByteArray OpenSslCertificates::publicKeyDer(const QString &name)
{
    QByteArray output;
    run({QStringLiteral("pkey"), QStringLiteral("-in"), path(name, QStringLiteral(".key")),
         QStringLiteral("-pubout"), QStringLiteral("-outform"), QStringLiteral("DER")},
        &output);
    return output;
}

QByteArray OpenSslCertificates::der(const QString &name)
{
    QByteArray output;
    if (!run({QStringLiteral("x509"), QStringLiteral("-in"), path(name, QStringLiteral(".pem")),
              QStringLiteral("-outform"), QStringLiteral("DER")},
             &output))
        return {};
    return output;
}

bool OpenSslCertificates::run(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    // The wait is also false when openssl cannot be started or takes over 30 seconds. A crash is
    // ruled out before the exit code is looked at, since the code means nothing then.
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    // Output is handed over after a failure too; der() and x509Field() drop it by checking the
    // result. Error text stays on its own channel, so it cannot mix into DER bytes.
    if (output)
        *output = process.readAllStandardOutput();
    if (!ok) {
        m_error = QStringLiteral("openssl %1: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromUtf8(process.readAllStandardError()));
    }
    return ok;
}

QString OpenSslCertificates::path(const QString &name, const QString &suffix) const
{
    return QDir(m_folder).filePath(name + suffix);
}
