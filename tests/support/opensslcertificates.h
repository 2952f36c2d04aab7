#pragma once

#include <QSslCertificate>
#include <QString>
#include <QStringList>

// Certificates made by the openssl program in a test's folder, so that what a test
// expects of a certificate comes from a tool other than Qt's certificate code. EC P-256
// keys: fast enough to make a chain per test program.
class OpenSslCertificates
{
public:
    struct Request
    {
        QString name;       // file stem in the folder, e.g. "leaf"
        QString subject;    // openssl form, e.g. "/O=Example/CN=leaf.test"
        QString issuer;     // name of a certificate made before; "" for self-signed
        QString serialHex;  // without "0x"
        QStringList extensions; // extension lines, e.g. "basicConstraints=critical,CA:TRUE"
    };

    // A chain of three: "root" (self-signed CA), "intermediate" (CA) and "leaf".
    struct Chain
    {
        QSslCertificate root;
        QSslCertificate intermediate;
        QSslCertificate leaf;
        QList<QSslCertificate> leafFirst() const { return {leaf, intermediate, root}; }
    };

    explicit OpenSslCertificates(const QString &folder);

    // Null when openssl failed (see lastError).
    QSslCertificate issue(const Request &request);
    // A chain whose leaf names the host in its common name and as its one DNS entry.
    Chain chain(const QString &stem, const QString &host);
    // What "openssl x509 -noout <options>" prints for a certificate made before, after "=".
    QString x509Field(const QString &name, const QStringList &options);
    // The DER of a made certificate's public key as openssl writes it.
    QByteArray publicKeyDer(const QString &name);
    // The made certificate's DER as "openssl x509 -outform DER" writes it; empty on failure.
    QByteArray der(const QString &name);
    QString lastError() const { return m_error; }

private:
    bool run(const QStringList &arguments, QByteArray *output = nullptr);
    QString path(const QString &name, const QString &suffix) const;

    QString m_folder;
    QString m_error;
};
