/*
 * Gives CaptureInterfaces listings as dumpcap or tshark print them, together with a small folder
 * that imitates the kernel's. An interface is kept when its name leads to a flags file there that
 * says it is up; other names end up among the skipped. The table compares the cleaned lines, the
 * capture arguments and the skipped names for one listing at a time. The last test leaves out the
 * folder argument and so reads the running machine's interfaces.
 */
#include "acquisitions/networkdump/captureinterfaces.h"

#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// A folder laid out as the kernel's interface folder: lo and eth0 up, ifb0
// down, as measured on a Debian machine.
class TestCaptureInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void machineInterfacesUpKept();

private:
    QTemporaryDir m_net;
};

void TestCaptureInterfaces::initTestCase()
{
    QVERIFY(m_net.isValid());
    // The lowest bit tells up from down: it is set in 0x9 and 0x1003 and clear in 0x82, so ifb0 is
    // skipped although its folder exists.
    QVERIFY(putFile(m_net.filePath("lo/flags"), "0x9\n"));
    QVERIFY(putFile(m_net.filePath("eth0/flags"), "0x1003\n"));
    QVERIFY(putFile(m_net.filePath("ifb0/flags"), "0x82\n"));
    // Two ways of having no usable flags: text that is no number, and below a folder without the
    // file. Neither may count as up.
    QVERIFY(putFile(m_net.filePath("broken/flags"), "up\n"));
    QVERIFY(QDir().mkpath(m_net.filePath("noflags")));
}

void TestCaptureInterfaces::listing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("skipped");

    const QStringList three{"1. eth0", "2. any", "3. lo (Loopback)"};
    // One "-ni" and number pair for each interface kept, in the listing's order: eth0 is 1 and lo
    // is 3, while "any" has no folder here and leaves a gap.
    const QStringList both{"-ni", "1", "-ni", "3"};
    const QStringList any{"any"};
    QTest::newRow("LF, as on Linux")
        << QByteArray("1. eth0\n2. any\n3. lo (Loopback)\n") << three << both << any;
    QTest::newRow("CR LF") << QByteArray("1. eth0\r\n2. any\r\n3. lo (Loopback)\r\n") << three
                           << both << any;
    // Splitting at line feeds alone would make this one single line; the last entry also has to
    // count without a line end.
    QTest::newRow("CR alone, no final line end")
        << QByteArray("1. eth0\r2. any\r3. lo (Loopback)") << three << both << any;
    QTest::newRow("mixed line ends and empty lines")
        << QByteArray("\n\r\n1. eth0\r\n\n2. any\r\r3. lo (Loopback)\n\n") << three << both
        << any;
    // The numbers jump from 4 to 6, so they cannot be derived from the position. The skipped names
    // keep the order of the listing.
    QTest::newRow("as dumpcap listed them on Debian")
        << QByteArray("1. eth0\n2. any\n3. lo (Loopback)\n4. ifb0\n6. bluetooth-monitor\n"
                      "7. nflog\n8. nfqueue\n9. dbus-system\n10. dbus-session\n")
        << QStringList{"1. eth0", "2. any", "3. lo (Loopback)", "4. ifb0",
                       "6. bluetooth-monitor", "7. nflog", "8. nfqueue", "9. dbus-system",
                       "10. dbus-session"}
        << both
        << QStringList{"any", "ifb0", "bluetooth-monitor", "nflog", "nfqueue", "dbus-system",
                       "dbus-session"};
    // eth0 stands in the third line but is passed as 12, the number printed before it; counting
    // lines would select another interface.
    QTest::newRow("the listing's own numbers")
        << QByteArray("5. any\n7. lo (Loopback)\n12. eth0\n") << QStringList{"5. any",
                                                                            "7. lo (Loopback)",
                                                                            "12. eth0"}
        << QStringList{"-ni", "7", "-ni", "12"} << any;
    // The text in brackets stays in the lines but is no part of the name: "ciscodump" alone is
    // looked up and reported.
    QTest::newRow("tshark's extcap entries")
        << QByteArray("3. lo (Loopback)\n11. ciscodump (Cisco remote capture)\n")
        << QStringList{"3. lo (Loopback)", "11. ciscodump (Cisco remote capture)"}
        << QStringList{"-ni", "3"} << QStringList{"ciscodump"};
    QTest::newRow("unreadable flags")
        << QByteArray("1. broken\n2. noflags\n") << QStringList{"1. broken", "2. noflags"}
        << QStringList() << QStringList{"broken", "noflags"};
    // Appended to the folder's path, "../lo" would lead out of it, and "." and "lo/.." back to the
    // folder itself. All three are skipped under the name as listed.
    QTest::newRow("a name that is no single path component")
        << QByteArray("1. ../lo\n2. .\n3. lo/..\n") << QStringList{"1. ../lo", "2. .", "3. lo/.."}
        << QStringList() << QStringList{"../lo", ".", "lo/.."};
    // With no number and name to take from it, the whole line is reported as skipped, so the
    // tool's message is not lost.
    const QString refusal = "dumpcap: There are no interfaces on which a capture can be done";
    QTest::newRow("a line that names no interface")
        << (refusal + "\n").toUtf8() << QStringList{refusal} << QStringList()
        << QStringList{refusal};
    // An empty listing gives empty lists throughout, not a list with one empty line.
    QTest::newRow("empty") << QByteArray() << QStringList() << QStringList() << QStringList();
}

void TestCaptureInterfaces::listing()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, skipped);

    const CaptureInterfaces interfaces(listing, m_net.path());
    QCOMPARE(interfaces.lines(), lines);
    QCOMPARE(interfaces.captureArguments(), arguments);
    QCOMPARE(interfaces.skipped(), skipped);
}

// This machine's own folder: its loopback interface is always there and up.
void TestCaptureInterfaces::machineInterfacesUpKept()
{
    const CaptureInterfaces interfaces("1. any\n2. lo (Loopback)\n");
    // Comes before the calls to first, which must not be made on an empty list; a failed
    // comparison leaves the test here.
    QCOMPARE(interfaces.kept().size(), 1);
    // The number remains the listing's text, ready to be used as an argument.
    QCOMPARE(interfaces.kept().first().number, QString("2"));
    QCOMPARE(interfaces.kept().first().name, QString("lo"));
    QCOMPARE(interfaces.skipped(), QStringList{"any"});
}

QTEST_GUILESS_MAIN(TestCaptureInterfaces)
#include "tst_captureinterfaces.moc"
