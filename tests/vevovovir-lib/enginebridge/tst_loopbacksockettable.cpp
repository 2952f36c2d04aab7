/*
 * Tests LoopbackSocketTable from text to live system. The data-driven cases feed parse() single
 * lines in the format of /proc/net/tcp and tcp6, well formed and broken, and check isLoopback() on
 * address strings. The last two open real connections in this process, find their inodes and ask
 * owners() which process holds them.
 */
#include "enginebridge/loopbacksockettable.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// The kernel's socket tables and their owners, as the DevTools port watcher reads them.
class TestLoopbackSocketTable : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds one kernel line and the fields expected from it. An IPv4 address is a 32-bit
    // word printed in hex with its bytes reversed, as on a little-endian machine: 0100007F reads
    // backwards as 7F 00 00 01, or 127.0.0.1. The port is plain hex, so E8A3 is 59555.
    void parsesKernelLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("localPort");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("remotePort");
        QTest::addColumn<int>("state");
        QTest::addColumn<uint>("uid");
        QTest::addColumn<quint64>("inode");
        QTest::newRow("ipv4 listener")
            << QByteArray("   0: 0100007F:E8A3 00000000:0000 0A 00000000:00000000 00:00000000 "
                          "00000000     0        0 2215870 1 0000000000000000 100 0 0 10 0")
            << "127.0.0.1" << 0xE8A3 << "0.0.0.0" << 0 << 0x0A << 0u << quint64(2215870);
        QTest::newRow("ipv4 client")
            << QByteArray("  12: 0100007F:9C40 0100007F:E8A3 01 00000000:00000000 00:00000000 "
                          "00000000  1000        0 4242 1 0000000000000000 20 4 30 10 -1")
            << "127.0.0.1" << 0x9C40 << "127.0.0.1" << 0xE8A3 << 0x01 << 1000u << quint64(4242);
        QTest::newRow("ipv4 other address")
            << QByteArray("   1: 0A00A8C0:0016 6400A8C0:D431 01 00000000:00000000 00:00000000 "
                          "00000000     0        0 77 1 0000000000000000 20 4 30 10 -1")
            << "192.168.0.10" << 22 << "192.168.0.100" << 0xD431 << 0x01 << 0u << quint64(77);
        // An IPv6 address is four such words, each reversed on its own. Only the last one,
        // 01000000, is not zero; it becomes 00000001 and gives ::1.
        QTest::newRow("ipv6 loopback")
            << QByteArray("   0: 00000000000000000000000001000000:1F90 "
                          "00000000000000000000000001000000:C350 01 00000000:00000000 "
                          "00:00000000 00000000     0        0 99 1 0000000000000000 20 4 0 10 -1")
            << "::1" << 0x1F90 << "::1" << 0xC350 << 0x01 << 0u << quint64(99);
        QTest::newRow("ipv4 mapped in ipv6")
            << QByteArray("   0: 0000000000000000FFFF00000100007F:1F90 "
                          "0000000000000000FFFF00000100007F:C351 01 00000000:00000000 "
                          "00:00000000 00000000     0        0 98 1 0000000000000000 20 4 0 10 -1")
            << "::ffff:127.0.0.1" << 0x1F90 << "::ffff:127.0.0.1" << 0xC351 << 0x01 << 0u
            << quint64(98);
    }

    void parsesKernelLines()
    {
        QFETCH(QByteArray, line);
        // The heading line goes in front of each row's line as in the real table, so a count of
        // one also shows that the heading yields no entry.
        const auto entries = LoopbackSocketTable::parse(
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
            "timeout inode\n" + line + "\n");
        QCOMPARE(entries.size(), 1);
        const auto &entry = entries.first();
        QTEST(entry.localAddress, "local");
        // QTEST compares values of the same type, so the ports are widened to the int of their
        // columns.
        QTEST(int(entry.localPort), "localPort");
        QTEST(entry.remoteAddress, "remote");
        QTEST(int(entry.remotePort), "remotePort");
        QTEST(entry.state, "state");
        QTEST(entry.uid, "uid");
        QTEST(entry.inode, "inode");
    }

    void skipsHeaderAndBrokenLines()
    {
        // After the heading come a port that is not hex, a line without the expected fields and an
        // empty line. None of them may yield an entry, not even one with default values.
        const QByteArray table("  sl  local_address rem_address st\n"
                               "   0: 0100007F:ZZZZ 00000000:0000 0A 0 0 0 0 0 1\n"
                               "   1: garbage\n\n");
        QVERIFY(LoopbackSocketTable::parse(table).isEmpty());
    }

    // Fields the kernel never writes, which Qt's number reading would take in part.
    void refusesLinesWithMalformedFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        const QByteArray tail(" 0A 00000000:00000000 00:00000000 00000000  1000        0 4242 1");
        // Built by length, because a NUL inside a string literal would end the text there when it
        // is converted to a QByteArray.
        const QByteArray nul(1, '\0');
        // The damaged word still has eight characters (four, the NUL, three), so its length alone
        // does not give it away. The next two rows keep the length of eight too.
        QTest::newRow("NUL inside an address word")
            << "   0: 0100007F:E8A3 0100" + nul + "07F:0000" + tail;
        QTest::newRow("0x inside an address word") << "   0: 0x00007F:E8A3 00000000:0000" + tail;
        QTest::newRow("sign before an address word") << "   0: +100007F:E8A3 00000000:0000" + tail;
        // 1E8A3 is 125091; cut to 16 bits it would pass for the valid port E8A3, or 59555.
        QTest::newRow("port over 16 bits") << "   0: 0100007F:1E8A3 00000000:0000" + tail;
        QTest::newRow("NUL inside the port") << "   0: 0100007F:E8" + nul + "3 00000000:0000" + tail;
        // Reading that stopped at the NUL would take this for inode 42 and look up the owner of a
        // different socket.
        QTest::newRow("NUL inside the inode")
            << "   0: 0100007F:E8A3 00000000:0000 0A 00000000:00000000 00:00000000 "
               "00000000  1000        0 42" + nul + "2 1";
        QTest::newRow("sign before the uid")
            << QByteArray("   0: 0100007F:E8A3 00000000:0000 0A 00000000:00000000 00:00000000 "
                          "00000000  +1000        0 4242 1");
    }

    void refusesLinesWithMalformedFields()
    {
        QFETCH(QByteArray, line);
        QVERIFY(LoopbackSocketTable::parse("  sl  local_address rem_address st\n" + line + "\n")
                    .isEmpty());
    }

    void loopbackIncludesMappedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.1.2.3") << "127.1.2.3" << true;
        QTest::newRow("::1") << "::1" << true;
        QTest::newRow("mapped") << "::ffff:127.0.0.1" << true;
        QTest::newRow("lan") << "192.168.0.10" << false;
        QTest::newRow("any") << "0.0.0.0" << false;
    }

    void loopbackIncludesMappedAddresses()
    {
        QFETCH(QString, address);
        QTEST(LoopbackSocketTable::isLoopback(address), "loopback");
    }

    // A live connection of this process: both ends in the table, owned by this pid.
    void liveConnectionHasThisProcessAsOwner()
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, so tests running at the same time do not
        // collide.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(server.waitForNewConnection(5000));

        // Zero stands for not found, which the check after the loop relies on.
        quint64 listener = 0, client = 0;
        for (const auto &entry : LoopbackSocketTable::read()) {
            if (entry.state == LoopbackSocketTable::Listen && entry.localPort == server.serverPort())
                listener = entry.inode;
            // Both ports have to match. The accepted end of the same connection has them the other
            // way round, so it is not mistaken for the client.
            if (entry.state == LoopbackSocketTable::Established
                && entry.remotePort == server.serverPort() && entry.localPort == socket.localPort())
                client = entry.inode;
        }
        QVERIFY(listener && client);
        const auto owners = LoopbackSocketTable::owners({listener, client});
        QCOMPARE(owners.value(listener), qint64(::getpid()));
        QCOMPARE(owners.value(client), qint64(::getpid()));
        // The command line of this process holds the name of the test program, so renaming the
        // executable means changing this text too.
        QVERIFY(LoopbackSocketTable::commandLine(::getpid()).contains("tst_loopbacksockettable"));
    }

    // A child that inherited a socket holds it too; the socket stays this process's,
    // so the port audit never reports the process's own connection as a stranger's.
    void inheritedSocketStaysThisProcesss()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(socket.waitForConnected(5000));
        // Clears the close-on-exec flag, which Qt sets on its sockets. Without this the descriptor
        // would be closed when the child starts its program, and there would be no second holder
        // to test.
        QVERIFY(::fcntl(int(socket.socketDescriptor()), F_SETFD, 0) == 0);
        QProcess child;
        // Any program would do that stays alive, and so keeps the inherited descriptor open, until
        // owners() has been asked.
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        const QString link = QFile::symLinkTarget(
            QStringLiteral("/proc/self/fd/%1").arg(socket.socketDescriptor()));
        // The link ends in a name such as socket:[4242]. The part after the bracket is 4242], and
        // dropping the last character leaves the number.
        const quint64 inode = link.section(QLatin1Char('['), 1).chopped(1).toULongLong();
        QVERIFY(inode);
        const QString childLink = QFile::symLinkTarget(
            QStringLiteral("/proc/%1/fd/%2").arg(child.processId()).arg(socket.socketDescriptor()));
        // Proves that the child really holds the same socket before the owner is checked.
        // symLinkTarget() puts the folder of the link in front of the name, and the two folders
        // differ, so only the part after the last slash is compared.
        QCOMPARE(childLink.section(QLatin1Char('/'), -1), link.section(QLatin1Char('/'), -1));

        // Two processes hold the inode now, and the answer has to be this one and not the child.
        QCOMPARE(LoopbackSocketTable::owners({inode}).value(inode), qint64(::getpid()));
        // Ends the child at once instead of leaving it to sleep out its 30 seconds, and waits so
        // that it is reaped.
        child.kill();
        child.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestLoopbackSocketTable)
#include "tst_loopbacksockettable.moc"
