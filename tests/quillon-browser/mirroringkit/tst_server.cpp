#include "mirroringkit/server.h"

#include "adb/adbprocess.h"

#include "inheriteddescriptorprobe.h"
#include "testfiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int WaitMs = 30000;

// A port of 127.0.0.1 nothing listens on: the forward tunnel's socket finds no server.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

} // namespace

// The server's adb children against a stand-in adb of the test's own that
// notes its arguments and lists its descriptors; every command succeeds, the
// server's shell ends at once and the connection fails, which removes the tunnel.
class TestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void childrenHoldOnlyStandardDescriptors_data();
    void childrenHoldOnlyStandardDescriptors();

private:
    QStringList commandsSeen() const;

    QTemporaryDir m_dir;
};

void TestServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
}

QStringList TestServer::commandsSeen() const
{
    return QString::fromUtf8(readFile(m_dir.filePath("commands"))).split('\n', Qt::SkipEmptyParts);
}

void TestServer::childrenHoldOnlyStandardDescriptors_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("removal");

    QTest::newRow("forward tunnel") << false << QStringLiteral("forward --remove tcp:");
    QTest::newRow("reverse tunnel") << true << QStringLiteral("reverse --remove localabstract:");
}

void TestServer::childrenHoldOnlyStandardDescriptors()
{
    QFETCH(bool, reverse);
    QFETCH(QString, removal);
    const InheritedDescriptorProbe probe(m_dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    const QString adb = m_dir.filePath("adb");
    QFile::remove(m_dir.filePath("commands"));
    QVERIFY(writeFile(adb, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '"
                               + QFile::encodeName(m_dir.filePath("commands")) + "'\nexec '"
                               + QFile::encodeName(probe.tool()) + "'\n"));
    QVERIFY(QFile::setPermissions(adb, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QSettings().setValue(qsc::AdbProcess::SettingsGroup + "/" + qsc::AdbProcess::ProgramKey, adb);

    qsc::DeviceParams params;
    params.serial = QStringLiteral("stand-in");
    params.serverLocalPath = adb;
    params.localPort = freePort();
    params.useReverse = reverse;
    params.scid = 7;
    QVERIFY(params.localPort != 0);
    qsc::Server server(params);
    QSignalSpy failed(&server, &qsc::Server::failed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Server: connecting stand-in failed"));
    QVERIFY(server.start());
    QVERIFY(failed.wait(WaitMs));

    const QStringList commands = commandsSeen();
    QVERIFY2(!commands.isEmpty() && commands.constLast().contains(removal),
             qPrintable(commands.join(" | ")));
    QCOMPARE(probe.inherited(), QStringList());
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
