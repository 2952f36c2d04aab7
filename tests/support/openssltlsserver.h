#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// An https server on 127.0.0.1 run by "openssl s_server -www": it presents a
// leaf with the intermediates of a chain file and answers every GET with its
// own status page. Restarting it on the same port with other files gives the
// same endpoint another chain. Main thread; the server ends with the object.
class OpensslTlsServer
{
public:
    OpensslTlsServer();
    ~OpensslTlsServer();

    // Starts it on port (0: a free one) and waits until it accepts; false with
    // lastError when it does not.
    bool start(const QString &certificate, const QString &key, const QString &chain,
               quint16 port = 0);
    void stop();

    quint16 port() const;
    QString url(const QString &pathAndQuery) const;
    QString lastError() const;

private:
    bool waitUntilAccepting();

    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_lastError;
};
