#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// An https server on 127.0.0.1 (the Python script beside this file): it presents
// a leaf with the intermediates of a chain file, serves each connection on a thread
// of its own and answers every GET with a small page, closing the connection.
// Restarting it on the same port with other files gives the same endpoint another
// chain. Main thread; the server ends with the object.
class ChainTlsServer
{
public:
    ChainTlsServer();
    ~ChainTlsServer();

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
