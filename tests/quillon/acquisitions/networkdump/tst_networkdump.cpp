/*
 * Runs NetworkDump against real child processes and judges it by the traces they leave: the log,
 * the capture file, the acquisition's errors file, and the command and failure text kept in
 * Acquisition. Settings and session are built once and shared; before each case init() makes a new
 * acquisition id, Storage and Acquisition and puts the capture settings back. A case adjusts
 * settings or files first and constructs the dump afterwards, because construction launches the
 * tools. Destroying the dump ends the capture, so the finished file and the reported errors are
 * read after reset().
 */
#include "acquisitions/networkdump/networkdump.h"
#include "platform/settings/configuration.h"

#include "logcapture.h"
#include "signalwait.h"
#include "testfiles.h"

#include "foundation/filesystemutil.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

const QString Dumpcap = QStringLiteral("/usr/bin/dumpcap");
const QString PcapError = QStringLiteral(
    "PCAP Error: due to unknown technical reasons, the Network traffic dump was not done "
    "during the acquisition");
const QString StartTimeOut = QStringLiteral("Network capture not running after");
// Upper limit in milliseconds for one tool run, one connection, one answer or the polling of the
// capture file; a wait returns earlier once its condition holds.
constexpr int ToolTimeoutMs = 60000;

struct ToolRun
{
    // -1 means that there is no usable exit code: the tool did not start, overran the limit or
    // crashed. A check against 0 therefore cannot pass by mistake.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    // Also false when the program cannot be started. The caller then gets -1 and empty output, and
    // the QProcess destructor kills a tool that still runs.
    if (!process.waitForFinished(ToolTimeoutMs))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// tshark's own count of the packets carrying data to or from the port. A file
// still being written may end inside a packet: what precedes it is counted.
int payloadPackets(const QString &file, quint16 port)
{
    // tcp.port matches source or destination, so requests and answers both count; tcp.len > 0
    // leaves out handshakes and bare acknowledgements.
    const ToolRun run = runTool("tshark", {"-r", file, "-Y",
                                           QString("tcp.port == %1 && tcp.len > 0").arg(port)});
    // tshark prints one line per packet, so the line ends are the count. A run without output
    // counts as 0, which lets a polling caller simply try again.
    return int(run.output.count('\n'));
}

// What tshark says about the file, less its warning about running as root.
QStringList readerComplaints(const QByteArray &errors)
{
    QStringList complaints = QString::fromUtf8(errors).split('\n', Qt::SkipEmptyParts);
    complaints.removeIf([](const QString &line) { return line.startsWith("Running as user"); });
    return complaints;
}

// The interface names capinfos finds in the file.
QStringList interfacesInFile(const QString &file)
{
    // MultilineOption makes ^ and $ match at every line instead of at the ends of the whole
    // output. An indented "Name = lo" gives "lo".
    static const QRegularExpression name(QStringLiteral("^\\s+Name = (\\S+)$"),
                                         QRegularExpression::MultilineOption);
    QStringList names;
    auto it = name.globalMatch(QString::fromUtf8(runTool("capinfos", {file}).output));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// The processes whose parent is this test program.
QStringList childProcesses()
{
    // A child that has ended but was not reaped keeps its /proc entry and still counts, so an
    // empty list also means that no zombie is left.
    QStringList children;
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // For "812 (my tool) S 400 1" the cut after the last ')' leaves "S 400 1", so field 1 is
        // the parent, 400. Empty content splits into a single field, which the size check rejects.
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            children << pid;
    }
    return children;
}

// A server of the test's own on 127.0.0.1 answering every line with a line.
class EchoServer : public QTcpServer
{
public:
    EchoServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection can stand for several waiting clients, so the queue is emptied.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->write("pong " + socket->readAll());
                });
                // The sockets are children of the server; this frees them at disconnection instead
                // of at the server's end.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Client and server share one thread. waitForConnected() succeeds before the server's slot has
    // run, since the kernel completes the handshake for a listening port; accepting and answering
    // happen inside answered.wait(), which spins the event loop. A successful call puts two data
    // packets on the loopback: "ping\n" and "pong ping\n".
    bool exchange()
    {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, serverPort());
        if (!client.waitForConnected(ToolTimeoutMs))
            return false;
        QSignalSpy answered(&client, &QTcpSocket::readyRead);
        client.write("ping\n");
        return answered.wait(ToolTimeoutMs) && client.readAll() == "pong ping\n";
    }
};

} // namespace

// The real dumpcap: listing this machine's interfaces and, as root, capturing
// them while a server of the test's own is asked on 127.0.0.1.
class TestNetworkDump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void disabledDoesNothing();
    void capturesLoopbackTraffic();
    void failedCaptureReported_data();
    void failedCaptureReported();
    void stubbornCaptureKilled();

private:
    std::unique_ptr<NetworkDump> construct();

    // Declared first, hence destroyed last: the folder outlives the objects that work in it.
    QTemporaryDir m_dir;
    std::unique_ptr<Configuration> m_settings;
    std::unique_ptr<SessionInfo> m_session;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Acquisition> m_acquisition;
    int m_runs = 0;
};

void TestNetworkDump::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(Dumpcap).isExecutable(), "dumpcap (wireshark-common) is not installed");
    // Set before Configuration is constructed below, so that the data folders and the seed
    // configuration lie in m_dir by then.
    FileSystemUtil::AppDataDir = m_dir.filePath("app");
    FileSystemUtil::InstallDataDir = m_dir.filePath("seed");
    const QJsonObject seed{{"configuration",
                            QJsonObject{{"general", QJsonObject{{"datafolder", m_dir.path()}}}}}};
    QVERIFY(putFile(QDir(FileSystemUtil::InstallDataDir).filePath("config.json"),
                    QJsonDocument(seed).toJson()));
    m_settings = std::make_unique<Configuration>();
    m_session = std::make_unique<SessionInfo>(SessionInfo::versionText("6.4.6110.4"),
                                              "2026.11.21");
    m_session->setCaseId("C-20261230-180000000UTC");
}

// Every case in an acquisition folder of its own.
void TestNetworkDump::init()
{
    // "%1000" would read as the placeholder %10.
    const QString run = QString("%1").arg(++m_runs, 2, 10, QChar('0'));
    // The counter advances for each data row too. The first case has run "01" and an id ending in
    // 180001000UTC. The id is set before Storage is made and its folder created, so that the
    // folder belongs to this case.
    m_session->setAcquisitionId("A-20261230-1800" + run + "000UTC");
    m_storage = std::make_unique<Storage>(m_session.get(), m_dir.filePath("cases"), false);
    QVERIFY(QDir().mkpath(m_storage->AcquisitionDirecotry()));
    m_acquisition = std::make_unique<Acquisition>();
    // The settings object is shared and some cases change these two values; without the reset, a
    // disabled capture or a missing program would carry over into the next case.
    m_settings->tsharkEnabled = true;
    m_settings->tsharkPath = Dumpcap;
}

void TestNetworkDump::cleanup()
{
    m_acquisition.reset();
    m_storage.reset();
}

// The dump gets raw pointers to the fixture's objects, so it has to go before cleanup() frees
// them. Holding it in a local of the test function ensures this, even when a failed check returns
// early.
std::unique_ptr<NetworkDump> TestNetworkDump::construct()
{
    return std::make_unique<NetworkDump>(m_storage.get(), m_settings.get(), m_session.get(),
                                         m_acquisition.get());
}

void TestNetworkDump::disabledDoesNothing()
{
    m_settings->tsharkEnabled = false;
    LogCapture log;
    std::unique_ptr<NetworkDump> dump = construct();
    QVERIFY(childProcesses().isEmpty());
    dump.reset();
    // The whole log is compared, so one further message fails the case.
    QCOMPARE(log.messages(), QStringList{"stopping NetworkDump"});
    QVERIFY(QDir(m_storage->AcquisitionDirecotry()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
    QVERIFY(m_acquisition->networkDumpCommand().isEmpty());
    // The acquisition asked for its traffic: it hears why there is none.
    QCOMPARE(m_acquisition->networkDumpFailure(),
             QString("the network capture is turned off in the settings (network.tshark)"));
}

void TestNetworkDump::capturesLoopbackTraffic()
{
    if (::geteuid() != 0)
        QSKIP("capturing needs root (or the wireshark group with dumpcap's capabilities)");
    EchoServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString file = m_storage->ArtifactsNetworkTSharkPCAPNGFile();
    QVERIFY(file.endsWith("/Artifacts-Network/Local-TShark/" + m_session->acquisitionId()
                          + ".PCAPNG"));
    LogCapture log;
    std::unique_ptr<NetworkDump> dump = construct();
    // Construction waits for the capture to run; without this message, the first exchange below
    // falls inside the capture.
    QVERIFY(log.messagesContaining(StartTimeOut).isEmpty());
    for (int i = 0; i < 3; ++i)
        QVERIFY(server.exchange());
    // The three requests and their answers reach the file while it is written.
    QVERIFY(SignalWait::polling([&] { return payloadPackets(file, server.serverPort()) >= 6; },
                                ToolTimeoutMs, 200));
    dump.reset();

    const ToolRun read = runTool("tshark", {"-r", file});
    QCOMPARE(read.exitCode, 0);
    // No "cut short" warning: the file ended cleanly.
    QCOMPARE(readerComplaints(read.errors), QStringList());
    // Three exchanges of one request and one answer make exactly 6. A file that also held the
    // loopback packets as seen through the "any" pseudo interface would count 12.
    QCOMPARE(payloadPackets(file, server.serverPort()), 6);
    QVERIFY(!QFile::exists(m_storage->AcquisitionErrorsFile()));
    QVERIFY(m_acquisition->networkDumpFailure().isEmpty());

    // The command line, its arguments ending with one "-ni" pair per kernel
    // network interface that is up, which the file holds; the others skipped.
    const QString head = QString("%1 --log-level message --log-file %2 -w %3")
                             .arg(Dumpcap, m_storage->ArtifactsNetworkTSharkLogFile(), file);
    const QString command = m_acquisition->networkDumpCommand();
    QVERIFY2(command.startsWith(head + " -ni "), qPrintable(command));
    // Drops the head and the blank after it: "-ni 1 -ni 3" becomes four items, two for each
    // interface named in the file.
    const QStringList pairs = command.mid(head.size() + 1).split(' ');
    const QStringList names = interfacesInFile(file);
    QCOMPARE(pairs.size(), 2 * names.size());
    for (int i = 0; i < pairs.size(); i += 2) {
        QCOMPARE(pairs.at(i), QString("-ni"));
        // toInt() yields 0 for text that is no number, so this rejects such text as well as an
        // index below 1.
        QVERIFY(pairs.at(i + 1).toInt() > 0);
    }
    QVERIFY(names.contains("lo"));
    for (const QString &name : names) {
        bool read = false;
        // The kernel writes the flags in hexadecimal, and base 0 makes toUInt() accept the 0x
        // prefix. In 0x1003 the lowest bit, "up", is set. Empty content leaves read false.
        const uint flags = readFile("/sys/class/net/" + name + "/flags").trimmed().toUInt(&read, 0);
        QVERIFY2(read && (flags & 0x1), qPrintable(name));
    }
    const QStringList skipped = log.messagesContaining("Network interfaces not captured");
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first().contains("\"any\""), qPrintable(skipped.first()));
}

// A row gives the capture program, whether a folder blocks its log file, one pattern per expected
// error line in order, and whether listing the interfaces works.
void TestNetworkDump::failedCaptureReported_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("logFolderInTheWay");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("interfacesListed");

    // Neither dumpcap beside it nor the program itself: two errors, in order.
    QTest::newRow("capture program missing")
        << QString("absent/tshark") << false
        << QStringList{"^Network interface enumeration failed; error=FailedToStart \\S",
                       "^Network capture process failed; error=FailedToStart \\S"}
        << false;
    QTest::newRow("capture program's own error")
        << Dumpcap << true
        << QStringList{"^dumpcap: Error opening file '.+\\.log' for writing: Is a directory\\.$"}
        << true;
}

void TestNetworkDump::failedCaptureReported()
{
    QFETCH(QString, program);
    QFETCH(bool, logFolderInTheWay);
    QFETCH(QStringList, errors);
    QFETCH(bool, interfacesListed);

    // An absolute program such as Dumpcap passes through unchanged; "absent/tshark" becomes a path
    // in m_dir where nothing exists.
    m_settings->tsharkPath = QDir(m_dir.path()).absoluteFilePath(program);
    // A directory at the log file's own path makes dumpcap fail after its launch, while listing
    // the interfaces still works.
    if (logFolderInTheWay)
        QVERIFY(QDir().mkpath(m_storage->ArtifactsNetworkTSharkLogFile()));
    const QString errorsFile = m_storage->AcquisitionErrorsFile();
    // Earlier content shows that the report is appended and does not replace the file.
    QVERIFY(writeFile(errorsFile, "an earlier error\n"));
    LogCapture log;
    std::unique_ptr<NetworkDump> dump = construct();
    // The wait ended with the failure, not at its limit.
    QVERIFY(log.messagesContaining(StartTimeOut).isEmpty());
    const QString command = m_acquisition->networkDumpCommand();
    // The command is recorded even if the program could not be started.
    QVERIFY2(command.startsWith(m_settings->tsharkPath + " --log-level message --log-file "),
             qPrintable(command));
    QCOMPARE(command.contains(" -ni "), interfacesListed);
    dump.reset();

    const QString written = QString::fromUtf8(readFile(errorsFile));
    const QString prefix = "an earlier error\n" + PcapError + "  ";
    QVERIFY2(written.startsWith(prefix), qPrintable(written));
    // The text after the prefix must not end in a line break: split() would then give an empty
    // last item and the sizes would differ. The size check also keeps lines.at(i) in range.
    const QStringList lines = written.mid(prefix.size()).split('\n');
    QCOMPARE(lines.size(), errors.size());
    for (int i = 0; i < errors.size(); ++i)
        QVERIFY2(QRegularExpression(errors.at(i)).match(lines.at(i)).hasMatch(),
                 qPrintable(lines.at(i)));
    // The acquisition, and so its report, holds the same reason.
    QCOMPARE(m_acquisition->networkDumpFailure(), lines.join('\n'));
}

// A capture program that ignores SIGTERM: after the wait it is killed, and
// the empty file is reported.
void TestNetworkDump::stubbornCaptureKilled()
{
    const QString folder = m_dir.filePath("stubborn");
    QVERIFY(putFile(folder + "/dumpcap", "#!/bin/sh\necho '1. lo (Loopback)'\n"));
    // An ignored signal stays ignored across exec.
    QVERIFY(putFile(folder + "/tshark", "#!/bin/sh\ntrap '' TERM\nexec sleep 600\n"));
    // The scripts can be started only with the execute bit set.
    for (const QString &program : {QString("dumpcap"), QString("tshark")})
        QVERIFY(QFile::setPermissions(folder + "/" + program,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_settings->tsharkPath = folder + "/tshark";
    LogCapture log;
    std::unique_ptr<NetworkDump> dump = construct();
    QVERIFY(log.messagesContaining(StartTimeOut).isEmpty());
    // The number 1 comes from the single entry that the dumpcap script prints.
    QVERIFY2(m_acquisition->networkDumpCommand().endsWith(" -ni 1"),
             qPrintable(m_acquisition->networkDumpCommand()));
    // exec turned the shell into sleep, so there is one process to kill and no orphan stays
    // behind. The process that listed the interfaces is already gone.
    QCOMPARE(childProcesses().size(), 1);
    // Blocks through the wait and the kill, so the checks below see the end state.
    dump.reset();

    QCOMPARE(log.messagesContaining("Network capture did not end within").size(), 1);
    QVERIFY(childProcesses().isEmpty());
    QVERIFY(QString::fromUtf8(readFile(m_storage->AcquisitionErrorsFile())).startsWith(PcapError));
    // QProcess reports a program ended by a signal as Crashed, hence this wording for a deliberate
    // kill.
    QVERIFY2(m_acquisition->networkDumpFailure().startsWith(
                 QStringLiteral("Network capture process failed; error=Crashed")),
             qPrintable(m_acquisition->networkDumpFailure()));
}

QTEST_GUILESS_MAIN(TestNetworkDump)
#include "tst_networkdump.moc"
