// Runtime inspection and selection: which folder counts as a runtime, and which
// of the product copy and the user's copy is used.
#include "testfiles.h"
#include "toolruntimefolder.h"

#include "toolruntime/unixtoolruntime.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Group = UnixToolRuntime::Group;
using Origin = UnixToolRuntime::Origin;

namespace {

// The four version strings and the matching program paths come from build definitions. The
// product-or-user rows rely on each New string comparing higher than its Old one.
const QString YtDlpOld = QStringLiteral(TOOLFIXTURE_YTDLP_OLD_VERSION);
const QString YtDlpNew = QStringLiteral(TOOLFIXTURE_YTDLP_NEW_VERSION);
const QString DenoOld = QStringLiteral(TOOLFIXTURE_DENO_OLD_VERSION);
const QString DenoNew = QStringLiteral(TOOLFIXTURE_DENO_NEW_VERSION);

// Any string other than YtDlpOld gives the new program, an empty or mistyped one included, so
// callers pass one of the two constants.
QString ytDlpFixture(const QString &version)
{
    return version == YtDlpOld ? QStringLiteral(TOOLFIXTURE_YTDLP_OLD_PATH)
                               : QStringLiteral(TOOLFIXTURE_YTDLP_NEW_PATH);
}

// Falls back like ytDlpFixture: whatever is not DenoOld gets the new program.
QString denoFixture(const QString &version)
{
    return version == DenoOld ? QStringLiteral(TOOLFIXTURE_DENO_OLD_PATH)
                              : QStringLiteral(TOOLFIXTURE_DENO_NEW_PATH);
}

// A video runtime whose programs report the versions its manifest records.
void layVideo(const QString &directory, const QString &ytDlp, const QString &deno)
{
    // Program and claimed version come from the same argument, so they cannot disagree here. Tests
    // that need a false claim call ToolRuntimeFolder::layVideo themselves.
    ToolRuntimeFolder::layVideo(directory, ytDlpFixture(ytDlp), ytDlp, denoFixture(deno), deno);
}

// Text that does not parse as JSON gives an empty object, not a test failure.
QJsonObject readManifest(const QString &directory)
{
    return QJsonDocument::fromJson(readFile(directory + "/manifest.json")).object();
}

// QVERIFY returns from this helper only. After a failed write the calling test is marked as failed
// but still runs on.
void writeManifestObject(const QString &directory, const QJsonObject &manifest)
{
    QVERIFY(writeFile(directory + "/manifest.json", QJsonDocument(manifest).toJson()));
}

// Works on its own copy of the manifest and changes only letter case, so each entry still spells
// the same hexadecimal digits.
QJsonObject withUppercaseHashes(QJsonObject manifest)
{
    QJsonObject files = manifest.value("files").toObject();
    for (auto file = files.begin(); file != files.end(); ++file)
        file.value() = file.value().toString().toUpper();
    // value() returned a copy of the nested object, so the changed one has to be put back under
    // the same key.
    manifest.insert("files", files);
    return manifest;
}

// Lets a test look at the result of select or inspect in one expression. An empty string is how
// these tests recognise that no usable runtime was found.
QString executable(const UnixToolRuntime::Runtime &runtime)
{
    return runtime.executable;
}

} // namespace

// Each test lays runtime folders inside a temporary folder, then asks UnixToolRuntime what it
// makes of them. Slots ending in _data supply the rows for the slot of the same name without that
// ending.
class TestUnixToolRuntimeSelection : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void inspectsAVideoRuntime();
    void inspectsATorRuntime();
    void foreignOrTamperedFolderIsNotUsed_data();
    void foreignOrTamperedFolderIsNotUsed();
    void validationRunsTheTools_data();
    void validationRunsTheTools();
    void scriptOnlyInTheProductCopy();
    void packagedYtDlpAsProductCopy();

    void productOrUser_data();
    void productOrUser();
    void brokenPointerLeavesTheProductCopy_data();
    void brokenPointerLeavesTheProductCopy();
    void emptyPathsSelectNothing();
    void needsUpdate_data();
    void needsUpdate();

private:
    // Builds a path only and creates nothing, so a test decides itself which folders exist.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    UnixToolRuntime::Paths paths() const;

    // Held by pointer so that init can replace it. Destroying a QTemporaryDir deletes the folder
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this by name before each test function and before each data row.
void TestUnixToolRuntimeSelection::init()
{
    // Assigning a new folder deletes the previous one, so no row sees a runtime, manifest or
    // pointer left by the row before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

UnixToolRuntime::Paths TestUnixToolRuntimeSelection::paths() const
{
    // Neither folder exists until a test lays something there. The last part of the user path
    // matters to the "climbing up" pointer row, which leaves the folder and enters it again by
    // that name.
    return {path("product/YT-DLP"), path("user/YT-DLP"), UnixToolRuntime::platformTag()};
}

void TestUnixToolRuntimeSelection::inspectsAVideoRuntime()
{
    const QString directory = path("runtime");
    // One old and one new version, so that mixing up the two programs' versions would show in the
    // comparison.
    layVideo(directory, YtDlpOld, DenoNew);
    // The programs report what the manifest claims, so running them must not change the result.
    for (bool validate : {false, true}) {
        const UnixToolRuntime::Runtime runtime = UnixToolRuntime::inspect(
            directory, Group::Video, UnixToolRuntime::platformTag(), validate);
        QCOMPARE(runtime.directory, directory);
        QCOMPARE(runtime.executable, directory + "/yt-dlp");
        QCOMPARE(runtime.companion, directory + "/deno");
        QCOMPARE(runtime.versions, ToolRuntimeFolder::videoVersions(YtDlpOld, DenoNew));
    }
}

// The bundle's data and docs folders are part of the runtime and of its manifest.
void TestUnixToolRuntimeSelection::inspectsATorRuntime()
{
    const QString directory = path("tor-runtime");
    // The extra files are laid before the manifest is written. A file that arrives later counts as
    // foreign, as the "file added" row of the next test shows.
    QVERIFY(putFile(directory + "/data/geoip", "geo"));
    QVERIFY(putFile(directory + "/docs/LICENSE", "licence"));
    const QJsonObject versions{{"tor", TOOLFIXTURE_TOR_NEW_VERSION}};
    ToolRuntimeFolder::lay(directory, Group::Tor, {{"tor", TOOLFIXTURE_TOR_NEW_PATH}}, versions);

    const UnixToolRuntime::Runtime runtime =
        UnixToolRuntime::inspect(directory, Group::Tor, UnixToolRuntime::platformTag(), true);
    QCOMPARE(runtime.executable, directory + "/tor");
    // This group has a single program, so there is no second path to report.
    QVERIFY(runtime.companion.isEmpty());
    QCOMPARE(runtime.versions, versions);
    // The same intact folder is refused when asked for as the other group, even though its tools
    // are not run.
    QVERIFY(UnixToolRuntime::inspect(directory, Group::Video, UnixToolRuntime::platformTag(),
                                     false)
                .executable.isEmpty());

    // "licence" and "changed" are both seven bytes long, so the file size stays the same and only
    // a check of the content can notice the change. That check is expected without validation too.
    QVERIFY(writeFile(directory + "/docs/LICENSE", "changed"));
    QVERIFY(UnixToolRuntime::inspect(directory, Group::Tor, UnixToolRuntime::platformTag(), false)
                .executable.isEmpty());
}

// Each change makes the folder unusable even without running its tools.
void TestUnixToolRuntimeSelection::foreignOrTamperedFolderIsNotUsed_data()
{
    // The row's name doubles as its value and picks the branch in the test. A text that matches no
    // branch would leave the folder intact, and the final check would then fail instead of passing
    // unnoticed.
    QTest::addColumn<QString>("change");
    for (const char *change :
         {"file deleted", "file added", "hidden file added", "byte changed", "schema 2",
          "schema as text", "group tor", "other platform", "uppercase hashes", "no manifest",
          "manifest not JSON", "symbolic link added", "deno not executable",
          "deno version missing", "deno replaced by a folder"}) {
        QTest::newRow(change) << QString::fromLatin1(change);
    }
}

void TestUnixToolRuntimeSelection::foreignOrTamperedFolderIsNotUsed()
{
    QFETCH(QString, change);
    const QString directory = path("runtime");
    layVideo(directory, YtDlpOld, DenoOld);
    // Read before anything is changed, so the manifest branches alter one entry of an otherwise
    // valid object.
    QJsonObject manifest = readManifest(directory);
    const QString platform = UnixToolRuntime::platformTag();
    // The untouched folder must be accepted first. Otherwise the refusal at the end could have
    // some cause other than the change.
    QVERIFY(!UnixToolRuntime::inspect(directory, Group::Video, platform, false)
                 .executable.isEmpty());

    if (change == "file deleted") {
        QVERIFY(QFile::remove(directory + "/deno"));
    } else if (change == "file added") {
        QVERIFY(writeFile(directory + "/notes.txt", "extra"));
    } else if (change == "hidden file added") {
        // Covers two things at once: a name starting with a dot, and a file that lies one folder
        // deeper than the programs.
        QVERIFY(putFile(directory + "/sub/.cache", "extra"));
    } else if (change == "byte changed") {
        QByteArray bytes = readFile(directory + "/yt-dlp");
        // Flips the lowest bit of the last byte. The length stays the same, so a comparison of
        // sizes alone would miss it.
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 1);
        QVERIFY(writeFile(directory + "/yt-dlp", bytes));
    } else if (change == "schema 2" || change == "schema as text") {
        // The number 2 tests the value, the string "1" tests the JSON type: a digit in quotes is
        // not accepted as a number.
        manifest.insert("schemaVersion", change == "schema 2" ? QJsonValue(2) : QJsonValue("1"));
        writeManifestObject(directory, manifest);
    } else if (change == "group tor") {
        manifest.insert("group", "tor");
        writeManifestObject(directory, manifest);
    } else if (change == "other platform") {
        // Picks a tag that differs from the running platform: linux-arm64 on linux-x64, and
        // linux-x64 everywhere else.
        manifest.insert("platform", platform == "linux-x64" ? "linux-arm64" : "linux-x64");
        writeManifestObject(directory, manifest);
    } else if (change == "uppercase hashes") {
        // The files still match these hashes in value, so the refusal shows that the spelling in
        // the manifest counts as well.
        writeManifestObject(directory, withUppercaseHashes(manifest));
    } else if (change == "no manifest") {
        QVERIFY(QFile::remove(directory + "/manifest.json"));
    } else if (change == "manifest not JSON") {
        QVERIFY(writeFile(directory + "/manifest.json", "schemaVersion: 1"));
    } else if (change == "symbolic link added") {
        // The link leads to a program of this very runtime, so its target is harmless and the link
        // itself is the reason for the refusal.
        QVERIFY(QFile::link(directory + "/yt-dlp", directory + "/yt-dlp-link"));
    } else if (change == "deno not executable") {
        // The content, and with it the hash, is unchanged. Only the right to execute is gone.
        QVERIFY(QFile::setPermissions(directory + "/deno", QFile::ReadOwner | QFile::WriteOwner));
    } else if (change == "deno version missing") {
        // Replaces the whole versions object, so yt-dlp keeps its correct entry and only deno's is
        // missing.
        manifest.insert("versions", QJsonObject{{"yt-dlp", YtDlpOld}});
        writeManifestObject(directory, manifest);
    } else if (change == "deno replaced by a folder") {
        QVERIFY(QFile::remove(directory + "/deno"));
        QVERIFY(putFile(directory + "/deno/deno", readFile(TOOLFIXTURE_DENO_OLD_PATH)));
        // The manifest is written anew to describe the changed folder. The refusal then comes from
        // deno not being a file, not from a list that no longer fits.
        UnixToolRuntime::writeManifest(directory, Group::Video, platform,
                                       ToolRuntimeFolder::videoVersions(YtDlpOld, DenoOld));
    }
    // One expectation serves all rows. Validation is off, so none of the refusals may depend on
    // starting a program.
    QVERIFY(UnixToolRuntime::inspect(directory, Group::Video, platform, false)
                .executable.isEmpty());
}

// Validation starts each tool and tests its format; without it the manifest is
// trusted.
void TestUnixToolRuntimeSelection::validationRunsTheTools_data()
{
    // The claims go into the manifest, while the first column picks the program that is really
    // laid. The deno program is the old one in every row, so a DenoNew claim is false.
    QTest::addColumn<QString>("ytDlp"); // "old", "new", "foreign processor" or "script"
    QTest::addColumn<QString>("ytDlpClaim");
    QTest::addColumn<QString>("denoClaim");
    QTest::addColumn<bool>("validated");

    // The only row in which both claims are true and both files are programs for this machine.
    QTest::newRow("versions as reported") << "old" << YtDlpOld << DenoOld << true;
    QTest::newRow("claims a newer yt-dlp") << "old" << YtDlpNew << DenoOld << false;
    QTest::newRow("claims an older yt-dlp") << "new" << YtDlpOld << DenoOld << false;
    QTest::newRow("claims another deno") << "old" << YtDlpOld << DenoNew << false;
    QTest::newRow("yt-dlp for another processor")
        << "foreign processor" << YtDlpOld << DenoOld << false;
    QTest::newRow("yt-dlp as a script") << "script" << YtDlpOld << DenoOld << false;
}

void TestUnixToolRuntimeSelection::validationRunsTheTools()
{
    QFETCH(QString, ytDlp);
    QFETCH(QString, ytDlpClaim);
    QFETCH(QString, denoClaim);
    QFETCH(bool, validated);
    // Every value but "new" starts from the old program. The two special cases below then put
    // their own file in its place.
    QString program = ytDlpFixture(ytDlp == "new" ? YtDlpNew : YtDlpOld);
    if (ytDlp == "foreign processor") {
        QByteArray bytes = readFile(program);
        // In an ELF file, byte 18 begins the field that names the processor. Writing the value for
        // the other of the two platforms leaves a file that looks like a program but cannot run
        // here.
        bytes[18] = UnixToolRuntime::platformTag() == "linux-arm64" ? char(0x3E) : char(0xB7);
        program = writeTestFile(*m_dir, "foreign-yt-dlp", bytes);
    } else if (ytDlp == "script") {
        // The script prints exactly the claimed version, so it is turned down for its format and
        // not for its answer.
        program = writeTestFile(*m_dir, "script-yt-dlp", "#!/bin/sh\necho " + YtDlpOld.toUtf8());
    }
    const QString directory = path("runtime");
    // The altered program is laid together with a fresh manifest, so its hash matches. Without
    // this the check without validation would already refuse the folder.
    ToolRuntimeFolder::layVideo(directory, program, ytDlpClaim, denoFixture(DenoOld), denoClaim);
    const QString platform = UnixToolRuntime::platformTag();

    // Without validation even the false claims pass, because only the files and the manifest are
    // compared.
    QCOMPARE(UnixToolRuntime::inspect(directory, Group::Video, platform, false).executable,
             directory + "/yt-dlp");
    QCOMPARE(UnixToolRuntime::inspect(directory, Group::Video, platform, true).executable,
             validated ? directory + "/yt-dlp" : QString());
}

// The product copy may be a package's script; the same script installed as the
// user's runtime is refused when validated.
void TestUnixToolRuntimeSelection::scriptOnlyInTheProductCopy()
{
    const QString script =
        writeTestFile(*m_dir, "script-yt-dlp", "#!/bin/sh\necho " + YtDlpNew.toUtf8() + "\n");
    // The local variable hides the method of the same name, hence the explicit this.
    const UnixToolRuntime::Paths paths = this->paths();
    ToolRuntimeFolder::layVideo(paths.productDir, script, YtDlpNew, denoFixture(DenoOld), DenoOld);
    // Stating the product origin is what permits the script. The next call inspects the same
    // folder with the default origin and is refused.
    QCOMPARE(UnixToolRuntime::inspect(paths.productDir, Group::Video, paths.platform, true,
                                      Origin::Product)
                 .executable,
             paths.productDir + "/yt-dlp");
    QVERIFY(UnixToolRuntime::inspect(paths.productDir, Group::Video, paths.platform, true)
                .executable.isEmpty());
    // select has to pass on the product allowance by itself, since its caller names no origin.
    QCOMPARE(UnixToolRuntime::select(paths, Group::Video, true).directory, paths.productDir);

    const QString name = ToolRuntimeFolder::newRuntimeName();
    // QDir::rename does not create missing parent folders, so the user's folder has to exist
    // before the move.
    QVERIFY(QDir().mkpath(paths.userDir));
    // Moving instead of copying leaves no product copy behind. If the user's copy is refused,
    // nothing remains to select and the result is empty.
    QVERIFY(QDir().rename(paths.productDir, paths.userDir + "/" + name));
    ToolRuntimeFolder::point(paths.userDir, name);
    QVERIFY(executable(UnixToolRuntime::select(paths, Group::Video, true)).isEmpty());
}

// The copy the build lays out from the distribution's yt-dlp, a Python script.
void TestUnixToolRuntimeSelection::packagedYtDlpAsProductCopy()
{
    const QString packaged = QStringLiteral("/usr/bin/yt-dlp");
    // Depends on the machine, so the test is skipped, not failed, where the package is absent.
    if (!QFile::exists(packaged))
        QSKIP("the distribution's yt-dlp is not installed");
    QProcess probe;
    probe.start(packaged, {"--version"});
    // Also false if the program could not be started, so a broken installation fails here and not
    // in a later comparison.
    QVERIFY(probe.waitForFinished(60000));
    // The version is asked for at run time because it changes with the distribution. The line end
    // is trimmed, as the manifest must hold the bare version.
    const QString version = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    QVERIFY(!version.isEmpty());

    const UnixToolRuntime::Paths paths = this->paths();
    ToolRuntimeFolder::layVideo(paths.productDir, packaged, version, denoFixture(DenoOld), DenoOld);
    const UnixToolRuntime::Runtime runtime = UnixToolRuntime::select(paths, Group::Video, true);
    QCOMPARE(runtime.executable, paths.productDir + "/yt-dlp");
    QCOMPARE(runtime.versions.value("yt-dlp").toString(), version);
}

// The user's copy wins only if neither program is older and at least one is newer. A tie goes to
// the product copy, and so does a mix such as a newer yt-dlp with an older deno.
void TestUnixToolRuntimeSelection::productOrUser_data()
{
    QTest::addColumn<QString>("productYtDlp"); // empty: no such copy
    QTest::addColumn<QString>("productDeno");
    QTest::addColumn<QString>("userYtDlp");
    QTest::addColumn<QString>("userDeno");
    QTest::addColumn<QString>("chosen"); // "product", "user" or ""

    QTest::newRow("equal versions") << YtDlpOld << DenoOld << YtDlpOld << DenoOld << "product";
    QTest::newRow("user newer in both") << YtDlpOld << DenoOld << YtDlpNew << DenoNew << "user";
    QTest::newRow("user yt-dlp newer, deno equal")
        << YtDlpOld << DenoOld << YtDlpNew << DenoOld << "user";
    QTest::newRow("user deno newer, yt-dlp equal")
        << YtDlpOld << DenoOld << YtDlpOld << DenoNew << "user";
    QTest::newRow("user yt-dlp newer, deno older")
        << YtDlpOld << DenoNew << YtDlpNew << DenoOld << "product";
    QTest::newRow("user older") << YtDlpNew << DenoNew << YtDlpOld << DenoOld << "product";
    QTest::newRow("only the user's copy") << "" << "" << YtDlpOld << DenoOld << "user";
    QTest::newRow("only the product copy") << YtDlpOld << DenoOld << "" << "" << "product";
    QTest::newRow("neither") << "" << "" << "" << "" << "";
}

void TestUnixToolRuntimeSelection::productOrUser()
{
    QFETCH(QString, productYtDlp);
    QFETCH(QString, productDeno);
    QFETCH(QString, userYtDlp);
    QFETCH(QString, userDeno);
    QFETCH(QString, chosen);
    const UnixToolRuntime::Paths paths = this->paths();
    // An empty version means that the folder is not laid at all, which differs from a folder with
    // an empty claim.
    if (!productYtDlp.isEmpty())
        layVideo(paths.productDir, productYtDlp, productDeno);
    // The name is made even when no user copy is laid. It is then not compared with anything,
    // because such rows do not expect "user".
    const QString userRuntime = paths.userDir + "/" + ToolRuntimeFolder::newRuntimeName();
    if (!userYtDlp.isEmpty()) {
        layVideo(userRuntime, userYtDlp, userDeno);
        // Laying the folder is not enough: select finds the user's runtime through this pointer.
        ToolRuntimeFolder::point(paths.userDir, QFileInfo(userRuntime).fileName());
    }
    const QString expected = chosen == "product" ? paths.productDir
                             : chosen == "user"  ? userRuntime
                                                 : QString();
    // All claims are true in these rows, so both ways of checking must choose the same folder.
    for (bool validate : {false, true})
        QCOMPARE(UnixToolRuntime::select(paths, Group::Video, validate).directory, expected);
}

// Whatever current.json holds, only a bare runtime name inside the user's
// folder is followed.
void TestUnixToolRuntimeSelection::brokenPointerLeavesTheProductCopy_data()
{
    QTest::addColumn<QString>("pointer"); // %1: the user's valid runtime name, %2: its path
    QTest::addColumn<bool>("followed");

    // Passing "%1" to arg puts the placeholder back into the text. The test fills it in later,
    // once the random runtime name is known.
    const QString object = QStringLiteral("{\"directory\": \"%1\"}");
    QTest::newRow("the runtime's name") << object.arg("%1") << true;
    QTest::newRow("a path below") << object.arg("sub/%1") << false;
    // Leads back to the same valid runtime, so it is refused for its form and not because the
    // target is missing.
    QTest::newRow("climbing up") << object.arg("../YT-DLP/%1") << false;
    QTest::newRow("absolute path") << object.arg("%2") << false;
    QTest::newRow("capital letters") << object.arg("RUNTIME-%1") << false;
    QTest::newRow("a staging folder") << object.arg("stage-a1b2c3") << false;
    // Well formed as a name, but no such folder is laid.
    QTest::newRow("a runtime that is not there")
        << object.arg("runtime-00000000-0000-0000-0000-000000000000") << false;
    QTest::newRow("a symbolic link to the runtime") << object.arg("link") << false;
    QTest::newRow("no directory") << "{}" << false;
    // The correct name, but bare and without the JSON object around it.
    QTest::newRow("not JSON") << "%1" << false;
}

void TestUnixToolRuntimeSelection::brokenPointerLeavesTheProductCopy()
{
    QFETCH(QString, pointer);
    QFETCH(bool, followed);
    const UnixToolRuntime::Paths paths = this->paths();
    layVideo(paths.productDir, YtDlpOld, DenoOld);
    const QString name = ToolRuntimeFolder::newRuntimeName();
    const QString userRuntime = paths.userDir + "/" + name;
    // Newer than the product copy in both programs, so it is chosen whenever the pointer is
    // followed. Falling back to the product copy therefore shows that the pointer was refused.
    layVideo(userRuntime, YtDlpNew, DenoNew);
    // A link named like a runtime, pointing at the valid one.
    const QString link = ToolRuntimeFolder::newRuntimeName();
    QVERIFY(QFile::link(userRuntime, paths.userDir + "/" + link));
    QString content = pointer;
    content.replace("%1", name).replace("%2", userRuntime);
    // Must come after the name has been filled in, because it looks for "RUNTIME-" followed by
    // that name and turns the pair into the name in capitals.
    content.replace("RUNTIME-" + name, name.toUpper());
    // The quotes are part of the search, so only the row whose entire entry is "link" is changed.
    content.replace("\"link\"", "\"" + link + "\"");
    QVERIFY(writeFile(paths.userDir + "/current.json", content.toUtf8()));

    // Validation is off, so no tool has to run and the pointer alone decides the outcome.
    QCOMPARE(UnixToolRuntime::select(paths, Group::Video, false).directory,
             followed ? userRuntime : paths.productDir);
}

void TestUnixToolRuntimeSelection::emptyPathsSelectNothing()
{
    // Joined with "/yt-dlp", an empty folder path would name a file in the root folder. Empty
    // paths must give an empty runtime instead.
    QVERIFY(executable(UnixToolRuntime::select({}, Group::Video, true)).isEmpty());
    QVERIFY(executable(UnixToolRuntime::inspect({}, Group::Video, "linux-x64", true)).isEmpty());
}

// An update is due if there is no runtime or if any one program of the release is newer. Unlike
// the choice between two copies, an older companion in the release does not prevent it.
void TestUnixToolRuntimeSelection::needsUpdate_data()
{
    // The group travels as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QJsonObject>("installedVersions");
    QTest::addColumn<QJsonObject>("releaseVersions");
    QTest::addColumn<bool>("update");

    const int video = int(Group::Video);
    const auto versions = &ToolRuntimeFolder::videoVersions;
    QTest::newRow("no runtime") << video << false << QJsonObject()
                                << versions("2025.01.15", "2.1.4") << true;
    QTest::newRow("equal") << video << true << versions("2025.01.15", "2.1.4")
                           << versions("2025.01.15", "2.1.4") << false;
    QTest::newRow("runtime newer") << video << true << versions("2025.06.30.1", "2.3.1")
                                   << versions("2025.06.30", "2.1.4") << false;
    QTest::newRow("yt-dlp newer, deno older") << video << true << versions("2025.06.30", "2.1.4")
                                              << versions("2025.01.15", "2.3.1") << true;
    // A missing fourth number ranks below a present one: 2025.06.30 is older than 2025.06.30.1.
    QTest::newRow("fourth number in the release") << video << true
                                                  << versions("2025.06.30", "2.1.4")
                                                  << versions("2025.06.30.1", "2.1.4") << true;
    // As text, "2.10.0" sorts before "2.9.1" because 1 comes before 9, and an update would be
    // asked for. As numbers, 10 is greater than 9.
    QTest::newRow("compared as numbers, not text") << video << true
                                                   << versions("2025.01.15", "2.10.0")
                                                   << versions("2025.01.15", "2.9.1") << false;
    QTest::newRow("deno version missing") << video << true << QJsonObject{{"yt-dlp", "2025.01.15"}}
                                          << versions("2025.01.15", "2.1.4") << true;
    // An empty version is treated like a missing one: it cannot be shown to be current, so the
    // release is wanted.
    QTest::newRow("deno version empty") << video << true << versions("2025.01.15", "")
                                        << versions("2025.01.15", "2.1.4") << true;
    QTest::newRow("tor older") << int(Group::Tor) << true << QJsonObject{{"tor", "0.4.8.13"}}
                               << QJsonObject{{"tor", "0.4.8.16"}} << true;
    QTest::newRow("tor equal") << int(Group::Tor) << true << QJsonObject{{"tor", "0.4.8.16"}}
                               << QJsonObject{{"tor", "0.4.8.16"}} << false;
}

void TestUnixToolRuntimeSelection::needsUpdate()
{
    QFETCH(int, group);
    QFETCH(bool, installed);
    QFETCH(QJsonObject, installedVersions);
    QFETCH(QJsonObject, releaseVersions);
    QFETCH(bool, update);
    UnixToolRuntime::Runtime runtime;
    if (installed) {
        // Nothing is laid at these paths. The answer has to come from the fields of the two
        // structures, not from the disk.
        runtime.directory = path("runtime");
        runtime.executable = runtime.directory + "/yt-dlp";
    }
    runtime.versions = installedVersions;
    UnixToolRuntime::Release release;
    release.group = Group(group);
    release.versions = releaseVersions;
    QCOMPARE(UnixToolRuntime::needsUpdate(runtime, release), update);
}

// Creates a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestUnixToolRuntimeSelection)
#include "tst_unixtoolruntimeselection.moc"
