/*
 * Checks the Chromium arguments that EngineSwitches builds and the way it prepares the NetLog and
 * TLS key log on disk and in the environment. init() gives every test an empty temporary folder,
 * the same three paths and no SSLKEYLOGFILE, so a folder or file found after a call was made by
 * that call or by the test itself. The argument tests compare plain lists and then the argc/argv
 * form made from them. The log tests call prepareNetLog() or pointTlsKeyLog() and read back
 * permissions, file content, the variable and the captured log messages.
 */
#include "process/startup/applicationarguments.h"
#include "process/startup/engineswitches.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

const QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions anyPermission(0x7777);

// Without the mask, a file with mode 0600 owned by the current user would report ReadUser and
// WriteUser as well and never equal ownerOnlyFile. Group and other bits stay in the result, so
// access left open to them still fails a comparison.
QFileDevice::Permissions permissions(const QString &path)
{
    // Qt adds the user's permissions beside the owner's; the owner's and the
    // others' are what matter here.
    return QFileInfo(path).permissions()
           & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)
           & anyPermission;
}

} // namespace

class TestEngineSwitches : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void netLogArguments_data();
    void netLogArguments();
    void argumentVector();
    void netLogFolderIsOwnerOnly();
    void netLogRefusesLeftFileAndUnusableFolder_data();
    void netLogRefusesLeftFileAndUnusableFolder();
    void keyLogIsOwnerOnlyAndKept();
    void reviewRecordsNoKeys();
    void keyLogThatCannotBeOwnerOnlyIsNotUsed();

private:
    QTemporaryDir m_dir;
    QString m_network;
    QString m_netLog;
    QString m_keyLog;
};

// m_dir lives as long as the test object, so its content would otherwise carry over from one test
// to the next. Case/A-1/Artifacts-Network is deliberately not created here: the code under test
// has to make it, or a test puts a file in its place.
void TestEngineSwitches::init()
{
    // This check has to come first: an invalid QTemporaryDir has an empty path, QDir takes an
    // empty path as the current directory, and the next line would then delete that directory's
    // content.
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    m_network = m_dir.filePath(QStringLiteral("Case/A-1/Artifacts-Network"));
    m_netLog = m_network + QStringLiteral("/Chromium_NetLog_A-1.json");
    m_keyLog = m_network + QStringLiteral("/A-1.PCAPNG-TLSKeys.log");
    // The environment belongs to the whole process, so a value set by an earlier test or inherited
    // from the shell would otherwise still be there.
    qunsetenv("SSLKEYLOGFILE");
}

// Only the first row yields arguments. Each other row changes one condition of it (review on,
// switch off, path empty), and that alone must empty the list.
void TestEngineSwitches::netLogArguments_data()
{
    QTest::addColumn<bool>("netLogSwitch");
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    const QStringList withNetLog = {QStringLiteral("--log-net-log=/c/a/n.json"),
                                    QStringLiteral("--net-log-capture-mode=IncludeSensitive")};
    QTest::newRow("acquisition") << true << false << QStringLiteral("/c/a/n.json") << withNetLog;
    QTest::newRow("review") << true << true << QStringLiteral("/c/a/n.json") << QStringList();
    QTest::newRow("switch off") << false << false << QStringLiteral("/c/a/n.json")
                                << QStringList();
    QTest::newRow("no path") << true << false << QString() << QStringList();
}

void TestEngineSwitches::netLogArguments()
{
    QFETCH(bool, netLogSwitch);
    QFETCH(bool, review);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    QCOMPARE(EngineSwitches::netLogArguments(netLogSwitch, review, path), expected);
    QCOMPARE(EngineSwitches::baseApplicationArguments(),
             (QStringList{"norva", "--webEngineArgs", "--js-flags=--max_old_space_size=16384"}));
}

void TestEngineSwitches::argumentVector()
{
    // The é takes two bytes in UTF-8, so the last comparison fails if the arguments are converted
    // with a one-byte encoding.
    const QString path = QStringLiteral("/home/é/Chromium_NetLog.json");
    ApplicationArguments arguments(EngineSwitches::baseApplicationArguments()
                                   + EngineSwitches::netLogArguments(true, false, path));
    // Three base arguments plus two for the NetLog make 5. Index 3 is therefore the first NetLog
    // switch, and index 5 holds the null pointer that ends an argv array.
    QCOMPARE(arguments.argc(), 5);
    char **argv = arguments.argv();
    QCOMPARE(argv[5], nullptr);
    QCOMPARE(QByteArray(argv[0]), QByteArray("norva"));
    QCOMPARE(QByteArray(argv[3]), ("--log-net-log=" + path).toUtf8());
}

void TestEngineSwitches::netLogFolderIsOwnerOnly()
{
    LogCapture log;
    QVERIFY(EngineSwitches::prepareNetLog(m_netLog, m_network));
    QVERIFY(QFileInfo(m_network).isDir());
    QCOMPARE(permissions(m_network), ownerOnlyFolder);
    // Preparation makes the folder but not the log file itself; a file already at that path is a
    // reason to refuse, as the next test shows.
    QVERIFY(!QFileInfo::exists(m_netLog));
    QCOMPARE(log.messagesContaining(QStringLiteral("Chromium NetLog requested; capture mode: "
                                                   "IncludeSensitive"))
                 .size(),
             1);
}

void TestEngineSwitches::netLogRefusesLeftFileAndUnusableFolder_data()
{
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("file left by an earlier run") << false;
    QTest::newRow("folder is a file") << true;
}

void TestEngineSwitches::netLogRefusesLeftFileAndUnusableFolder()
{
    QFETCH(bool, folderIsFile);
    // A plain file at m_network blocks creation of the folder, while a file at m_netLog leaves the
    // folder usable but the name taken. Both end in the same message, which names the NetLog path.
    if (folderIsFile)
        QVERIFY(putFile(m_network, "not a folder"));
    else
        QVERIFY(putFile(m_netLog, "{\"events\": []}"));
    LogCapture log;
    QVERIFY(!EngineSwitches::prepareNetLog(m_netLog, m_network));
    const QStringList refused = log.messagesContaining(
        QStringLiteral("Cannot start Chromium NetLog: directory unavailable or file already exists"));
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.constFirst().contains(m_netLog));
}

void TestEngineSwitches::keyLogIsOwnerOnlyAndKept()
{
    // Neither folder nor file exists yet, so this first call has to create both with owner-only
    // access.
    EngineSwitches::pointTlsKeyLog(m_keyLog, m_network, false);
    QCOMPARE(qEnvironmentVariable("SSLKEYLOGFILE"), m_keyLog);
    QCOMPARE(permissions(m_keyLog), ownerOnlyFile);
    QCOMPARE(permissions(m_network), ownerOnlyFolder);
    // A key log written before (a resumed acquisition) keeps its lines and
    // loses the others' access.
    QVERIFY(writeFile(m_keyLog, "CLIENT_RANDOM 00 11\n"));
    // Access is widened on purpose, to owner read and write plus group and other read. A second
    // call that merely found the file present and returned would fail the last comparison.
    QVERIFY(QFile::setPermissions(m_keyLog, ownerOnlyFile | QFileDevice::ReadOther
                                                | QFileDevice::ReadGroup));
    EngineSwitches::pointTlsKeyLog(m_keyLog, m_network, false);
    QCOMPARE(readFile(m_keyLog), QByteArray("CLIENT_RANDOM 00 11\n"));
    QCOMPARE(permissions(m_keyLog), ownerOnlyFile);
}

void TestEngineSwitches::reviewRecordsNoKeys()
{
    // The variable is set beforehand so that the test proves it is removed, not just left unset.
    qputenv("SSLKEYLOGFILE", m_keyLog.toUtf8());
    EngineSwitches::pointTlsKeyLog(m_keyLog, m_network, true);
    QVERIFY(!qEnvironmentVariableIsSet("SSLKEYLOGFILE"));
    QVERIFY(!QFileInfo::exists(m_keyLog));
}

void TestEngineSwitches::keyLogThatCannotBeOwnerOnlyIsNotUsed()
{
    QVERIFY(putFile(m_network, "not a folder"));
    // Chromium writes TLS keys to whatever file this variable names. When the intended key log
    // cannot be used, an inherited value must go too, or keys would end up in that other file.
    qputenv("SSLKEYLOGFILE", "/tmp/inherited.log");
    LogCapture log;
    EngineSwitches::pointTlsKeyLog(m_keyLog, m_network, false);
    QVERIFY(!qEnvironmentVariableIsSet("SSLKEYLOGFILE"));
    QCOMPARE(log.messagesContaining(QStringLiteral("TLS keys are not recorded")).size(), 1);
}

QTEST_GUILESS_MAIN(TestEngineSwitches)
#include "tst_engineswitches.moc"
