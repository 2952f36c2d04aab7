/*
 * Gets the connections to one port in two ways and compares them:
 * LoopbackSocketQuery::connectionsTo() asks for that port alone, while fromTables() filters
 * everything LoopbackSocketTable::read() returns. Both results are cut down to this process's
 * sockets, turned into text by describe() and sorted, so they compare as string lists whatever
 * order the entries came in. The connections are real ones between sockets of this process and
 * have to stay open until both reads are done.
 */
#include "enginebridge/loopbacksocketquery.h"
#include "enginebridge/loopbacksockettable.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using Entry = LoopbackSocketTable::Entry;

namespace {

QString describe(const Entry &entry)
{
    return QStringLiteral("%1:%2 -> %3:%4 state %5 uid %6 inode %7")
        .arg(entry.localAddress)
        .arg(entry.localPort)
        .arg(entry.remoteAddress)
        .arg(entry.remotePort)
        .arg(entry.state)
        .arg(entry.uid)
        .arg(entry.inode);
}

// The entries whose sockets this process owns: tests running beside this one
// open and close connections to ports of the same number between two reads.
QList<Entry> ownEntries(const QList<Entry> &entries)
{
    // Collects the inodes first, so that one owners() call serves the whole list.
    QSet<quint64> inodes;
    for (const Entry &entry : entries)
        inodes.insert(entry.inode);
    const QHash<quint64, qint64> owners = LoopbackSocketTable::owners(inodes);
    const qint64 self = QCoreApplication::applicationPid();
    QList<Entry> own;
    for (const Entry &entry : entries) {
        // An inode without a known owner falls back to -1, which is no process id, so its entry is
        // dropped.
        if (owners.value(entry.inode, -1) == self)
            own << entry;
    }
    return own;
}

// What the port watcher takes from the whole tables: connections to the port.
QStringList fromTables(quint16 port)
{
    QStringList found;
    for (const Entry &entry : ownEntries(LoopbackSocketTable::read())) {
        // Matching on the remote port picks the client end; the server end of the same connection
        // carries the port as its local one.
        if (entry.remotePort == port
            && (entry.state == LoopbackSocketTable::Established
                || entry.state == LoopbackSocketTable::SynSent))
            found << describe(entry);
    }
    found.sort();
    return found;
}

// Filters by neither port nor state, so an extra entry from the query stays in the list and shows
// up as a difference from fromTables().
QStringList fromQuery(const QList<Entry> &entries)
{
    QStringList found;
    for (const Entry &entry : ownEntries(entries))
        found << describe(entry);
    found.sort();
    return found;
}

} // namespace

// The kernel asked for the connections to one port gives what the port watcher
// would take from /proc/net/tcp and tcp6, and nothing else.
class TestLoopbackSocketQuery : public QObject
{
    Q_OBJECT

private slots:
    void givesTheConnectionsToThePortAlone()
    {
        QTcpServer watched;
        QTcpServer other;
        QVERIFY(watched.listen(QHostAddress::LocalHost, 0));
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        QTcpServer watched6;
        // Takes the same port number on ::1, so one query has to cover both address families.
        // Where IPv6 is not available, listen() fails and the test goes on with IPv4 alone.
        const bool ipv6 = watched6.listen(QHostAddress::LocalHostIPv6, watched.serverPort());
        // Owns the sockets for the whole test; destroying one would close its connection before
        // the tables are read.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        const auto connect = [&clients](const QHostAddress &host, quint16 port) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(host, port);
            return clients.back()->waitForConnected(5000);
        };
        // Connections to the second server alternate with the watched ones and must not turn up in
        // the answer.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(connect(QHostAddress::LocalHost, watched.serverPort()));
            QVERIFY(connect(QHostAddress::LocalHost, other.serverPort()));
        }
        if (ipv6)
            QVERIFY(connect(QHostAddress::LocalHostIPv6, watched.serverPort()));

        const auto asked = LoopbackSocketQuery::connectionsTo(watched.serverPort());
        QVERIFY2(asked, "the kernel's socket diagnostics could not be asked");
        const QStringList found = fromQuery(*asked);
        // Three connections over IPv4, plus one when the IPv6 server could listen.
        QCOMPARE(found.size(), ipv6 ? 4 : 3);
        QCOMPARE(found, fromTables(watched.serverPort()));
        for (const Entry &entry : *asked) {
            QCOMPARE(entry.remotePort, watched.serverPort());
            QVERIFY(LoopbackSocketTable::isLoopback(entry.remoteAddress));
            QVERIFY(entry.inode != 0);
        }
    }

    void portWithoutConnectionsGivesNone()
    {
        QTcpServer idle;
        QVERIFY(idle.listen(QHostAddress::LocalHost, 0));
        // The listening socket has this port as its local port, but it is no connection to it. The
        // two checks tell a query that failed from one that answered with an empty list.
        const auto asked = LoopbackSocketQuery::connectionsTo(idle.serverPort());
        QVERIFY(asked);
        QVERIFY(asked->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoopbackSocketQuery)
#include "tst_loopbacksocketquery.moc"
