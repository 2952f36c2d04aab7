// The tool runtime's model: platform tag, paths of a group, the manifest with
// the hash of every file, and the atomic file writes.
#include "testfiles.h"
#include "toolruntimefolder.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "toolruntime/unixtoolruntime.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using Group = UnixToolRuntime::Group;

// The paths under test come from process-wide variables, so init() saves them and cleanup() puts
// them back. Qt Test calls both around every row of a table, which keeps a row's folders from
// reaching the next one.
class TestUnixToolRuntimeLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void platformTagNamesThisSystem();
    void pathsOfAGroup();
    void pathsNeedSafeFolders_data();
    void pathsNeedSafeFolders();
    void describe_data();
    void describe();

    void manifestListsEveryFileButItself();
    void fileHashesRefusals();
    void hashesAgreeWithSha256sum();
    void writeBytesReplacesAtomically();

private:
    // The folder is shared by the whole run, so a test that creates something picks a name no
    // other test uses. The name "missing" appears in two tests and must never be created.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Values found by init(), held only for cleanup().
    QString m_appData;
    QString m_domain;
    QString m_installData;
};

void TestUnixToolRuntimeLayout::init()
{
    QVERIFY(m_dir.isValid());
    m_appData = FileSystemUtil::AppDataDir;
    m_domain = SystemVars::GetInstance()->domainName;
    m_installData = FileSystemUtil::InstallDataDir;
}

void TestUnixToolRuntimeLayout::cleanup()
{
    // cleanup() also runs after a failed check, where the test function has returned early, so the
    // variables are restored here and not at the end of the tests.
    FileSystemUtil::AppDataDir = m_appData;
    SystemVars::GetInstance()->domainName = m_domain;
    FileSystemUtil::InstallDataDir = m_installData;
}

void TestUnixToolRuntimeLayout::platformTagNamesThisSystem()
{
    // This is the architecture Qt was built for, not the one the kernel reports. Qt's names x86_64
    // and arm64 map to x64 and arm64 in the tag.
    const QString architecture = QSysInfo::buildCpuArchitecture();
    const QString expected = architecture == QLatin1String("x86_64") ? QStringLiteral("linux-x64")
                             : architecture == QLatin1String("arm64")
                                 ? QStringLiteral("linux-arm64")
                                 : QStringLiteral("linux-unsupported");
    QCOMPARE(UnixToolRuntime::platformTag(), expected);
    // Expected to hold whichever of the three tags applies.
    QVERIFY(UnixToolRuntime::enabled());
}

void TestUnixToolRuntimeLayout::pathsOfAGroup()
{
    // This test creates neither folder; it is about how the paths are put together.
    FileSystemUtil::AppDataDir = path(QStringLiteral("appdata"));
    FileSystemUtil::InstallDataDir = path(QStringLiteral("install"));
    SystemVars::GetInstance()->domainName = QStringLiteral("acme.example");

    const UnixToolRuntime::Paths video = UnixToolRuntime::paths(Group::Video);
    // The product copy sits directly under the install folder. The user's copy has the domain name
    // in between, so two domains do not share one.
    QCOMPARE(video.productDir, path(QStringLiteral("install/YT-DLP")));
    QCOMPARE(video.userDir, path(QStringLiteral("appdata/acme.example/YT-DLP")));
    QCOMPARE(video.platform, UnixToolRuntime::platformTag());

    // The group alone decides the last folder: YT-DLP for Video, tor for Tor.
    const UnixToolRuntime::Paths tor = UnixToolRuntime::paths(Group::Tor);
    QCOMPARE(tor.productDir, path(QStringLiteral("install/tor")));
    QCOMPARE(tor.userDir, path(QStringLiteral("appdata/acme.example/tor")));
}

void TestUnixToolRuntimeLayout::pathsNeedSafeFolders_data()
{
    QTest::addColumn<QString>("appData");
    QTest::addColumn<QString>("domain");

    // In each row one of the two values is unacceptable and the other is fine, so the refusal can
    // be traced to it.
    QTest::newRow("relative application data") << "relative/appdata" << "acme";
    QTest::newRow("no application data") << "" << "acme";
    QTest::newRow("empty domain") << "/abs" << "";
    QTest::newRow("domain starting with a dot") << "/abs" << ".acme";
    // Joined as it is, this would give /abs/../YT-DLP, a folder outside the application data.
    QTest::newRow("domain climbing up") << "/abs" << "..";
    // A separator would turn the domain into two folder levels.
    QTest::newRow("domain with a separator") << "/abs" << "acme/evil";
    // The literal holds a single backslash, which is refused although Linux allows it in a file
    // name.
    QTest::newRow("domain with a backslash") << "/abs" << "acme\\evil";
}

void TestUnixToolRuntimeLayout::pathsNeedSafeFolders()
{
    QFETCH(QString, appData);
    QFETCH(QString, domain);
    FileSystemUtil::AppDataDir = appData;
    SystemVars::GetInstance()->domainName = domain;

    const UnixToolRuntime::Paths paths = UnixToolRuntime::paths(Group::Video);
    // A refusal empties all three fields, including the product folder, which does not depend on
    // the values set here. Callers recognise it by the empty paths.
    QVERIFY(paths.productDir.isEmpty());
    QVERIFY(paths.userDir.isEmpty());
    QVERIFY(paths.platform.isEmpty());
}

void TestUnixToolRuntimeLayout::describe_data()
{
    QTest::addColumn<QJsonObject>("versions");
    QTest::addColumn<QString>("text");

    // No versions give an empty text, not the video text with blanks.
    QTest::newRow("nothing") << QJsonObject() << "";
    QTest::newRow("video") << ToolRuntimeFolder::videoVersions("2025.06.30", "2.3.1")
                           << "yt-dlp 2025.06.30 / Deno 2.3.1";
    // A missing version leaves its place empty, so the text ends in a space after "Deno".
    QTest::newRow("yt-dlp alone") << QJsonObject{{"yt-dlp", "2025.06.30"}}
                                  << "yt-dlp 2025.06.30 / Deno ";
    // The tor entry is looked at first; when it is present its bare number is the whole text.
    QTest::newRow("tor wins over the rest")
        << QJsonObject{{"tor", "0.4.8.16"}, {"yt-dlp", "2025.06.30"}} << "0.4.8.16";
}

void TestUnixToolRuntimeLayout::describe()
{
    QFETCH(QJsonObject, versions);
    QFETCH(QString, text);
    QCOMPARE(UnixToolRuntime::describe(versions), text);
}

// The top-level manifest is the only file left out: one in a subfolder, hidden
// files and nested files all count.
void TestUnixToolRuntimeLayout::manifestListsEveryFileButItself()
{
    // One program, a hidden file, a nested file and a manifest.json below the top level, so that
    // each kind shows up in the list.
    const QString runtime = path(QStringLiteral("runtime"));
    QVERIFY(putFile(runtime + "/tor", "tor program"));
    QVERIFY(putFile(runtime + "/.hidden", "hidden"));
    QVERIFY(putFile(runtime + "/docs/manifest.json", "{}"));
    QVERIFY(putFile(runtime + "/data/geo/geoip", "geo"));
    // Only files are recorded, so this folder must leave no trace in the manifest.
    QVERIFY(QDir().mkpath(runtime + "/empty-folder"));
    const QJsonObject versions{{"tor", "0.4.8.16"}};

    // The platform is written as passed, so the test can use linux-x64 on any host.
    UnixToolRuntime::writeManifest(runtime, Group::Tor, QStringLiteral("linux-x64"), versions);

    const QJsonObject manifest =
        QJsonDocument::fromJson(readFile(runtime + "/manifest.json")).object();
    QCOMPARE(manifest.value("schemaVersion"), QJsonValue(1));
    QCOMPARE(manifest.value("group").toString(), QStringLiteral("tor"));
    QCOMPARE(manifest.value("platform").toString(), QStringLiteral("linux-x64"));
    QCOMPARE(manifest.value("versions").toObject(), versions);
    const QJsonObject files = manifest.value("files").toObject();
    // QJsonObject returns its keys sorted, so the expected list is sorted as well. The extra
    // parentheses keep the preprocessor from splitting the braces at their commas.
    QCOMPARE(files.keys(), (QStringList{".hidden", "data/geo/geoip", "docs/manifest.json", "tor"}));
    QCOMPARE(files.value("tor").toString(), sha256sum(runtime + "/tor"));
    QCOMPARE(files.value("docs/manifest.json").toString(), sha256sum(runtime + "/docs/manifest.json"));

    // Written again, the old manifest is not hashed into the new one.
    UnixToolRuntime::writeManifest(runtime, Group::Tor, QStringLiteral("linux-x64"), versions);
    // Equality with the first manifest is the proof: a hashed manifest would add a "manifest.json"
    // entry to the files.
    QCOMPARE(QJsonDocument::fromJson(readFile(runtime + "/manifest.json")).object(), manifest);
}

void TestUnixToolRuntimeLayout::fileHashesRefusals()
{
    QCOMPARE(runtimeFailure([this] { UnixToolRuntime::fileHashes(path("missing")); }),
             QStringLiteral("Invalid runtime directory"));

    // The top-level manifest and a folder without files do not count as content, so this runtime
    // is empty although the folder is not.
    const QString onlyManifest = path(QStringLiteral("only-manifest"));
    QVERIFY(putFile(onlyManifest + "/manifest.json", "{}"));
    QVERIFY(QDir().mkpath(onlyManifest + "/folder"));
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::fileHashes(onlyManifest); }),
             QStringLiteral("Empty runtime"));

    const QString linked = path(QStringLiteral("linked"));
    QVERIFY(putFile(linked + "/yt-dlp", "program"));
    QVERIFY(QDir().mkpath(linked + "/lib"));
    // The link lies one level down beside a valid program: a single link anywhere in the tree is
    // enough to refuse the whole runtime.
    QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), linked + "/lib/escape"));
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::fileHashes(linked); }),
             QStringLiteral("Runtime symlinks are not permitted"));
    // writeManifest() passes on the refusal of the hashing, and the check below shows that no
    // manifest was written before it.
    QCOMPARE(runtimeFailure([&] {
                 UnixToolRuntime::writeManifest(linked, Group::Video, "linux-x64", {});
             }),
             QStringLiteral("Runtime symlinks are not permitted"));
    QVERIFY(!QFile::exists(linked + "/manifest.json"));
}

// Large and empty files hash like sha256sum, in lowercase.
void TestUnixToolRuntimeLayout::hashesAgreeWithSha256sum()
{
    const QString empty = writeTestFile(m_dir, QStringLiteral("empty"), QByteArray());
    // 3 * 1048576 + 17 = 3145745 bytes: too much for one small buffer, and the odd 17 bytes leave
    // a partial block at the end.
    const QString large = writeTestFile(m_dir, QStringLiteral("large"),
                                        QByteArray(3 * 1024 * 1024 + 17, 'x'));
    QCOMPARE(UnixToolRuntime::sha256File(empty), sha256sum(empty));
    QCOMPARE(UnixToolRuntime::sha256File(large), sha256sum(large));
    const QString missing = path(QStringLiteral("missing"));
    // Hashing and reading have messages of their own, both ending in the full path.
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::sha256File(missing); }),
             QStringLiteral("Cannot hash ") + missing);
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::readBytes(missing); }),
             QStringLiteral("Cannot read ") + missing);
}

void TestUnixToolRuntimeLayout::writeBytesReplacesAtomically()
{
    // The target exists beforehand, so this is a replacement and not a first write.
    const QString target = path(QStringLiteral("atomic/current.json"));
    QVERIFY(putFile(target, "old"));
    UnixToolRuntime::writeBytes(target, "new content");
    QCOMPARE(UnixToolRuntime::readBytes(target), QByteArray("new content"));
    // Hidden files are listed too, so a temporary file left beside the target would show up here.
    QCOMPARE(QDir(path(QStringLiteral("atomic"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{"current.json"});

    // A folder standing where the save file would be renamed to cannot be replaced.
    const QString blocked = path(QStringLiteral("blocked"));
    // putFile makes "blocked" a folder by placing a file in it, so the write below aims at a
    // folder that is not empty.
    QVERIFY(putFile(blocked + "/inside", "kept"));
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::writeBytes(blocked, "x"); }),
             QStringLiteral("Cannot write ") + blocked);
    // The failed write must leave what was there untouched.
    QCOMPARE(readFile(blocked + "/inside"), QByteArray("kept"));
    // writeBytes() does not create missing parent folders; the caller has to do that first.
    const QString noFolder = path(QStringLiteral("no/such/folder/file"));
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::writeBytes(noFolder, "x"); }),
             QStringLiteral("Cannot write ") + noFolder);
}

// The moc include must follow the class, since the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestUnixToolRuntimeLayout)
#include "tst_unixtoolruntimelayout.moc"
