/*
 * Calls UnixToolRuntime::install directly with files fetched from a local release server, so that
 * a test can alter the release or its files between lookup and installation. lookUpPublished does
 * the first half, installPublished does both, and installPrevious puts an older runtime in place
 * to be kept or replaced. The refusal tests compare the user folder before and after, down to the
 * pointer in current.json. Folder, server and paths are new for each test row, while the settings
 * folder lasts for the run. The program can also act as the second process that holds the update
 * lock.
 */
#include "toolruntime/unixtoolruntime.h"

#include "lockholder.h"
#include "testfiles.h"
#include "toolreleaseserver.h"
#include "toolruntimefolder.h"
#include "toolruntimefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using Group = UnixToolRuntime::Group;
using Member = TestArchive::Member;
using Fixture = ToolRuntimeFixture;
// Lets lists of archive members be a column of the data table in refusesTorBundle_data.
Q_DECLARE_METATYPE(TestArchive::Member)

namespace {

// Expected when the files pass the sum and layout checks but a program is of the wrong kind,
// version or processor.
const QString ValidationFailed =
    QStringLiteral("Downloaded tools failed executable/version validation");
// Mode 0755 as QFile::permissions reports it. Qt gives the rights of the current user in the User
// flags besides those of the owner, so both sets are needed for an exact comparison.
const QFileDevice::Permissions Executable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

// Text that is no JSON object, or an object without the key, gives an empty string, which matches
// no runtime folder.
QString pointedName(const QString &userDir)
{
    return QJsonDocument::fromJson(readFile(userDir + QStringLiteral("/current.json")))
        .object()
        .value(QStringLiteral("directory"))
        .toString();
}

// A program that does not start, or prints nothing within 30 seconds, gives empty output, so the
// failure shows in the caller's comparison. Standard error is not part of the result.
QByteArray versionOutput(const QString &program)
{
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// Linux on the processor this system does not have.
QString otherProcessorPlatform()
{
    // Worked out at run time so that it differs from the platform tag on either processor:
    // linux-x64 gives linux-arm64 and the reverse.
    return UnixToolRuntime::platformTag() == QLatin1String("linux-arm64")
               ? QStringLiteral("linux-x64")
               : QStringLiteral("linux-arm64");
}

// Changes one byte, as a download damaged in transit would.
QByteArray damaged(QByteArray bytes)
{
    // The middle byte gets one bit flipped and the length stays the same, so only a checksum
    // notices. The input must not be empty; with 10 bytes it is index 5 that changes.
    bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
    return bytes;
}

} // namespace

class TestToolRuntimeInstall : public QObject
{
    Q_OBJECT

public:
    // The ways in which refusesVideoRelease spoils a release. WrongSum to OtherPlatform alter what
    // was already downloaded; the cases from DenoInFolder on alter what is published, so their
    // sums match and a later check has to refuse them.
    enum class VideoCase {
        WrongSum,
        TruncatedFile,
        OneFile,
        ThreeFiles,
        OtherPlatform,
        DenoInFolder,
        DenoWithNeighbour,
        DenoFolderOnly,
        DenoAsLink,
        NotAZip,
        YtDlpScript,
        YtDlpOtherVersion,
        DenoForOtherProcessor
    };
    // Registers the names with Qt's meta-object system, so that a failed comparison can print them
    // instead of numbers.
    Q_ENUM(VideoCase)

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void installsVideoRuntime();
    void keepsRuntimeThatIsUpToDate();
    void refusesOlderReleaseThanInstalled();
    void refusesVideoRelease_data();
    void refusesVideoRelease();
    void refusedTargetWritesNothing_data();
    void refusedTargetWritesNothing();
    void refusesWhileAnotherUpdateRuns();
    void unwrittenPointerRemovesNewRuntime();

    void installsTorRuntime();
    void installedTorKeepsNoSetIdBit();
    void refusesTorBundle_data();
    void refusesTorBundle();
    void isSafeArchivePath_data();
    void isSafeArchivePath();

private:
    // Look up what the server publishes (and install it); return the failure.
    QString lookUpPublished(Group group, UnixToolRuntime::Release *release,
                            QList<QByteArray> *files);
    QString installPublished(Group group, UnixToolRuntime::Runtime *runtime);
    // Installs the older release and returns the folder of the runtime in use.
    QString installPrevious(Group group);
    QString newestUserRuntime(const QString &userDir) const;

    // Lives as long as the test object, since the settings are pointed at it once; m_dir is
    // replaced for each row.
    QTemporaryDir m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ToolReleaseServer> m_server;
    UnixToolRuntime::Paths m_video;
    UnixToolRuntime::Paths m_tor;
};

void TestToolRuntimeInstall::initTestCase()
{
    QVERIFY(m_settings.isValid());
    ToolReleaseServer::useSettingsFolder(m_settings.path());
    // The release server's names are those of this processor's assets.
    if (UnixToolRuntime::platformTag() != QLatin1String("linux-x64"))
        QSKIP("the release server publishes x86-64 assets");
}

void TestToolRuntimeInstall::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Both groups get their paths from the same temporary folder, so a search of that folder
    // covers everything either group installs.
    m_video = Fixture::paths(m_dir->path(), Group::Video);
    m_tor = Fixture::paths(m_dir->path(), Group::Tor);
    m_server = std::make_unique<ToolReleaseServer>();
    QVERIFY(m_server->start());
}

void TestToolRuntimeInstall::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

QString TestToolRuntimeInstall::lookUpPublished(Group group, UnixToolRuntime::Release *release,
                                                QList<QByteArray> *files)
{
    const QString platform = (group == Group::Tor ? m_tor : m_video).platform;
    // An empty string means success. The release is assigned inside the call, so it is to be used
    // only when no failure comes back.
    return runtimeFailure([&] { *release = Fixture::lookUp(group, platform, files); });
}

QString TestToolRuntimeInstall::installPublished(Group group, UnixToolRuntime::Runtime *runtime)
{
    const UnixToolRuntime::Paths &paths = group == Group::Tor ? m_tor : m_video;
    UnixToolRuntime::Release release;
    QList<QByteArray> files;
    const QString failure = lookUpPublished(group, &release, &files);
    // Without a release there is nothing to install; the lookup's message is passed on and the
    // runtime stays untouched.
    if (!failure.isEmpty())
        return failure;
    return runtimeFailure([&] { *runtime = UnixToolRuntime::install(paths, release, files); });
}

QString TestToolRuntimeInstall::installPrevious(Group group)
{
    if (group == Group::Tor)
        m_server->publish(Fixture::torRelease(false));
    else
        m_server->publish(Fixture::videoRelease(false));
    UnixToolRuntime::Runtime runtime;
    const QString error = installPublished(group, &runtime);
    // QVERIFY leaves with a plain return, which a method with a result cannot do. A failure is
    // therefore logged and an empty folder name returned, and callers must check for that.
    if (!error.isEmpty())
        qWarning("installing the previous runtime failed: %s", qPrintable(error));
    return runtime.directory;
}

QString TestToolRuntimeInstall::newestUserRuntime(const QString &userDir) const
{
    const QFileInfoList runtimes = QDir(userDir).entryInfoList({QStringLiteral("runtime-*")},
                                                               QDir::Dirs, QDir::Time);
    return runtimes.isEmpty() ? QString() : runtimes.first().absoluteFilePath();
}

void TestToolRuntimeInstall::installsVideoRuntime()
{
    const QString previous = installPrevious(Group::Video);
    QVERIFY(!previous.isEmpty());
    // Taken before the update, to show at the end that installing a newer runtime leaves the older
    // folder alone.
    const QStringList previousFiles = Fixture::files(previous);

    m_server->publish(Fixture::videoRelease(true));
    UnixToolRuntime::Runtime runtime;
    QCOMPARE(installPublished(Group::Video, &runtime), QString());

    const QString name = QFileInfo(runtime.directory).fileName();
    // 36 characters of lower-case hex digits and hyphens are the length of a UUID written without
    // braces: 32 digits and 4 hyphens.
    QVERIFY2(QRegularExpression(QStringLiteral("^runtime-[a-f0-9-]{36}$")).match(name).hasMatch(),
             qPrintable(name));
    QCOMPARE(QFileInfo(runtime.directory).absolutePath(), m_video.userDir);
    QCOMPARE(runtime.executable, runtime.directory + QStringLiteral("/yt-dlp"));
    QCOMPARE(runtime.companion, runtime.directory + QStringLiteral("/deno"));
    QCOMPARE(runtime.versions,
             QJsonObject({{"yt-dlp", Fixture::YtDlpNew}, {"deno", Fixture::DenoNew}}));
    // The pointer holds the bare folder name, not a path.
    QCOMPARE(pointedName(m_video.userDir), name);

    // Exactly the two programs as published, executable, and the manifest.
    QCOMPARE(QDir(runtime.directory).entryList(QDir::AllEntries | QDir::Hidden
                                               | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"deno", "manifest.json", "yt-dlp"}));
    // yt-dlp is published as the program itself, deno inside a ZIP; both must arrive with the
    // bytes of the fixture program.
    QCOMPARE(readFile(runtime.executable), Fixture::ytDlp(true));
    QCOMPARE(readFile(runtime.companion), Fixture::deno(true));
    QCOMPARE(QFile::permissions(runtime.executable), Executable);
    QCOMPARE(QFile::permissions(runtime.companion), Executable);
    QCOMPARE(versionOutput(runtime.executable).trimmed(), Fixture::YtDlpNew.toUtf8());
    const QJsonObject listed =
        QJsonDocument::fromJson(readFile(runtime.directory + "/manifest.json"))
            .object()
            .value("files")
            .toObject();
    QStringList manifestFiles;
    // Builds lines of the form "name value", the form that Fixture::files gives. QJsonObject walks
    // its keys in sorted order, and the lists are compared in order.
    for (auto it = listed.begin(); it != listed.end(); ++it)
        manifestFiles.append(it.key() + QLatin1Char(' ') + it.value().toString());
    QStringList onDisk = Fixture::files(runtime.directory);
    // The manifest does not list itself, so its own line has to go before the comparison.
    onDisk.removeIf([](const QString &line) { return line.startsWith("manifest.json "); });
    QCOMPARE(manifestFiles, onDisk);

    // The previous runtime stays as it was; nothing of the installation is left.
    QCOMPARE(Fixture::files(previous), previousFiles);
    QStringList expected({"current.json", QFileInfo(previous).fileName(), name});
    // The folder names are random, so which runtime sorts first differs from run to run.
    expected.sort();
    // Three entries are left: the pointer, the older runtime and the new one. A lock file or a
    // staging folder would make a fourth.
    QCOMPARE(Fixture::state(m_video.userDir).entries, expected);
    QCOMPARE(UnixToolRuntime::select(m_video, Group::Video, true).directory, runtime.directory);
}

void TestToolRuntimeInstall::keepsRuntimeThatIsUpToDate()
{
    const QString previous = installPrevious(Group::Video);
    QVERIFY(!previous.isEmpty());
    const Fixture::State before = Fixture::state(m_video.userDir);

    // The server still publishes the release that installPrevious installed, so this is a second
    // installation of the same versions.
    UnixToolRuntime::Runtime runtime;
    QCOMPARE(installPublished(Group::Video, &runtime), QString());
    // The call succeeds but hands back the existing folder instead of making another one with the
    // same content.
    QCOMPARE(runtime.directory, previous);
    QVERIFY(Fixture::state(m_video.userDir) == before);
}

void TestToolRuntimeInstall::refusesOlderReleaseThanInstalled()
{
    // Looked up before another process installed a newer one.
    m_server->publish(Fixture::videoRelease(false));
    // The older release and its files stay in memory while the server moves on to the newer one.
    QList<QByteArray> olderFiles;
    UnixToolRuntime::Release older;
    QCOMPARE(lookUpPublished(Group::Video, &older, &olderFiles), QString());
    m_server->publish(Fixture::videoRelease(true));
    UnixToolRuntime::Runtime newer;
    QCOMPARE(installPublished(Group::Video, &newer), QString());
    const Fixture::State before = Fixture::state(m_video.userDir);

    // The files themselves are intact and match their release. The refusal rests on what is
    // installed at this moment, not on what was known at the lookup.
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::install(m_video, older, olderFiles); }),
             QStringLiteral("A newer runtime is already installed; check for updates again"));
    QVERIFY(Fixture::state(m_video.userDir) == before);
}

void TestToolRuntimeInstall::refusesVideoRelease_data()
{
    QTest::addColumn<VideoCase>("kind");
    QTest::addColumn<QString>("error"); // the message starts with it

    const QString mismatch = QStringLiteral("Package checksum mismatch");
    const QString incomplete = QStringLiteral("Incomplete download set");
    const QString layout = QStringLiteral("Unexpected Deno archive layout");
    QTest::newRow("yt-dlp differs from its sum") << VideoCase::WrongSum << mismatch;
    QTest::newRow("Deno archive truncated") << VideoCase::TruncatedFile << mismatch;
    QTest::newRow("one file") << VideoCase::OneFile << incomplete;
    QTest::newRow("three files") << VideoCase::ThreeFiles << incomplete;
    QTest::newRow("release for another platform") << VideoCase::OtherPlatform
                                                  << "Wrong runtime target";
    QTest::newRow("deno inside a folder") << VideoCase::DenoInFolder << layout;
    QTest::newRow("deno with a neighbour") << VideoCase::DenoWithNeighbour << layout;
    QTest::newRow("deno a folder") << VideoCase::DenoFolderOnly << layout;
    // The entry has the expected name, so it passes the layout check and is stopped by the
    // validation of the programs.
    QTest::newRow("deno a symbolic link") << VideoCase::DenoAsLink << ValidationFailed;
    // The expected text starts with the path of unzip, so the failure is the one reported for that
    // program.
    QTest::newRow("Deno archive not a ZIP") << VideoCase::NotAZip << "/usr/bin/unzip: ";
    // The script prints the right version, so the version output alone must not be enough to
    // accept a program.
    QTest::newRow("yt-dlp a script") << VideoCase::YtDlpScript << ValidationFailed;
    QTest::newRow("yt-dlp of another version") << VideoCase::YtDlpOtherVersion
                                               << ValidationFailed;
    QTest::newRow("deno for another processor") << VideoCase::DenoForOtherProcessor
                                                << ValidationFailed;
}

void TestToolRuntimeInstall::refusesVideoRelease()
{
    QFETCH(VideoCase, kind);
    QFETCH(QString, error);

    const QString previous = installPrevious(Group::Video);
    QVERIFY(!previous.isEmpty());
    const Fixture::State before = Fixture::state(m_video.userDir);

    ToolReleaseServer::VideoRelease published = Fixture::videoRelease(true);
    const QByteArray deno = Fixture::deno(true);
    // Offset 18 is the low byte of the machine field in a little-endian ELF header. The high byte
    // is 0 for both processors (0x003E and 0x00B7), so changing this one byte is enough.
    QByteArray otherProcessor = deno;
    otherProcessor[18] = char(0xB7); // the AArch64 machine (x86-64 hosts) ...
    if (UnixToolRuntime::platformTag().endsWith(QLatin1String("arm64")))
        otherProcessor[18] = char(0x3E); // ... or the x86-64 one
    // These changes are made before publishing, so the lookup sees them as the regular release.
    switch (kind) {
    case VideoCase::DenoInFolder:
        published.denoArchive = TestArchive::zip({Member::file("bin/deno", deno, 0755)});
        break;
    case VideoCase::DenoWithNeighbour:
        published.denoArchive = TestArchive::zip(
            {Member::file("deno", deno, 0755), Member::file("README.md", "read me")});
        break;
    case VideoCase::DenoFolderOnly:
        published.denoArchive = TestArchive::zip({Member::directory("deno/")});
        break;
    case VideoCase::DenoAsLink:
        published.denoArchive = TestArchive::zip({Member::symbolicLink("deno", "/bin/true")});
        break;
    case VideoCase::NotAZip:
        published.denoArchive = "not a ZIP archive";
        break;
    case VideoCase::YtDlpScript:
        published.ytDlp = "#!/bin/sh\necho " + Fixture::YtDlpNew.toUtf8() + "\n";
        break;
    case VideoCase::YtDlpOtherVersion:
        // The older program under the newer release's version: the file runs, but reports another
        // version than the release promises.
        published.ytDlp = Fixture::ytDlp(false);
        break;
    case VideoCase::DenoForOtherProcessor:
        published.denoArchive = TestArchive::zip({Member::file("deno", otherProcessor, 0755)});
        break;
    // The remaining cases publish the good release and are spoiled after the lookup, further down.
    default:
        break;
    }
    m_server->publish(published);

    QList<QByteArray> files;
    UnixToolRuntime::Release release;
    // The lookup has to succeed for each kind, so that the refusal below can come only from
    // install.
    QCOMPARE(lookUpPublished(Group::Video, &release, &files), QString());
    // The files come in a fixed order: yt-dlp at index 0, the Deno archive at index 1.
    if (kind == VideoCase::WrongSum)
        files[0] = damaged(files.at(0));
    else if (kind == VideoCase::TruncatedFile)
        files[1].chop(100);
    else if (kind == VideoCase::OneFile)
        files.removeLast();
    else if (kind == VideoCase::ThreeFiles)
        files.append(files.at(0));
    else if (kind == VideoCase::OtherPlatform)
        release.platform = otherProcessorPlatform();

    const QString message =
        runtimeFailure([&] { UnixToolRuntime::install(m_video, release, files); });
    QVERIFY2(message.startsWith(error), qPrintable(message));
    // The pointer still names the previous runtime; no staging folder, no lock,
    // no new runtime folder is left.
    QVERIFY(Fixture::state(m_video.userDir) == before);
    // Comparing folders is not enough for the user of the runtime: selection must still lead to
    // the previous one.
    QCOMPARE(UnixToolRuntime::select(m_video, Group::Video, true).directory, previous);
}

void TestToolRuntimeInstall::refusedTargetWritesNothing_data()
{
    QTest::addColumn<QString>("userDir"); // empty: the test's
    QTest::addColumn<bool>("otherPlatform");

    QTest::newRow("release for another processor") << QString() << true;
    // Uses the release of the right platform, so that only the folder can be the reason for the
    // refusal.
    QTest::newRow("relative user folder") << "relative/YT-DLP" << false;
}

void TestToolRuntimeInstall::refusedTargetWritesNothing()
{
    QFETCH(QString, userDir);
    QFETCH(bool, otherPlatform);

    m_server->publish(Fixture::videoRelease(true));
    QList<QByteArray> files;
    UnixToolRuntime::Release release;
    QCOMPARE(lookUpPublished(Group::Video, &release, &files), QString());
    UnixToolRuntime::Paths paths = m_video;
    // An empty column keeps the absolute folder of the test.
    if (!userDir.isEmpty())
        paths.userDir = userDir;
    if (otherPlatform)
        release.platform = otherProcessorPlatform();

    // A relative folder would be created below the working directory. Moving that into the
    // temporary folder keeps a stray folder out of the source tree and lets the last check find
    // it.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString message =
        runtimeFailure([&] { UnixToolRuntime::install(paths, release, files); });
    // Restored before the message is compared, because a failed comparison leaves the function at
    // once and later tests would run in the wrong directory.
    QVERIFY(QDir::setCurrent(current));
    QCOMPARE(message, QStringLiteral("Wrong runtime target"));
    // No runtime was installed beforehand, so the folder does not exist yet; the target is checked
    // before even that folder is made.
    QVERIFY(!QFileInfo::exists(m_video.userDir));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("relative")));
}

void TestToolRuntimeInstall::refusesWhileAnotherUpdateRuns()
{
    // Nothing has been installed yet, so the folder for the lock file has to be made here.
    QVERIFY(QDir().mkpath(m_video.userDir));
    const QString lockPath = m_video.userDir + QStringLiteral("/update.lock");
    LockHolder holder;
    QVERIFY(holder.hold(lockPath));

    m_server->publish(Fixture::videoRelease(true));
    QList<QByteArray> files;
    UnixToolRuntime::Release release;
    QCOMPARE(lookUpPublished(Group::Video, &release, &files), QString());
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::install(m_video, release, files); }),
             QStringLiteral("Another tool update is running"));
    // Only the other process's lock is there: the refused installation neither removed it nor
    // added a folder.
    QCOMPARE(Fixture::state(m_video.userDir).entries, QStringList({"update.lock"}));

    // Once the other process lets go, the same installation goes through.
    QVERIFY(holder.release());
    // The same release and files are used again, so the lock was the only obstacle.
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::install(m_video, release, files); }), QString());
    QVERIFY(!QFileInfo::exists(lockPath));
}

void TestToolRuntimeInstall::unwrittenPointerRemovesNewRuntime()
{
    // A folder where the pointer goes: the new runtime cannot be pointed at.
    QVERIFY(QDir().mkpath(m_video.userDir + QStringLiteral("/current.json")));
    m_server->publish(Fixture::videoRelease(true));

    UnixToolRuntime::Runtime runtime;
    const QString message = installPublished(Group::Video, &runtime);
    QVERIFY2(message.startsWith(QStringLiteral("Cannot write ")), qPrintable(message));
    // This entry is the folder made at the start. With no runtime folder beside it, the new
    // runtime was removed after the pointer could not be written.
    QCOMPARE(Fixture::state(m_video.userDir).entries, QStringList({"current.json"}));
}

void TestToolRuntimeInstall::installsTorRuntime()
{
    const QString previous = installPrevious(Group::Tor);
    QVERIFY(!previous.isEmpty());

    m_server->publish(Fixture::torRelease(true));
    UnixToolRuntime::Runtime runtime;
    QCOMPARE(installPublished(Group::Tor, &runtime), QString());

    // The group has its own user folder and its own pointer, apart from those of the video tools.
    QCOMPARE(pointedName(m_tor.userDir), QFileInfo(runtime.directory).fileName());
    QCOMPARE(runtime.executable, runtime.directory + QStringLiteral("/tor"));
    // Tor is a single program; only the video group fills the companion.
    QVERIFY(runtime.companion.isEmpty());
    QCOMPARE(runtime.versions, QJsonObject({{"tor", Fixture::TorNew}}));
    QCOMPARE(QFile::permissions(runtime.executable), Executable);
    QVERIFY(versionOutput(runtime.executable).contains(Fixture::TorNew.toUtf8()));
    // The bundle's "tor" folder is the top; "data" and "docs" below it; the
    // archive itself is not kept.
    QStringList names;
    // Each line is a name and a value parted by a space. The first field is the whole name as long
    // as no name has a space, which holds for the names expected here.
    for (const QString &line : Fixture::files(runtime.directory))
        names.append(line.section(QLatin1Char(' '), 0, 0));
    QCOMPARE(names, QStringList({"data/geoip", "data/geoip6", "docs/Licenses/Tor.txt",
                                 "libevent-2.1.so.7", "manifest.json",
                                 "pluggable_transports/pt_config.json", "tor"}));
    QVERIFY(QFileInfo::exists(previous + QStringLiteral("/tor")));
    // The pointer, the previous runtime and the new one.
    QCOMPARE(Fixture::state(m_tor.userDir).entries.size(), 3);
}

void TestToolRuntimeInstall::installedTorKeepsNoSetIdBit()
{
    // The tests run as root, where tar would otherwise restore the bit.
    QList<Member> bundle = Fixture::torBundle(Fixture::tor(true));
    // Index 1 of the bundle is the tor program. Mode 04755 is the usual 0755 with the set-user-ID
    // bit on top.
    bundle[1] = Member::file("tor/tor", Fixture::tor(true), 04755);
    m_server->publish(Fixture::torRelease(true, bundle));
    UnixToolRuntime::Runtime runtime;
    QCOMPARE(installPublished(Group::Tor, &runtime), QString());
    // Read with stat, because Qt's permission flags have no value for the set-ID bits.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(runtime.executable).constData(), &info), 0);
    QCOMPARE(info.st_mode & (S_ISUID | S_ISGID), mode_t(0));
    // Clearing the bits must not cost the program its execute right.
    QVERIFY(info.st_mode & S_IXUSR);
}

void TestToolRuntimeInstall::refusesTorBundle_data()
{
    QTest::addColumn<QList<Member>>("bundle");
    QTest::addColumn<QString>("error"); // the message starts with it

    // Most rows add one bad member to this good bundle, so that the member alone explains the
    // refusal.
    const QList<Member> good = Fixture::torBundle(Fixture::tor(true));
    const QString unsafe = QStringLiteral("Unsafe Tor archive path");
    const QString links = QStringLiteral("Tor archive links are not permitted");
    const QString escaped = QStringLiteral("escaped");
    // The planted names that aim outside end in "escaped", and refusesTorBundle searches the whole
    // temporary folder for that ending.
    QTest::newRow("climbing path")
        << good + QList<Member>{Member::file("tor/../../../escaped", "x")} << unsafe;
    QTest::newRow("climbing at the start") << QList<Member>{Member::file("../escaped", "x")} + good
                                           << unsafe;
    QTest::newRow("absolute path") << good + QList<Member>{Member::file("/escaped", "x")}
                                   << unsafe;
    QTest::newRow("line feed in a name") << good + QList<Member>{Member::file("tor/a\nb", "x")}
                                         << unsafe;
    QTest::newRow("backslash") << good + QList<Member>{Member::file("tor\\..\\escaped", "x")}
                               << unsafe;
    QTest::newRow("symbolic link")
        << good + QList<Member>{Member::symbolicLink("tor/libtor.so", "/etc/passwd")} << links;
    // Links are refused in the data folder as well, not just beside the program.
    QTest::newRow("symbolic link in data")
        << good + QList<Member>{Member::symbolicLink("data/torrc", "../../../escaped")} << links;
    // A hard link is refused even though it points to a member of the same bundle.
    QTest::newRow("hard link") << good + QList<Member>{Member::hardLink("tor/tor-copy", "tor/tor")}
                               << links;

    QList<Member> withoutTor = good;
    // Takes out the tor program and leaves the rest. The lack shows when the program is to be made
    // executable.
    withoutTor.removeAt(1);
    QTest::newRow("no tor program") << withoutTor << "Cannot set executable permission";
    QList<Member> withoutDocs = good;
    withoutDocs.removeIf([](const Member &member) { return member.name.startsWith("docs"); });
    // The message starts with the path of tar: a bundle without the docs folder fails there and
    // not in the path checks.
    QTest::newRow("no docs") << withoutDocs << "/usr/bin/tar: ";
    QTest::newRow("empty archive") << QList<Member>() << "Invalid Tor archive listing";
    QList<Member> olderTor = good;
    // The bundle is well formed and the program runs, but it reports the older version under the
    // newer release.
    olderTor[1] = Member::file("tor/tor", Fixture::tor(false), 0755);
    QTest::newRow("tor of another version") << olderTor << ValidationFailed;
    QList<Member> script = good;
    // As with yt-dlp, the right version text from a script does not make it an acceptable program.
    script[1] = Member::file("tor/tor", "#!/bin/sh\necho Tor version " + Fixture::TorNew.toUtf8(),
                             0755);
    QTest::newRow("tor a script") << script << ValidationFailed;
}

void TestToolRuntimeInstall::refusesTorBundle()
{
    QFETCH(QList<Member>, bundle);
    QFETCH(QString, error);

    const QString previous = installPrevious(Group::Tor);
    QVERIFY(!previous.isEmpty());
    const Fixture::State before = Fixture::state(m_tor.userDir);

    m_server->publish(Fixture::torRelease(true, bundle));
    QList<QByteArray> files;
    UnixToolRuntime::Release release;
    // The bad bundle must pass the lookup, so that install is what refuses it.
    QCOMPARE(lookUpPublished(Group::Tor, &release, &files), QString());
    const QString message =
        runtimeFailure([&] { UnixToolRuntime::install(m_tor, release, files); });
    QVERIFY2(message.startsWith(error), qPrintable(message));

    // Holds for the rows that fail late as well: a bundle refused after unpacking leaves no
    // staging folder behind.
    QVERIFY(Fixture::state(m_tor.userDir) == before);
    QCOMPARE(UnixToolRuntime::select(m_tor, Group::Tor, true).directory, previous);
    // Nothing of a refused bundle lands anywhere, inside or outside the folder.
    QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // The System filter makes the walk list broken symbolic links too, which Qt would otherwise
    // leave out.
    while (it.hasNext())
        QVERIFY2(!it.next().endsWith(QLatin1String("escaped")), qPrintable(it.filePath()));
}

void TestToolRuntimeInstall::isSafeArchivePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");

    QTest::newRow("file") << "tor/tor" << true;
    QTest::newRow("folder") << "docs/Licenses/" << true;
    // Only a part that is exactly ".." climbs. "..hidden" and "a..b" merely contain the dots, so a
    // plain search for ".." would refuse too much.
    QTest::newRow("dots inside names") << "tor/..hidden/a..b" << true;
    QTest::newRow("single dot") << "./tor" << true;
    QTest::newRow("empty parts") << "tor//tor" << true;
    QTest::newRow("climbing") << "tor/../../x" << false;
    QTest::newRow("only climbing") << ".." << false;
    // This path would end at the top of the archive and not above it, yet it is refused: a ".."
    // part is not weighed against the folders before it.
    QTest::newRow("climbing at the end") << "tor/.." << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    // A backslash is an ordinary character in Unix file names but is refused all the same.
    QTest::newRow("backslash") << "tor\\tor" << false;
}

void TestToolRuntimeInstall::isSafeArchivePath()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(UnixToolRuntime::isSafeArchivePath(path), safe);
}

// Written out instead of using QTEST_GUILESS_MAIN, because the program has a second role that must
// be settled before the tests start.
int main(int argc, char *argv[])
{
    // A result of 0 or more is the exit code of a run as lock holder and ends the program here. A
    // negative one means an ordinary test run.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestToolRuntimeInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolruntimeinstall.moc"
