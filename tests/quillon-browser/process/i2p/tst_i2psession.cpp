#include "process/i2p/i2psession.h"

#include "i2prouterstandin.h"

#include "foundation/filesystemutil.h"
#include "inheriteddescriptorprobe.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

constexpr auto groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::WriteOther | QFileDevice::ExeOther;
const QString refusedOutproxy =
    QStringLiteral("I2P requires an available local port and a valid .i2p outproxy URL.");

bool ownerOnly(const QString &path)
{
    return (QFile::permissions(path) & groupOrOther) == 0;
}

} // namespace

// The session's owned router: its checks, command line, private configuration
// and process ends, run on a stand-in router script.
class tst_I2pSession : public QObject
{
    Q_OBJECT

private slots:
    void outproxyIsChecked_data();
    void outproxyIsChecked();
    void incompleteRuntimeIsRefused_data();
    void incompleteRuntimeIsRefused();
    void routerRunsWithItsPrivateConfiguration();
    void routerEndsAreReported_data();
    void routerEndsAreReported();
    void routerHoldsOnlyStandardDescriptors();
    void secondStartReplacesTheRouter();
    void failureHistoryKeeps256Entries();
    void settingsFileNamesOutproxyAndRuntime();
    void proxyIsTheGate();
};

void tst_I2pSession::outproxyIsChecked_data()
{
    QTest::addColumn<QString>("outproxy");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("b32 destination") << I2pRouterStandIn::outproxy << true;
    QTest::newRow("upper case, root path") << "http://EXIT.B32.I2P/" << true;
    QTest::newRow("port 4444") << "http://exit.i2p:4444" << true;
    QTest::newRow("port 65535") << "http://exit.i2p:65535" << true;
    QTest::newRow("https") << "https://exit.i2p" << false;
    QTest::newRow(".i2p inside the host") << "http://exit.i2p.example.com" << false;
    QTest::newRow("user information") << "http://user:pw@exit.i2p" << false;
    QTest::newRow("other path") << "http://exit.i2p/proxy" << false;
    QTest::newRow("query") << "http://exit.i2p/?a=1" << false;
    QTest::newRow("fragment") << "http://exit.i2p/#a" << false;
    QTest::newRow("port 0") << "http://exit.i2p:0" << false;
    QTest::newRow("port 65536") << "http://exit.i2p:65536" << false;
    QTest::newRow("line feed") << "http://exit.i2p\n" << false;
    QTest::newRow("carriage return inside") << "http://ex\rit.i2p" << false;
    // Empty: the built-in address, which this build leaves unset.
    QTest::newRow("none") << QString() << false;
}

void tst_I2pSession::outproxyIsChecked()
{
    QFETCH(QString, outproxy);
    QFETCH(bool, accepted);
    I2pRouterStandIn standIn;
    I2pSession session(nullptr, outproxy);
    session.setRouterSettings(standIn.settings());
    QSignalSpy changed(&session, &I2pSession::changed);
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    session.start();
    QCOMPARE(session.failed, !accepted);
    QCOMPARE(session.busy, accepted);
    QCOMPARE(session.statusText, accepted ? QStringLiteral("I2P: starting...") : refusedOutproxy);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(standIn.sessionFolder().isEmpty(), !accepted);
    if (accepted)
        QCOMPARE(standIn.configured(QStringLiteral("httpproxy/outproxy")), outproxy);
}

void tst_I2pSession::incompleteRuntimeIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("no program") << "program";
    QTest::newRow("program not executable") << "mode";
    QTest::newRow("no certificates") << "certificates";
    QTest::newRow("no version") << "version";
}

void tst_I2pSession::incompleteRuntimeIsRefused()
{
    QFETCH(QString, damage);
    I2pRouterStandIn standIn;
    I2pRouterSettings settings = standIn.settings();
    if (damage == QLatin1String("program"))
        settings.program = standIn.root() + QStringLiteral("/missing");
    else if (damage == QLatin1String("mode"))
        QFile::setPermissions(settings.program, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else if (damage == QLatin1String("certificates"))
        QDir(settings.certificatesDir).removeRecursively();
    else
        settings.version.clear();
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    session.setRouterSettings(settings);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    session.start();
    QVERIFY(session.failed);
    QCOMPARE(session.statusText, QStringLiteral("The bundled i2pd %1 runtime is missing or "
                                                "incomplete.")
                                     .arg(settings.version));
    QVERIFY(standIn.sessionFolder().isEmpty());
}

void tst_I2pSession::routerRunsWithItsPrivateConfiguration()
{
    I2pRouterStandIn standIn;
    qputenv("NORVA_TOKEN", "case-manager-token");
    LogCapture log;
    auto session = std::make_unique<I2pSession>(nullptr, I2pRouterStandIn::outproxy);
    session->setRouterSettings(standIn.settings());
    session->start();
    qunsetenv("NORVA_TOKEN");
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] {
        return session->statusText == QStringLiteral("I2P: connecting to the network...");
    }));
    QVERIFY(QTest::qWaitFor([&] { return !standIn.recordedLines().isEmpty(); }, 30000));

    const QString folder = standIn.sessionFolder();
    QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("session-")));
    QCOMPARE(standIn.recordedLines(),
             QStringList({"--datadir=" + folder, "--conf=" + folder + "/i2pd.conf",
                          "--tunconf=" + folder + "/tunnels.conf",
                          "--tunnelsdir=" + folder + "/tunnels.d",
                          "--certsdir=" + standIn.settings().certificatesDir,
                          "QUILLON_PARENT_PIPE=1", "NORVA_TOKEN=", "PWD=" + folder}));

    const QString password = standIn.configured(QStringLiteral("i2pcontrol/password"));
    QVERIFY(!QUuid::fromString(password).isNull());
    QVERIFY(!password.contains(QLatin1Char('{')));
    QFile configuration(folder + QStringLiteral("/i2pd.conf"));
    QVERIFY(configuration.open(QIODevice::ReadOnly));
    const QByteArray text = configuration.readAll();
    QVERIFY(text.startsWith("daemon = false\nservice = false\nlog = stdout\nloglevel = none\n"));
    QVERIFY(text.contains("[httpproxy]\nenabled = true\naddress = 127.0.0.1\nport = "
                          + standIn.configured(QStringLiteral("httpproxy/port")).toLatin1()
                          + "\noutproxy = " + I2pRouterStandIn::outproxy.toLatin1()
                          + "\naddresshelper = false\n"));
    QVERIFY(text.endsWith("[i2pcontrol]\nenabled = true\naddress = 127.0.0.1\nport = "
                          + standIn.configured(QStringLiteral("i2pcontrol/port")).toLatin1()
                          + "\npassword = " + password.toLatin1() + "\n"));
    QVERIFY(standIn.configured(QStringLiteral("httpproxy/port"))
            != standIn.configured(QStringLiteral("i2pcontrol/port")));
    QFile tunnels(folder + QStringLiteral("/tunnels.conf"));
    QVERIFY(tunnels.open(QIODevice::ReadOnly));
    QCOMPARE(tunnels.readAll(), QByteArray("# No application tunnels\n"));

    // The secret stays the owner's and out of the log.
    QVERIFY(ownerOnly(folder + QStringLiteral("/i2pd.conf")));
    QVERIFY(ownerOnly(folder));
    QVERIFY(ownerOnly(FileSystemUtil::getUserFileName(QStringLiteral("i2p-runtime"))));
    QVERIFY(log.messagesContaining(password).isEmpty());

    // Stopped on purpose: no failure, and the folder goes.
    session->stop();
    QCoreApplication::processEvents();
    QVERIFY(!session->failed);
    QVERIFY(session->failureEvents().isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_I2pSession::routerEndsAreReported_data()
{
    QTest::addColumn<I2pRouterStandIn::Behaviour>("behaviour");
    QTest::addColumn<QString>("reason");
    QTest::newRow("exits") << I2pRouterStandIn::Behaviour::ExitAtOnce
                           << "I2P process exited (code 3). Retry the connection.";
    QTest::newRow("cannot run") << I2pRouterStandIn::Behaviour::CannotRun
                                << "I2P could not start or stopped unexpectedly.";
}

void tst_I2pSession::routerEndsAreReported()
{
    QFETCH(I2pRouterStandIn::Behaviour, behaviour);
    QFETCH(QString, reason);
    I2pRouterStandIn standIn(behaviour);
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    session.setRouterSettings(standIn.settings());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    session.start();
    QVERIFY(I2pRouterStandIn::waitUntil(session, [&] { return session.failed; }));
    QCOMPARE(session.statusText, reason);
    QVERIFY(!session.busy);
    QVERIFY(!session.ready);
    QCOMPARE(session.failureEvents().size(), 1);
    QCOMPARE(session.failureEvents().first()[QStringLiteral("reason")].toString(), reason);
    QVERIFY(standIn.sessionFolder().isEmpty());
}

// The router sees none of the browser's sockets and database files.
void tst_I2pSession::routerHoldsOnlyStandardDescriptors()
{
    I2pRouterStandIn standIn(I2pRouterStandIn::Behaviour::ExitAtOnce);
    const InheritedDescriptorProbe probe(standIn.root());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    I2pRouterSettings settings = standIn.settings();
    settings.program = probe.tool();
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    session.setRouterSettings(settings);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    session.start();
    QVERIFY(I2pRouterStandIn::waitUntil(session, [&] { return session.failed; }));
    QVERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
}

void tst_I2pSession::secondStartReplacesTheRouter()
{
    I2pRouterStandIn standIn;
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    session.setRouterSettings(standIn.settings());
    session.start();
    const QString first = standIn.sessionFolder();
    const QString firstPassword = standIn.configured(QStringLiteral("i2pcontrol/password"));
    QVERIFY(!first.isEmpty());
    session.start();
    const QString second = standIn.sessionFolder();
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(standIn.configured(QStringLiteral("i2pcontrol/password")) != firstPassword);
    QVERIFY(I2pRouterStandIn::waitUntil(session, [&] {
        return session.statusText == QStringLiteral("I2P: connecting to the network...");
    }));
    QVERIFY(!session.failed);
}

void tst_I2pSession::failureHistoryKeeps256Entries()
{
    I2pRouterStandIn standIn;
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    QSignalSpy changed(&session, &I2pSession::changed);
    for (int i = 0; i < 300; ++i) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
        session.fail(QStringLiteral("reason %1").arg(i));
    }
    QCOMPARE(changed.size(), 300);
    QCOMPARE(session.statusText, QStringLiteral("reason 299"));
    const QJsonArray events = session.failureEvents();
    QCOMPARE(events.size(), 256);
    QCOMPARE(events.last()[QStringLiteral("reason")].toString(), QStringLiteral("reason 255"));
    const QDateTime time = QDateTime::fromString(events.first()[QStringLiteral("time")].toString(),
                                                 Qt::ISODateWithMs);
    QVERIFY(time.isValid());
    QCOMPARE(time.timeSpec(), Qt::UTC);
}

void tst_I2pSession::settingsFileNamesOutproxyAndRuntime()
{
    I2pRouterStandIn standIn;
    const I2pRouterSettings packaged = I2pRouterSettings::fromSettings();
    QCOMPARE(packaged.program, QStringLiteral("/usr/sbin/i2pd"));
    QCOMPARE(packaged.version, QStringLiteral("2.45.1"));
    QCOMPARE(I2pSession::defaultOutproxy(), QString());

    const QString path = FileSystemUtil::getUserFileName(QStringLiteral("quillon-i2p.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("network/outproxy"), I2pRouterStandIn::outproxy);
        file.setValue(QStringLiteral("runtime/program"), standIn.settings().program);
        file.setValue(QStringLiteral("runtime/version"), QStringLiteral("2.61.0"));
    }
    QCOMPARE(I2pSession::defaultOutproxy(), I2pRouterStandIn::outproxy);
    const I2pRouterSettings configured = I2pRouterSettings::fromSettings();
    QCOMPARE(configured.program, standIn.settings().program);
    QCOMPARE(configured.version, QStringLiteral("2.61.0"));
    QCOMPARE(configured.certificatesDir, packaged.certificatesDir);

    // A session made without an outproxy takes the file's.
    I2pSession session;
    session.setRouterSettings(standIn.settings());
    session.start();
    QVERIFY(session.busy);
    QCOMPARE(standIn.configured(QStringLiteral("httpproxy/outproxy")), I2pRouterStandIn::outproxy);
}

void tst_I2pSession::proxyIsTheGate()
{
    const I2pRouterStandIn standIn;
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    const QNetworkProxy proxy = session.proxy();
    QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(proxy.hostName(), QStringLiteral("127.0.0.1"));
    QVERIFY(proxy.port() > 1);
}

QTEST_MAIN(tst_I2pSession)
#include "tst_i2psession.moc"
