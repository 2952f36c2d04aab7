#pragma once

#include <QProcess>
#include <QString>

// Another local process holding a TCP connection to a loopback port, as a foreign
// client of the DevTools endpoint would: python3 with the marker on its command line.
// Killed when destroyed.
class ForeignPortClient
{
public:
    ForeignPortClient() = default;
    ~ForeignPortClient();
    ForeignPortClient(const ForeignPortClient &) = delete;
    ForeignPortClient &operator=(const ForeignPortClient &) = delete;

    // Starts the process and waits until it is connected; false when it did not connect.
    bool connectTo(quint16 port, const QString &marker, int timeoutMs = 10000);
    qint64 processId() const;

private:
    QProcess m_process;
};
