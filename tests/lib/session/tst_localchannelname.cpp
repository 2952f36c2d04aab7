/*
 * Checks how LocalChannelName turns a plain name into the path of a local socket and which folders
 * it accepts for it. init() points TMPDIR and XDG_RUNTIME_DIR at fresh folders, so each case
 * controls both places where a channel may live: below the runtime folder, or in a per-user short
 * folder when that path would be too long. runtimeForPathOf() builds a runtime folder of a chosen
 * length to steer between the two. Refusals are checked by an empty result and an error text, and
 * usable paths by connecting a real server and client.
 */
#include "session/localchannelname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MeetMs = 10000;
// 18 characters, all ASCII, so characters and bytes count the same in the length calculations.
const QString Name = QStringLiteral("startup-0123456789");
// What a runtime folder adds before the name: "/sablonet-channels/".
constexpr qsizetype FolderPart = 19;

} // namespace

class TestLocalChannelName : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void plainNameResolvesIntoOwnerOnlyFolder();
    void loosenedFolderIsMadeOwnerOnly();
    void linkedFolderIsRefused();
    void absolutePathIsKept();
    void namesThatAreNotPlain_data();
    void namesThatAreNotPlain();
    void serverAndClientMeetByName();
    void placeFollowsTheLength_data();
    void placeFollowsTheLength();
    void unsafeShortFolderIsRefused_data();
    void unsafeShortFolderIsRefused();

private:
    QString channelFolderPath() const
    {
        return QDir(m_runtime->path()).filePath(LocalChannelName::FolderName);
    }
    // The short folder carries the effective user ID in its name, so that accounts sharing one
    // temporary folder do not collide: user 1000 gets a name ending in "-1000".
    QString shortFolderPath() const
    {
        return m_temp->filePath(LocalChannelName::FolderName + QLatin1Char('-')
                                + QString::number(::geteuid()));
    }
    // A runtime folder (0700) that makes the channel path of Name that long.
    QString runtimeForPathOf(qsizetype bytes) const;

    // Read when the test object is constructed, before init() redirects TMPDIR, so that the
    // original value can be put back.
    QByteArray m_systemTemp = qgetenv("TMPDIR");
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

// Each case gets a temporary folder and a runtime folder of its own (0700,
// as the system makes it), so that no case meets another's short folder.
void TestLocalChannelName::init()
{
    // The original value is restored before the new folder is made. Otherwise QTemporaryDir would
    // follow a TMPDIR left over from a redirect and nest its folder there.
    qputenv("TMPDIR", m_systemTemp);
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    // TMPDIR already points at m_temp, so the runtime folder is created inside it.
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestLocalChannelName::cleanup()
{
    // The runtime folder lies inside m_temp and therefore goes first.
    m_runtime.reset();
    m_temp.reset();
    qputenv("TMPDIR", m_systemTemp);
}

QString TestLocalChannelName::runtimeForPathOf(qsizetype bytes) const
{
    // Solves for the length of the folder name, the final 1 being the slash after the temporary
    // path. For 80 bytes and a temporary path of 20 characters it is 80 - 18 - 19 - 20 - 1 = 22.
    const qsizetype pad = bytes - Name.size() - FolderPart - m_temp->path().size() - 1;
    // The temporary path alone is already too long for the wanted length. Callers must check for
    // the empty result.
    if (pad < 1)
        return {};
    const QString runtime = m_temp->filePath(QString(pad, QLatin1Char('r')));
    if (!QDir().mkdir(runtime)
        || !QFile::setPermissions(runtime,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return runtime;
}

// The test does not create the channel folder, so its existence and its 0700 mode are the work of
// resolve().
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

// Below the user's own runtime folder, permissions that are too wide are corrected. The short
// folder in the shared place gets stricter treatment and is refused instead.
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

// An absolute path bypasses the channel folder, which is not even created. The path is cleaned as
// text: "sockets/.." vanishes although no such folder exists.
void TestLocalChannelName::absolutePathIsKept()
{
    const QString path = m_runtime->filePath(QStringLiteral("sockets/../startup"));
    QCOMPARE(LocalChannelName::resolve(path), m_runtime->filePath(QStringLiteral("startup")));
    QVERIFY(!QFileInfo::exists(channelFolderPath()));
}

// A name becomes one path component, so separators and the special names "." and ".." are
// rejected, as are blanks and characters outside ASCII.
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

// Both sides resolve the name separately and must get the same path. QLocalServer and QLocalSocket
// use a name that starts with a slash as the socket's full path.
void TestLocalChannelName::serverAndClientMeetByName()
{
    QLocalServer server;
    QVERIFY(server.listen(LocalChannelName::resolve(QStringLiteral("review-close"))));
    QLocalSocket client;
    client.connectToServer(LocalChannelName::resolve(QStringLiteral("review-close")));
    QVERIFY(client.waitForConnected(10000));
    QVERIFY(server.waitForNewConnection(10000));
}

// Up to the longest path a server listens on the channel stays below the
// runtime folder; beyond it in the short folder. Server and client resolve the
// name alike and meet.
void TestLocalChannelName::placeFollowsTheLength_data()
{
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("inRuntime");
    QTest::newRow("short") << qsizetype(80) << true;
    // The limit itself still counts as fitting. The next row, one byte longer, must move to the
    // short folder.
    QTest::newRow("exactly at the limit") << LocalChannelName::MaxPathBytes << true;
    QTest::newRow("one byte over") << LocalChannelName::MaxPathBytes + 1 << false;
    QTest::newRow("far too long") << qsizetype(300) << false;
}

void TestLocalChannelName::placeFollowsTheLength()
{
    QFETCH(qsizetype, bytes);
    QFETCH(bool, inRuntime);
    const QString runtime = runtimeForPathOf(bytes);
    QVERIFY2(!runtime.isEmpty(), qPrintable(m_temp->path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QString error;
    const QString path = LocalChannelName::resolve(Name, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QString folder =
        inRuntime ? QDir(runtime).filePath(LocalChannelName::FolderName) : shortFolderPath();
    QCOMPARE(path, folder + QLatin1Char('/') + Name);
    QCOMPARE(QFileInfo(folder).ownerId(), ::geteuid());
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Comparing strings would not show that the path fits into a socket address. Listening and
    // connecting at these lengths does.
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY2(server.listen(path), qPrintable(server.errorString()));
    QLocalSocket client;
    client.connectToServer(LocalChannelName::resolve(Name));
    QVERIFY(client.waitForConnected(MeetMs));
    QVERIFY(server.waitForNewConnection(MeetMs));
}

// Another account could read or replace what a short folder of the shared
// temporary folder holds unless it is this user's own real 0700 folder.
void TestLocalChannelName::unsafeShortFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("planted link") << QStringLiteral("link") << 0700 << false;
    // The link's target does not exist, so a check that follows links would see nothing there and
    // might create the target.
    QTest::newRow("link to nowhere") << QStringLiteral("dangling") << 0700 << false;
    QTest::newRow("a file") << QStringLiteral("file") << 0700 << false;
    QTest::newRow("open to others") << QStringLiteral("folder") << 0777 << false;
    QTest::newRow("open to the group") << QStringLiteral("folder") << 0750 << false;
    QTest::newRow("another user's") << QStringLiteral("folder") << 0700 << true;
}

void TestLocalChannelName::unsafeShortFolderIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    const QString folder = shortFolderPath();
    const QByteArray encoded = QFile::encodeName(folder);
    const QString target = m_temp->filePath(QStringLiteral("target"));
    const QString nowhere = m_temp->filePath(QStringLiteral("nowhere"));
    QVERIFY(QDir().mkdir(target));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, folder));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(nowhere, folder));
    else if (kind == QLatin1String("file"))
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    else
        QVERIFY(::mkdir(encoded.constData(), 0700) == 0
                && ::chmod(encoded.constData(), mode_t(mode)) == 0);
    // Changing the owner needs root, so this row is skipped for ordinary users.
    if (otherOwner && ::chown(encoded.constData(), 65534, 65534) != 0)
        QSKIP("Only root gives a folder to another user");
    // 200 bytes exceed what a local socket address can hold, so resolve() has to turn to the short
    // folder prepared above.
    const QString runtime = runtimeForPathOf(200);
    QVERIFY(!runtime.isEmpty());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QString error;
    QCOMPARE(LocalChannelName::resolve(Name, &error), QString());
    QVERIFY2(error.contains(folder), qPrintable(error));
    // Neither link was followed: nothing was put into its target, and the target that did not
    // exist was not created.
    QVERIFY(QDir(target).isEmpty());
    QVERIFY(!QFileInfo::exists(nowhere));
    // Refused as it is, not tightened behind another account's back.
    struct stat status {};
    // lstat looks at the entry itself, where stat would follow a link and fail on the dangling
    // one. The mode is compared for real folders alone, as the other kinds were not given the
    // row's mode.
    QCOMPARE(::lstat(encoded.constData(), &status), 0);
    if (kind == QLatin1String("folder"))
        QCOMPARE(int(status.st_mode & 0777), mode);
}

QTEST_GUILESS_MAIN(TestLocalChannelName)
#include "tst_localchannelname.moc"
