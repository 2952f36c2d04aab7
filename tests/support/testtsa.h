#pragma once

#include "localhttpserver.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A time-stamp authority of the tests' own on 127.0.0.1. Its self-signed
// signing certificate is made with openssl, and every query it receives is
// answered by "openssl ts -reply", unless a failure mode is chosen.
class TestTsa : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Sign, ServerError, EmptyBody, Redirect, NeverAnswer, Hangup };

    TestTsa();

    // Makes the key, the certificate, the configuration and a tool folder
    // (openssl.cfg, cacert.pem, tsa.crt) and starts listening.
    bool setUp();
    void setMode(Mode mode);

    QString url() const;
    QString toolDirectory() const;
    QString folder() const;
    QList<LocalHttpServer::Request> requests() const;

    // Runs openssl with the arguments in the folder; false unless it exits 0.
    static bool openssl(const QStringList &arguments, const QString &folder,
                        QByteArray *output = nullptr);
    // openssl's own verdict on the reply about the data, with this
    // authority's CA.
    bool verifiedByOpenssl(const QString &data, const QString &reply) const;
    // A self-signed certificate of an authority this TSA does not belong to.
    bool writeForeignCertificate(const QString &path) const;

private:
    void answer();
    bool makeCertificate(const QString &key, const QString &certificate) const;

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    Mode m_mode = Mode::Sign;
};
