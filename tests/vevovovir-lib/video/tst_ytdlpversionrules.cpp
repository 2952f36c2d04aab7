// The version rules of the yt-dlp updater, its version cache, the version probes
// and the preparation of the per-user yt-dlp and Deno copies, on real programs.
#include "video/ytdlpupdater.h"
#include "video/ytdlpusercopy.h"

#include "foundation/filesystemutil.h"

#include "logcapture.h"
#include "testfiles.h"
#include "ytdlpfixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace YtDlpFixtures;

namespace {

// The fixture paths arrive as compile-time macros. Each old and new pair is told apart in the
// tests by comparing file contents with these originals, so the programs of a pair must differ in
// bytes as well as in version.
const QString YtDlpOld = QStringLiteral(TOOLFIXTURE_YTDLP_OLD_PATH);
const QString YtDlpNew = QStringLiteral(TOOLFIXTURE_YTDLP_NEW_PATH);
const QString DenoOld = QStringLiteral(TOOLFIXTURE_DENO_OLD_PATH);
const QString DenoNew = QStringLiteral(TOOLFIXTURE_DENO_NEW_PATH);

// The shipped and the per-user folder of one test, each with yt-dlp and deno.
struct Copies
{
    // Owns the whole tree and deletes it on destruction. The tests declare Copies before the
    // updater, so the updater is destroyed first and the folders outlive it. Only the root exists
    // at the start: "shipped" and "user/YT-DLP" appear when a test puts something there.
    QTemporaryDir root;
    QString shippedYtDlp() const { return root.filePath(QStringLiteral("shipped/yt-dlp")); }
    QString shippedDeno() const { return root.filePath(QStringLiteral("shipped/deno")); }
    QString userYtDlp() const { return root.filePath(QStringLiteral("user/YT-DLP/yt-dlp")); }
    QString userDeno() const { return root.filePath(QStringLiteral("user/YT-DLP/deno")); }
    // Lists folders as well as files, so that a leftover of either kind beside the programs fails
    // a comparison. QDir sorts by name by default, which is why the tests can expect "deno" before
    // "yt-dlp".
    QStringList userFiles() const
    {
        return QDir(QFileInfo(userYtDlp()).path()).entryList(QDir::Files | QDir::Dirs
                                                              | QDir::NoDotAndDotDot);
    }
};

// Waits until the updater's preparation of the per-user copy has ended.
void waitForPreparation(YtDlpUpdater &updater)
{
    // The macro keeps processing events while it polls, so results delivered through the event
    // loop can still change the status. The text must match the updater's status exactly; if it
    // differed, the wait would end at once, before the preparation was over.
    QTRY_VERIFY_WITH_TIMEOUT(updater.statusText() != QStringLiteral("Preparing yt-dlp..."),
                             120000);
}

} // namespace

// Checks the updater from the bottom up: first the pure text rules for versions, then the cache
// file that stores a normalized version, then the probes that run a program and read its version,
// and last the seeding that relies on those versions to choose between shipped and per-user
// copies. Qt Test runs each slot once per row of the matching _data slot. Each test builds its own
// temporary folders, so none depends on files left by another.
class TestYtDlpVersionRules : public QObject
{
    Q_OBJECT

private slots:
    void normalizeVersion_data();
    void normalizeVersion();
    void extractVersionFromText_data();
    void extractVersionFromText();
    void extractReleaseVersion_data();
    void extractReleaseVersion();
    void compareVersions_data();
    void compareVersions();

    void versionCacheRoundTrip();
    void versionCacheEmptyVersionWritesNothing();
    void versionCacheUnwritableKeepsOldAndWarns();
    void constructionShowsCachedVersion();

    void probesReadFixturePrograms_data();
    void probesReadFixturePrograms();
    void probeGivesUpOnHangingProgram();
    void userFolderFollowsAppDataDir();

    void seedsMissingUserCopy();
    void seedsByVersion_data();
    void seedsByVersion();
    void replacesUnreadableUserCopy();
    void keepsUserCopyWhenShippedIsUnreadable();
    void sidecarByModificationTime_data();
    void sidecarByModificationTime();
    void sidecarByVersion_data();
    void sidecarByVersion();
    void failedReplacementKeepsUserCopy_data();
    void failedReplacementKeepsUserCopy();
};

void TestYtDlpVersionRules::normalizeVersion_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Traced: trimming gives "yt-dlp v2025.01.02", dropping the name gives "v2025.01.02", and
    // dropping the v gives "2025.01.02".
    QTest::newRow("blanks, name, v, date") << "  yt-dlp v2025.01.02  " << "2025.01.02";
    QTest::newRow("upper-case V stays") << "  yt-dlp V2025.01.02  " << "V2025.01.02";
    QTest::newRow("stable channel") << "stable@2025.01.02" << "2025.01.02";
    QTest::newRow("leading v") << "v2025.01.02" << "2025.01.02";
    // The build part survives here, unlike in extractReleaseVersion, which cuts a version back to
    // its date.
    QTest::newRow("nightly with build part") << "nightly@2025.01.02.232520" << "2025.01.02.232520";
    // This row and the next fix the order of the steps: the channel is removed before the name.
    // With the name in front, the channel is not at the start when it is looked for, and it is not
    // looked for again afterwards.
    QTest::newRow("channel then name") << "stable@yt-dlp v2025.01.02" << "2025.01.02";
    QTest::newRow("name before channel keeps channel") << "yt-dlp stable@2025.01.02"
                                                       << "stable@2025.01.02";
    QTest::newRow("prefix case matters") << "Stable@2025.01.02" << "Stable@2025.01.02";
    QTest::newRow("only one v removed") << "vv1.2" << "v1.2";
    QTest::newRow("blanks only") << "   " << "";
}

void TestYtDlpVersionRules::normalizeVersion()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(YtDlpUpdater::normalizeVersion(input), expected);
}

void TestYtDlpVersionRules::extractVersionFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The later date comes first in this text, so a rule that picked the highest version would
    // return 2025.03.01 and fail.
    QTest::newRow("position decides, not the date")
        << "Current version: stable@2025.03.01\nLatest version: stable@2024.12.31"
        << "2024.12.31";
    QTest::newRow("last of several") << "stable@2024.01.01 then nightly@2025.02.03" << "2025.02.03";
    QTest::newRow("plain --version output") << "2025.01.02\n" << "2025.01.02";
    // Extraction from text wants two-digit parts, while compareVersions accepts "2025.1.2" as
    // equal to "2025.01.02".
    QTest::newRow("one-digit month is no version") << "yt-dlp 2025.1.2" << "";
    QTest::newRow("no version") << "Python 3.11 is required" << "";
    QTest::newRow("empty") << "" << "";
}

void TestYtDlpVersionRules::extractVersionFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(YtDlpUpdater::extractVersionFromText(text), expected);
}

void TestYtDlpVersionRules::extractReleaseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("channel prefix") << "  stable@2025.01.02\n" << "2025.01.02";
    QTest::newRow("last date wins") << "2025.01.02\nUpdated yt-dlp to 2025.02.03" << "2025.02.03";
    QTest::newRow("build part dropped") << "2025.06.30.1" << "2025.06.30";
    QTest::newRow("none") << "error: unknown option" << "";
}

void TestYtDlpVersionRules::extractReleaseVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The leading :: is needed: inside this member the plain name would find the test slot itself,
    // which takes no argument.
    QCOMPARE(::extractReleaseVersion(text), expected);
}

void TestYtDlpVersionRules::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("newer year") << "2025.01.02" << "2024.12.31" << 1;
    QTest::newRow("older day") << "2025.01.01" << "2025.01.02" << -1;
    // A missing part counts as 0, so this compares 2025.01.02.1 with 2025.01.02.0.
    QTest::newRow("build part is newer") << "2025.01.02.1" << "2025.01.02" << 1;
    QTest::newRow("leading zeros") << "2025.1.2" << "2025.01.02" << 0;
    // As text "10" sorts before "9"; as numbers 10 is greater, so 2.10.0 is the newer one.
    QTest::newRow("numeric, not textual") << "2.10.0" << "2.9.6" << 1;
    QTest::newRow("prefixes ignored") << "stable@2025.01.02" << "v2025.01.02" << 0;
    QTest::newRow("against empty") << "2025.01.02" << "" << 1;
    QTest::newRow("empty against version") << "" << "2025.01.02" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
    // 99999999999 is above the largest 32-bit int, 2147483647, so the part becomes 0 and both
    // sides read as 2025.0.
    QTest::newRow("part beyond int counts 0") << "2025.99999999999" << "2025.0" << 0;
}

void TestYtDlpVersionRules::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int result = YtDlpUpdater::compareVersions(a, b);
    // Only the sign of the result is compared, so the function may return any positive or negative
    // number: 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
    QCOMPARE((result > 0) - (result < 0), sign);
}

void TestYtDlpVersionRules::versionCacheRoundTrip()
{
    Copies copies;
    YtDlpUpdater updater(copies.shippedYtDlp(), copies.userYtDlp());
    // Construction starts the preparation, so it has to end before the test handles the same
    // folder and cache file.
    waitForPreparation(updater);
    QVERIFY(QDir().mkpath(QFileInfo(copies.userYtDlp()).path()));
    QCOMPARE(updater.versionCachePath(),
             QFileInfo(copies.userYtDlp()).dir().filePath(QStringLiteral("yt-dlp.version")));
    // No cache file has been written yet, and a missing one reads as an empty version.
    QCOMPARE(updater.readCachedVersion(), QString());
    // Writing normalizes first: the blanks and "stable@" go, and the file holds the bare version
    // with a newline.
    updater.writeCachedVersion(QStringLiteral(" stable@2025.01.02 "));
    QCOMPARE(readFile(updater.versionCachePath()), QByteArray("2025.01.02\n"));
    QCOMPARE(updater.readCachedVersion(), QStringLiteral("2025.01.02"));
    // Reading normalizes too and uses just the first line, so "v2025.03.04 " becomes "2025.03.04"
    // and the second line has no effect.
    QVERIFY(writeFile(updater.versionCachePath(), "v2025.03.04 \nignored\n"));
    QCOMPARE(updater.readCachedVersion(), QStringLiteral("2025.03.04"));
}

void TestYtDlpVersionRules::versionCacheEmptyVersionWritesNothing()
{
    Copies copies;
    YtDlpUpdater updater(copies.shippedYtDlp(), copies.userYtDlp());
    waitForPreparation(updater);
    QVERIFY(QDir().mkpath(QFileInfo(copies.userYtDlp()).path()));
    QVERIFY(writeFile(updater.versionCachePath(), "2025.01.02\n"));
    // This normalizes to nothing: trimmed to "stable@v", then "v", then an empty string. An empty
    // version must leave the stored one in place.
    updater.writeCachedVersion(QStringLiteral(" stable@v "));
    QCOMPARE(readFile(updater.versionCachePath()), QByteArray("2025.01.02\n"));
}

void TestYtDlpVersionRules::versionCacheUnwritableKeepsOldAndWarns()
{
    Copies copies;
    YtDlpUpdater updater(copies.shippedYtDlp(), copies.userYtDlp());
    waitForPreparation(updater);
    // A folder in the cache's place can be neither replaced nor read.
    QVERIFY(QDir().mkpath(updater.versionCachePath()));
    // Starts after the preparation and the blocking folder, so that the single expected warning
    // comes from the write below.
    LogCapture log;
    updater.writeCachedVersion(QStringLiteral("2025.01.02"));
    QCOMPARE(log.messagesContaining(QStringLiteral("Failed to open yt-dlp version cache")).size(),
             1);
    QVERIFY(QFileInfo(updater.versionCachePath()).isDir());
    QCOMPARE(updater.readCachedVersion(), QString());
}

void TestYtDlpVersionRules::constructionShowsCachedVersion()
{
    Copies copies;
    // The cache must exist before the updater is constructed, since the constructor is what reads
    // it. The "stable@" prefix shows that the version displayed is the normalized one.
    QVERIFY(putFile(QFileInfo(copies.userYtDlp()).dir().filePath(QStringLiteral("yt-dlp.version")),
                    "stable@2025.01.02\n"));
    YtDlpUpdater updater(copies.shippedYtDlp(), copies.userYtDlp());
    QCOMPARE(updater.currentVersion(), QStringLiteral("2025.01.02"));
    // No events have been processed since construction, so the status still shows the preparation
    // as running.
    QCOMPARE(updater.statusText(), QStringLiteral("Preparing yt-dlp..."));
    waitForPreparation(updater);
    // A cached version does not stand in for the program: neither folder holds a yt-dlp, so the
    // final status reports it as not found.
    QCOMPARE(updater.statusText(), QStringLiteral("yt-dlp not found: %1")
                                       .arg(QDir::toNativeSeparators(copies.userYtDlp())));
}

void TestYtDlpVersionRules::probesReadFixturePrograms_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: the yt-dlp and Deno fixtures
    QTest::addColumn<QString>("ytDlp");
    QTest::addColumn<QString>("deno");
    QTest::newRow("fixtures") << QByteArray() << TOOLFIXTURE_YTDLP_OLD_VERSION
                              << TOOLFIXTURE_DENO_OLD_VERSION;
    // Both probes run the same script in these rows. Here the version is found although nothing is
    // written to standard output.
    QTest::newRow("version on standard error")
        << QByteArray("echo 'stable@2025.02.03' >&2\n") << "2025.02.03" << "2025.02.03";
    // The Deno probe takes the number after the word "deno", not the first one, 7.7.7. The yt-dlp
    // probe finds no dated version in either line and returns nothing.
    QTest::newRow("deno word decides")
        << QByteArray("echo 'build 7.7.7'; echo 'deno 2.0.1 (stable)'\n") << "" << "2.0.1";
    // The output holds valid versions for both probes, but the exit code 1 makes them discard it.
    QTest::newRow("failing program") << QByteArray("echo 2025.01.02; echo 'deno 2.0.1'; exit 1\n")
                                     << "" << "";
    QTest::newRow("no version printed") << QByteArray("echo usage\n") << "" << "";
}

void TestYtDlpVersionRules::probesReadFixturePrograms()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, ytDlp);
    QFETCH(QString, deno);
    QTemporaryDir dir;
    const QString ytDlpPath = dir.filePath(QStringLiteral("yt-dlp"));
    const QString denoPath = dir.filePath(QStringLiteral("deno"));
    if (script.isEmpty()) {
        QVERIFY(placeProgram(YtDlpOld, ytDlpPath));
        QVERIFY(placeProgram(DenoOld, denoPath));
    } else {
        QVERIFY(writeScript(ytDlpPath, script));
        QVERIFY(writeScript(denoPath, script));
    }
    QCOMPARE(probeYtDlpVersion(ytDlpPath), ytDlp);
    QCOMPARE(probeDenoVersion(denoPath), deno);
    // A program that cannot be started gives an empty version, the same answer as one that fails.
    QCOMPARE(probeYtDlpVersion(dir.filePath(QStringLiteral("missing"))), QString());
}

void TestYtDlpVersionRules::probeGivesUpOnHangingProgram()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("yt-dlp"));
    // exec: the kill must reach the sleeping program itself.
    QVERIFY(writeScript(path, "exec sleep 120\n"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(probeYtDlpVersion(path), QString());
    // The limit of 60000 ms is half of the script's 120 s sleep, so staying below it shows that
    // the probe ended the wait itself.
    QVERIFY2(clock.elapsed() < 60000, "the probe waited for the program's own end");
}

void TestYtDlpVersionRules::userFolderFollowsAppDataDir()
{
    QTemporaryDir dir;
    // AppDataDir is shared by the whole process. It is restored before the checks below because a
    // failing QCOMPARE returns from the function at once and would leave the changed value to
    // later tests.
    const QString saved = FileSystemUtil::AppDataDir;
    FileSystemUtil::AppDataDir = dir.path();
    const QString folder = ytDlpUserFolder();
    FileSystemUtil::AppDataDir = QString();
    const QString fallback = ytDlpUserFolder();
    FileSystemUtil::AppDataDir = saved;
    QCOMPARE(folder, dir.filePath(QStringLiteral("YT-DLP")));
    // The fallback folder depends on the machine, so just its last part and its being absolute are
    // checked.
    QVERIFY(fallback.endsWith(QStringLiteral("/YT-DLP")));
    QVERIFY(QFileInfo(fallback).isAbsolute());
}

void TestYtDlpVersionRules::seedsMissingUserCopy()
{
    Copies copies;
    QVERIFY(placeProgram(YtDlpOld, copies.shippedYtDlp()));
    QVERIFY(placeProgram(DenoOld, copies.shippedDeno()));
    seedUserYtDlp(copies.shippedYtDlp(), copies.userYtDlp());
    QCOMPARE(readFile(copies.userYtDlp()), readFile(YtDlpOld));
    QCOMPARE(readFile(copies.userDeno()), readFile(DenoOld));
    // Shows that the transient files of the replacement, such as yt-dlp.seed, are gone afterwards.
    QCOMPARE(copies.userFiles(), QStringList({QStringLiteral("deno"), QStringLiteral("yt-dlp")}));
    // Equal bytes do not prove that the copy can be run; probing it starts the program and so
    // covers its permissions too.
    QCOMPARE(probeYtDlpVersion(copies.userYtDlp()), QStringLiteral(TOOLFIXTURE_YTDLP_OLD_VERSION));
}

void TestYtDlpVersionRules::seedsByVersion_data()
{
    // Programs in place before the seeding: shipped yt-dlp and Deno, per-user
    // yt-dlp and Deno; then which per-user programs are there afterwards.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // The shipped Deno is newer here and still is not copied: when the per-user yt-dlp is kept,
    // seeding leaves its Deno alone.
    QTest::newRow("self-updated user copy kept, Deno untouched")
        << QStringList{YtDlpOld, DenoNew, YtDlpNew, DenoOld} << QStringList{YtDlpNew, DenoOld};
    QTest::newRow("older user copy replaced, newer Deno copied")
        << QStringList{YtDlpNew, DenoNew, YtDlpOld, DenoOld} << QStringList{YtDlpNew, DenoNew};
    // Once yt-dlp is replaced, Deno is judged by its own version, so a newer per-user Deno is not
    // downgraded along with it.
    QTest::newRow("older user copy replaced, its newer Deno kept")
        << QStringList{YtDlpNew, DenoOld, YtDlpOld, DenoNew} << QStringList{YtDlpNew, DenoNew};
}

void TestYtDlpVersionRules::seedsByVersion()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    Copies copies;
    QVERIFY(placeProgram(before.at(0), copies.shippedYtDlp()));
    QVERIFY(placeProgram(before.at(1), copies.shippedDeno()));
    QVERIFY(placeProgram(before.at(2), copies.userYtDlp()));
    QVERIFY(placeProgram(before.at(3), copies.userDeno()));
    seedUserYtDlp(copies.shippedYtDlp(), copies.userYtDlp());
    QCOMPARE(readFile(copies.userYtDlp()), readFile(after.at(0)));
    QCOMPARE(readFile(copies.userDeno()), readFile(after.at(1)));
    QCOMPARE(copies.userFiles(), QStringList({QStringLiteral("deno"), QStringLiteral("yt-dlp")}));
}

void TestYtDlpVersionRules::replacesUnreadableUserCopy()
{
    Copies copies;
    QVERIFY(placeProgram(YtDlpOld, copies.shippedYtDlp()));
    // The exit code 1 makes the probe return no version. A per-user copy without a version loses
    // to a shipped one that has one.
    QVERIFY(writeScript(copies.userYtDlp(), "echo 'broken install' >&2; exit 1\n"));
    seedUserYtDlp(copies.shippedYtDlp(), copies.userYtDlp());
    QCOMPARE(readFile(copies.userYtDlp()), readFile(YtDlpOld));
}

void TestYtDlpVersionRules::keepsUserCopyWhenShippedIsUnreadable()
{
    Copies copies;
    QVERIFY(writeScript(copies.shippedYtDlp(), "exit 1\n"));
    QVERIFY(writeScript(copies.userYtDlp(), "exit 1\n"));
    const QByteArray before = readFile(copies.userYtDlp());
    seedUserYtDlp(copies.shippedYtDlp(), copies.userYtDlp());
    QCOMPARE(readFile(copies.userYtDlp()), before);
}

void TestYtDlpVersionRules::sidecarByModificationTime_data()
{
    QTest::addColumn<bool>("sourceLater");
    QTest::newRow("source later wins") << true;
    QTest::newRow("target later stays") << false;
}

void TestYtDlpVersionRules::sidecarByModificationTime()
{
    QFETCH(bool, sourceLater);
    Copies copies;
    QVERIFY(placeProgram(YtDlpOld, copies.shippedYtDlp()));
    // Neither script prints a Deno version, so the versions cannot decide and the modification
    // times do.
    QVERIFY(writeScript(copies.shippedDeno(), "echo shipped\n"));
    QVERIFY(writeScript(copies.userDeno(), "echo user\n"));
    // Both times lie in the past and a whole day apart, so the coarse time stamps of some file
    // systems cannot blur the order. They are set after the files are written, since writing would
    // renew them.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-2);
    const QDateTime later = earlier.addDays(1);
    QVERIFY(setModified(copies.shippedDeno(), sourceLater ? later : earlier));
    QVERIFY(setModified(copies.userDeno(), sourceLater ? earlier : later));
    // Asked before the seeding, which may overwrite the target and so change the answer.
    QCOMPARE(sidecarNeedsSeed(copies.shippedDeno(), copies.userDeno()), sourceLater);
    // Takes the two yt-dlp paths and a file name; the Deno copies are found beside them.
    seedUserSidecar(copies.shippedYtDlp(), copies.userYtDlp(), DenoFileName);
    QCOMPARE(readFile(copies.userDeno()).contains("shipped"), sourceLater);
}

void TestYtDlpVersionRules::sidecarByVersion_data()
{
    QTest::addColumn<QString>("source"); // a fixture path, or a script body
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("needed");
    QTest::newRow("newer source") << DenoNew << DenoOld << true;
    QTest::newRow("older source") << DenoOld << DenoNew << false;
    QTest::newRow("equal") << DenoNew << DenoNew << false;
    // "exit 3" yields no version. A side with a known version wins over one without, so the source
    // is copied here and the target is kept in the next row.
    QTest::newRow("only source known") << DenoOld << "exit 3" << true;
    QTest::newRow("only target known") << "exit 3" << DenoOld << false;
    QTest::newRow("no target") << DenoOld << "" << true;
    QTest::newRow("no source") << "" << DenoOld << false;
}

void TestYtDlpVersionRules::sidecarByVersion()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, needed);
    Copies copies;
    // Fixture paths are absolute and start with a slash; other text is taken as a script body,
    // which therefore must not start with one. An empty string places no file and counts as
    // success.
    const auto place = [](const QString &what, const QString &path) {
        if (what.isEmpty())
            return true;
        return what.startsWith(QLatin1Char('/')) ? placeProgram(what, path)
                                                 : writeScript(path, what.toUtf8() + '\n');
    };
    QVERIFY(place(source, copies.shippedDeno()));
    QVERIFY(place(target, copies.userDeno()));
    QCOMPARE(sidecarNeedsSeed(copies.shippedDeno(), copies.userDeno()), needed);
}

void TestYtDlpVersionRules::failedReplacementKeepsUserCopy_data()
{
    QTest::addColumn<QString>("blocked"); // a folder in the place of this transient file
    QTest::addColumn<QString>("message");
    QTest::newRow("seed") << "yt-dlp.seed" << "Failed to seed user yt-dlp from bundled executable";
    QTest::newRow("old") << "yt-dlp.old" << "Failed to prepare old user yt-dlp for replacement";
}

void TestYtDlpVersionRules::failedReplacementKeepsUserCopy()
{
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    Copies copies;
    QVERIFY(placeProgram(YtDlpNew, copies.shippedYtDlp()));
    QVERIFY(placeProgram(YtDlpOld, copies.userYtDlp()));
    const QString blocker = QFileInfo(copies.userYtDlp()).dir().filePath(blocked);
    // The file inside makes the blocking folder non-empty, so a plain removal of a file or an
    // empty folder cannot clear the way.
    QVERIFY(putFile(blocker + QStringLiteral("/keep"), "x"));
    LogCapture log;
    seedUserYtDlp(copies.shippedYtDlp(), copies.userYtDlp());
    QCOMPARE(log.messagesContaining(message).size(), 1);
    // Whichever step fails, the old per-user program must still be in its place, unchanged.
    QCOMPARE(readFile(copies.userYtDlp()), readFile(YtDlpOld));
    // When moving the old copy aside fails, the new copy already prepared as yt-dlp.seed must be
    // removed again. In the "seed" row that name belongs to the blocking folder itself, so its
    // presence is allowed.
    QVERIFY(!QFileInfo::exists(copies.userYtDlp() + QStringLiteral(".seed"))
            || blocked == QStringLiteral("yt-dlp.seed"));
}

// Provides a main with a QCoreApplication, which gives the waiting macros an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestYtDlpVersionRules)
#include "tst_ytdlpversionrules.moc"
