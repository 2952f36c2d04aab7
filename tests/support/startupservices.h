#pragma once

#include "localhttpserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QString>
#include <QTemporaryDir>

// What a browser launch reaches before it creates anything: the start-up
// document of the domain "startup.example" and an IP service (servers of the
// test's own on 127.0.0.1), and the case manager's start-up server, which
// answers the readiness message. Main thread: everything answers from its
// event loop.
class StartupServices
{
public:
    StartupServices();

    bool isReady() const;
    static QByteArray documentTarget();
    QString ipServiceUrl() const;
    // The start-up document served: the IP service its only address.
    QJsonObject document() const;
    // From now on the start-up document's address answers 404.
    void withdrawDocument();
    // The start-up document's address with "%1" for the domain.
    QString documentUrlTemplate() const;
    // The start-up server's socket, for SABLONET_ACQUISITION_STARTUP_SERVER.
    QString channel() const;
    // What reached the services directly, in order.
    QList<QByteArray> targets() const;
    // The start-up server's answer to a complete line ("CONTINUE\n" by default).
    void answerWith(const QByteArray &answer);
    // The bytes the start-up server received.
    QByteArray received() const;
    // When the readiness line was complete (milliseconds since the epoch); -1
    // before.
    qint64 readyAtMs() const;

private:
    void accept();

    QTemporaryDir m_folder;
    LocalHttpServer m_services;
    QLocalServer m_manager;
    QByteArray m_answer = "CONTINUE\n";
    QByteArray m_received;
    qint64 m_readyAt = -1;
    bool m_ready = false;
};
