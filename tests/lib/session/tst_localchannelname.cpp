#include "session/localchannelname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

class TestLocalChannelName : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void plainNameResolvesIntoOwnerOnlyFolder();
    void loosenedFolderIsMadeOwnerOnly();
    void linkedFolderIsRefused();
    void absolutePathIsKept();
    void namesThatAreNotPlain_data();
    void namesThatAreNotPlain();
    void serverAndClientMeetByName();

private:
    QString channelFolderPath() const
    {
        return QDir(m_runtime->path()).filePath(LocalChannelName::FolderName);
    }

    std::unique_ptr<QTemporaryDir> m_runtime;
};

// Each case gets a runtime folder of its own (0700, as the system makes it).
void TestLocalChannelName::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestLocalChannelName::plainNameResolvesIntoOwnerOnlyFolder()
{
    QString error;
    const QString path = LocalChannelName::resolve(QStringLiteral("startup-A_1.x"), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    QCOMPARE(path, channelFolderPath() + QStringLiteral("/startup-A_1.x"));
    // Owner, group and other bits (Qt's user bits repeat the owner's here).
    QCOMPARE(QFileInfo(channelFolderPath()).permissions() & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestLocalChannelName::loosenedFolderIsMadeOwnerOnly()
{
    QVERIFY(QDir().mkdir(channelFolderPath()));
    QVERIFY(QFile::setPermissions(channelFolderPath(), QFile::ReadOwner | QFile::WriteOwner
                                                           | QFile::ExeOwner | QFile::ReadOther
                                                           | QFile::WriteOther | QFile::ExeOther));
    QVERIFY(!LocalChannelName::channelFolder().isEmpty());
    QCOMPARE(QFileInfo(channelFolderPath()).permissions() & 0x0077, QFile::Permissions());
}

// A link planted in place of the folder could lead the channel anywhere.
void TestLocalChannelName::linkedFolderIsRefused()
{
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), channelFolderPath()));
    QString error;
    QVERIFY(LocalChannelName::resolve(QStringLiteral("startup"), &error).isEmpty());
    QVERIFY(error.contains(channelFolderPath()));
}

void TestLocalChannelName::absolutePathIsKept()
{
    const QString path = m_runtime->filePath(QStringLiteral("sockets/../startup"));
    QCOMPARE(LocalChannelName::resolve(path), m_runtime->filePath(QStringLiteral("startup")));
    QVERIFY(!QFileInfo::exists(channelFolderPath()));
}

void TestLocalChannelName::namesThatAreNotPlain_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("relative path") << QStringLiteral("../startup");
    QTest::newRow("subfolder") << QStringLiteral("a/b");
    QTest::newRow("blank") << QStringLiteral("start up");
    QTest::newRow("non-ASCII") << QStringLiteral("st\u00e4rt");
}

void TestLocalChannelName::namesThatAreNotPlain()
{
    QFETCH(QString, name);
    QString error;
    QVERIFY(!LocalChannelName::isPlainName(name));
    QVERIFY(LocalChannelName::resolve(name, &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestLocalChannelName::serverAndClientMeetByName()
{
    QLocalServer server;
    QVERIFY(server.listen(LocalChannelName::resolve(QStringLiteral("review-close"))));
    QLocalSocket client;
    client.connectToServer(LocalChannelName::resolve(QStringLiteral("review-close")));
    QVERIFY(client.waitForConnected(10000));
    QVERIFY(server.waitForNewConnection(10000));
}

QTEST_GUILESS_MAIN(TestLocalChannelName)
#include "tst_localchannelname.moc"
