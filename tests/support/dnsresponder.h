#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>

// Before any thread of the process exists: a network of the process's own in
// which only loopback is up, and, in a mount namespace of its own, an
// /etc/resolv.conf that names 127.0.0.1 alone (one try of timeoutSeconds), so that
// every name this process or a program it starts looks up through DNS asks a
// DnsResponder. As root directly, otherwise in a user namespace of its own
// that maps the user to root; false with the reason in error where neither is
// permitted.
bool enterNetworkWithOwnResolver(QString *error, int timeoutSeconds = 1);

// The resolver on 127.0.0.1:53 of enterNetworkWithOwnResolver, scripted per
// name (case-insensitive) and record type. It records every question (over
// UDP) and every TCP connection. Main thread: it answers from the event loop.
class DnsResponder : public QObject
{
public:
    // What a question gets whose name nothing was scripted for.
    enum class Unscripted {
        Refuse, // REFUSED at once: the asker stops
        Ignore, // no answer: the asker waits for its time-out
    };
    // What a question of one name and type gets instead of its records.
    enum class Failure {
        NameError,     // NXDOMAIN
        NoRecords,     // NOERROR with an empty answer
        ServerFailure, // SERVFAIL
        Dropped,       // no answer at all
        Held,          // answered as scripted on releaseHeld()
    };
    // DNS type numbers.
    enum Type { A = 1, NS = 2, PTR = 12, MX = 15, AAAA = 28 };

    explicit DnsResponder(Unscripted unscripted = Unscripted::Refuse);

    // Binds 127.0.0.1:53 over UDP and TCP; false with errorString() otherwise.
    bool listen();
    QString errorString() const { return m_error; }

    // A record for an IPv4 address, AAAA for an IPv6 one.
    void addAddress(const QString &name, const QHostAddress &address);
    void addMailExchange(const QString &name, quint16 preference, const QString &exchange);
    void addNameServer(const QString &name, const QString &host);
    // PTR of the address's reverse name (in-addr.arpa or ip6.arpa).
    void addPointer(const QHostAddress &address, const QString &host);
    // A name scripted without records answers NOERROR with an empty answer
    // for every type, unless a failure is set for the type.
    void setFailure(const QString &name, int type, Failure failure);
    // Answers the questions held so far, as scripted apart from the hold.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

    // The names asked, in order, as asked; a TCP connection is "<tcp>".
    QStringList names() const { return m_names; }
    // The questions asked, in order: name and type.
    QList<QPair<QString, int>> questions() const { return m_questions; }
    // Forgets the questions asked; the script and held questions stay.
    void clear();
    // Whether a program this process starts asks this responder: getent looks
    // a name up, which is then forgotten with the rest.
    bool hearsStartedPrograms();

    // The name whose PTR record tells the address's host.
    static QString reverseName(const QHostAddress &address);

private:
    struct Record
    {
        int type = 0;
        QByteArray data;
    };
    struct Script
    {
        QList<Record> records;
        QHash<int, Failure> failures;
    };
    struct Question
    {
        QByteArray query; // header and question as they came
        QString name;
        int type = 0;
    };
    struct Held
    {
        Question question;
        QHostAddress sender;
        quint16 port = 0;
    };

    void addRecord(const QString &name, int type, const QByteArray &data);
    void readDatagrams();
    void recordConnections();
    void answer(const Question &question, const QHostAddress &sender, quint16 port);
    void send(const QByteArray &reply, const QHostAddress &sender, quint16 port);
    int responseCode(const Question &question) const;
    QList<QByteArray> answerRecords(const Question &question) const;
    QByteArray reply(const Question &question) const;

    Unscripted m_unscripted;
    QUdpSocket m_udp;
    QTcpServer m_tcp;
    QString m_error;
    QHash<QString, Script> m_scripts; // by lower-case name
    QList<Held> m_held;
    QStringList m_names;
    QList<QPair<QString, int>> m_questions;
};
