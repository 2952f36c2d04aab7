// The yt-dlp updater on a per-user copy (preparation, version reading, the
// releases API, yt-dlp's self-update, with shell scripts standing in for
// yt-dlp), and on the tool runtime (check and update of its video group), against
// the publishers' sites stood in for by a local HTTPS server.
#include "video/ytdlpupdater.h"
#include "video/ytdlpusercopy.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"
#include "testfiles.h"
#include "toolreleaseserver.h"
#include "toolruntimefixture.h"
#include "toolruntimefolder.h"
#include "ytdlpfixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace YtDlpFixtures;

namespace {

// A function: the server's names are statics of another file.
QByteArray latestTarget()
{
    // Statics of different source files are initialized in no fixed order, so a constant here
    // could be built from a name that does not exist yet.
    return ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::YtDlpRepository);
}
// An upper limit, not a pause: the waits end as soon as their condition holds. It lies above the
// 90 seconds that hangingVersionReadIsKilled() allows, so that test's own bound can report a late
// kill.
constexpr int SettleMs = 120000;

// A yt-dlp stand-in that logs its argument beside itself and runs the given
// shell commands for "--version" and "-U".
QByteArray ytDlpScript(const QByteArray &onVersion, const QByteArray &onUpdate = "exit 2")
{
    // The log lands beside the script that ran: the per-user copy writes user/calls.log, the
    // shipped one would write shipped/calls.log. Calls with "--version" and then "-U" leave two
    // lines in that order. Without an update command given, "-U" exits with 2, so an unexpected
    // update ends as a failure.
    return "echo \"$1\" >> \"$(dirname \"$0\")/calls.log\"\n"
           "case \"$1\" in\n"
           "--version) " + onVersion + " ;;\n"
           "-U) " + onUpdate + " ;;\n"
           "esac\n";
}

QByteArray release(const QByteArray &tag)
{
    return ToolReleaseServer::latestReleaseDocument(QString::fromUtf8(tag));
}

// The places of a shipped and a per-user yt-dlp in a temporary folder that is deleted with the
// object. No file exists until a test writes it: a script at shipped() has to be copied by the
// updater first, one at user() is already in place. Declare it before the updater, so that the
// updater is destroyed while the folder still exists.
struct Copies
{
    QTemporaryDir root;
    QString shipped() const { return root.filePath(QStringLiteral("shipped/yt-dlp")); }
    QString user() const { return root.filePath(QStringLiteral("user/yt-dlp")); }
    // The form in which the status texts show the path.
    QString nativeUser() const { return QDir::toNativeSeparators(user()); }
    // The version the updater remembers beside its copy, as one line such as "2025.01.02\n".
    QString cache() const { return root.filePath(QStringLiteral("user/yt-dlp.version")); }
    QStringList calls() const
    {
        const QString log = QString::fromUtf8(
            readFile(root.filePath(QStringLiteral("user/calls.log"))));
        // "--version\n" splits into the call and an empty piece after the newline; skipping empty
        // parts leaves one entry per call.
        return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

bool isTransient(const QString &status)
{
    // Texts that announce work still under way. The preparation shows its text while busy() is
    // false, so busy() alone cannot tell that the updater has come to rest. A new progress text
    // has to be added here as well, or settle() may return too early.
    return status == QStringLiteral("Preparing yt-dlp...")
        || status == QStringLiteral("Checking yt-dlp...")
        || status == QStringLiteral("Updating yt-dlp...")
        || status == QStringLiteral("Checking yt-dlp and Deno...")
        || status == QStringLiteral("Updating yt-dlp and Deno...");
}

// Until the running check or update, and a preparation it waits for, has ended.
bool settle(YtDlpUpdater &updater)
{
    return SignalWait::until(&updater, &YtDlpUpdater::busyChanged, [&updater] {
        return !updater.busy() && !isTransient(updater.statusText());
    }, SettleMs);
}

} // namespace

// Each test builds its own updater. What the tests share is the release server with its reply and
// request log, and the process-wide folders, domain name and API address; init() puts all of these
// back.
class TestYtDlpUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void checkWaitsForPreparation();
    void checkOutcomes_data();
    void checkOutcomes();
    void checkWhileBusyStartsNothing();
    void hangingVersionReadIsKilled();
    void missingOrFolderPath_data();
    void missingOrFolderPath();
    void plainHttpReleasesApiIsRefused();
    void updateNeedsKnownRelease();
    void selfUpdate_data();
    void selfUpdate();
    void selfUpdateOutputIsLoggedRedacted();

    void productCopyPassesValidation();
    void toolRuntimeCheckThenUpdate();
    void toolRuntimeFailuresAreStatus_data();
    void toolRuntimeFailuresAreStatus();
    void offlineSendsNothing_data();
    void offlineSendsNothing();

private:
    // Points the tool runtime's folders into the test's folder: a product copy of
    // the older fixtures in the installation's data folder and an empty user folder.
    void useRuntimeFolders(const QTemporaryDir &dir);

    // A per-user copy answering "--version" with 2025.01.02 and a finished check
    // against the release tag.
    bool checkedCopy(Copies &copies, YtDlpUpdater *&updater, const QByteArray &onUpdate);

    // This and the next two hold the process-wide values found at the start, which
    // useRuntimeFolders() overwrites and init() restores.
    QString m_appData;
    QString m_domain;
    QString m_installData;
    QTemporaryDir m_settings;
    QString m_githubApi; // as the release server set it
    ToolReleaseServer m_releases;
    // Refers to the HTTP server inside m_releases, so it must stay declared after it: members are
    // initialized in the order of their declaration.
    LocalHttpServer &m_server = m_releases.http();
};

void TestYtDlpUpdater::initTestCase()
{
    m_appData = FileSystemUtil::AppDataDir;
    m_domain = SystemVars::GetInstance()->domainName;
    m_installData = FileSystemUtil::InstallDataDir;
    // The self-update's output goes to the debug log, which one case reads.
    QLoggingCategory::setFilterRules(QStringLiteral("sablonet.video.updater.debug=true"));
    // Has to come before start(): the server enters its address in the settings, and these must be
    // the test's own by then.
    ToolReleaseServer::useSettingsFolder(m_settings.path());
    QVERIFY(m_releases.start());
    // Kept because some tests point the API elsewhere.
    m_githubApi = QSettings().value(QStringLiteral("ToolRuntime/githubApi")).toString();
}

void TestYtDlpUpdater::init()
{
    // Restoring before each test and data row, not at the end of a test, also covers a test that
    // failed and returned halfway.
    FileSystemUtil::AppDataDir = m_appData;
    SystemVars::GetInstance()->domainName = m_domain;
    FileSystemUtil::InstallDataDir = m_installData;
    ToolReleaseServer::setEndpoint(QStringLiteral("githubApi"), m_githubApi);
    // Newer than the 2025.01.02 that most of the scripts report, so a check finds an update unless
    // the test sets another reply.
    m_server.setResponse(latestTarget(), 200, release("2025.02.01"));
    // The tests count requests, so those of the test before must not be among them.
    m_server.clearRequests();
}

void TestYtDlpUpdater::checkWaitsForPreparation()
{
    Copies copies;
    // No per-user copy exists yet; the updater has to make one from the shipped script before it
    // can read a version.
    QVERIFY(writeScript(copies.shipped(), ytDlpScript("echo 2025.01.02")));
    YtDlpUpdater updater(copies.shipped(), copies.user());
    // Asked during the preparation, the check is remembered and runs afterwards without a second
    // call.
    updater.checkForUpdate();
    QCOMPARE(updater.statusText(), QStringLiteral("Preparing yt-dlp..."));
    QVERIFY(!updater.busy());
    QVERIFY(settle(updater));
    QCOMPARE(updater.statusText(), QStringLiteral("Update available"));
    QCOMPARE(updater.currentVersion(), QStringLiteral("2025.01.02"));
    QCOMPARE(updater.latestVersion(), QStringLiteral("2025.02.01"));
    QVERIFY(updater.updateAvailable());
    // Read from the log in the user folder, so it also shows that the copy was run and not the
    // shipped file, and that one run was enough.
    QCOMPARE(copies.calls(), QStringList{QStringLiteral("--version")});
    QCOMPARE(readFile(copies.cache()), QByteArray("2025.01.02\n"));
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    // GitHub's API turns away requests that carry no User-Agent.
    QCOMPARE(requests.first().header("User-Agent"), QByteArray("QtApp"));
    QCOMPARE(requests.first().header("Accept"), QByteArray("application/vnd.github+json"));
}

void TestYtDlpUpdater::checkOutcomes_data()
{
    QTest::addColumn<QByteArray>("onVersion");
    QTest::addColumn<int>("replyStatus");
    QTest::addColumn<QByteArray>("replyBody");
    QTest::addColumn<QString>("status"); // the start of the status text
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("available");
    // The channel name before the @ is not part of the version: 2025.01.02 is what must be
    // reported.
    const QByteArray installed = "echo 'stable@2025.01.02'";
    // The tag's leading v is dropped as well, so both versions are compared and shown as bare
    // dates.
    QTest::newRow("newer release") << installed << 200 << release("v2025.02.01")
                                   << "Update available" << "2025.01.02" << "2025.02.01" << true;
    QTest::newRow("same release") << installed << 200 << release("2025.01.02")
                                  << "Already up to date" << "2025.01.02" << "2025.01.02" << false;
    // The versions differ, yet nothing is offered: an update needs a later release, not merely
    // another one. The older release is still reported as the latest.
    QTest::newRow("older release") << installed << 200 << release("2024.12.31")
                                   << "Already up to date" << "2025.01.02" << "2024.12.31" << false;
    // Valid JSON that even contains a date, but an array; the version must come from a release
    // object.
    QTest::newRow("reply not an object") << installed << 200 << QByteArray("[\"2025.02.01\"]")
                                         << "Invalid response while fetching latest version"
                                         << "2025.01.02" << "" << false;
    // What follows the colon depends on the network layer, so the row gives the fixed beginning.
    QTest::newRow("server error") << installed << 503 << QByteArray("busy")
                                  << "Failed to fetch latest version: " << "2025.01.02" << ""
                                  << false;
    // The program succeeds but prints no date. Its output is quoted in the status without the
    // surrounding blanks.
    QTest::newRow("no date in output") << QByteArray("echo '  yt-dlp (unknown build)  '") << 200
                                       << release("2025.02.01")
                                       << "Failed to read current version: yt-dlp (unknown build)"
                                       << "" << "" << false;
    // The exit code outweighs the output: a usable version is printed, but with exit code 1 it is
    // not taken, and the status quotes standard error.
    QTest::newRow("version read fails")
        << QByteArray("echo 2025.01.02; echo ' ImportError: no module ' >&2; exit 1") << 200
        << release("2025.02.01") << "Failed to read current version: ImportError: no module"
        << "" << "" << false;
}

void TestYtDlpUpdater::checkOutcomes()
{
    QFETCH(QByteArray, onVersion);
    QFETCH(int, replyStatus);
    QFETCH(QByteArray, replyBody);
    QFETCH(QString, status);
    QFETCH(QString, current);
    QFETCH(QString, latest);
    QFETCH(bool, available);
    m_server.setResponse(latestTarget(), replyStatus, replyBody);
    Copies copies;
    QVERIFY(writeScript(copies.user(), ytDlpScript(onVersion)));
    YtDlpUpdater updater(copies.shipped(), copies.user());
    updater.checkForUpdate();
    QVERIFY(settle(updater));
    // Compared by its beginning, because some rows cannot know the end of the text.
    QVERIFY2(updater.statusText().startsWith(status), qPrintable(updater.statusText()));
    QCOMPARE(updater.currentVersion(), current);
    QCOMPARE(updater.latestVersion(), latest);
    QCOMPARE(updater.updateAvailable(), available);
    QVERIFY(!updater.updating());
}

void TestYtDlpUpdater::checkWhileBusyStartsNothing()
{
    Copies copies;
    // The second of sleep keeps the version read open long enough for the further calls to fall
    // into it.
    QVERIFY(writeScript(copies.user(), ytDlpScript("sleep 1; echo 2025.01.02")));
    YtDlpUpdater updater(copies.shipped(), copies.user());
    updater.checkForUpdate();
    // The first check waits for the preparation, so busy() does not turn true at once; calls made
    // before that would not meet a running check.
    QTRY_VERIFY_WITH_TIMEOUT(updater.busy(), SettleMs);
    updater.checkForUpdate();
    updater.checkForUpdate();
    QVERIFY(settle(updater));
    QCOMPARE(updater.statusText(), QStringLiteral("Update available"));
    // Settling first gives a queued check the time to show. One version read and one request mean
    // the extra calls were dropped, not postponed.
    QCOMPARE(copies.calls(), QStringList{QStringLiteral("--version")});
    QCOMPARE(m_server.requests().size(), 1);
}

void TestYtDlpUpdater::hangingVersionReadIsKilled()
{
    Copies copies;
    // exec: the timer's kill must reach the sleeping program itself.
    QVERIFY(writeScript(copies.user(), ytDlpScript("exec sleep 120")));
    YtDlpUpdater updater(copies.shipped(), copies.user());
    QElapsedTimer clock;
    clock.start();
    updater.checkForUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(updater.busy(), SettleMs);
    QVERIFY(settle(updater));
    QVERIFY2(updater.statusText().startsWith(QStringLiteral("Failed to read current version: ")),
             qPrintable(updater.statusText()));
    // The clock also covers the preparation, so the lower bound only shows that the read was not
    // given up early. The upper one lies below the script's 120 seconds: the end must have come
    // from the kill and not from the script finishing.
    QVERIFY(clock.elapsed() >= 19000);
    QVERIFY(clock.elapsed() < 90000);
    QVERIFY(!updater.updateAvailable());
}

void TestYtDlpUpdater::missingOrFolderPath_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing") << false;
    QTest::newRow("folder") << true;
}

void TestYtDlpUpdater::missingOrFolderPath()
{
    QFETCH(bool, folder);
    Copies copies;
    // A folder takes the place of the program file; in the other case neither the shipped nor the
    // per-user path exists.
    if (folder)
        QVERIFY(QDir().mkpath(copies.user()));
    const QString expected = folder
        ? QStringLiteral("yt-dlp path is not a file: %1").arg(copies.nativeUser())
        : QStringLiteral("yt-dlp not found: %1").arg(copies.nativeUser());
    YtDlpUpdater updater(copies.shipped(), copies.user());
    // A folder is recognized in the constructor, while a missing copy is known to be missing only
    // after the attempt to prepare it.
    QCOMPARE(updater.statusText(), folder ? expected : QStringLiteral("Preparing yt-dlp..."));
    // Asked while preparing, the check runs when the preparation ends.
    updater.checkForUpdate();
    QVERIFY(SignalWait::until(&updater, &YtDlpUpdater::statusTextChanged,
                              [&] { return updater.statusText() == expected; }, SettleMs));
    // With the preparation over, the check answers within the call, so the text is compared
    // without waiting.
    updater.checkForUpdate();
    QCOMPARE(updater.statusText(), expected);
    QVERIFY(!updater.busy());
    // Without a program to read a version from, the releases are not asked either.
    QVERIFY(m_server.requests().isEmpty());
}

void TestYtDlpUpdater::plainHttpReleasesApiIsRefused()
{
    LocalHttpServer plain;
    QVERIFY(plain.listen());
    // A reply that would do for an update, so the failure below cannot come from the content.
    plain.setResponse(latestTarget(), 200, release("2025.02.01"));
    ToolReleaseServer::setEndpoint(QStringLiteral("githubApi"), plain.url());
    Copies copies;
    QVERIFY(writeScript(copies.user(), ytDlpScript("echo 2025.01.02")));
    YtDlpUpdater updater(copies.shipped(), copies.user());
    QTRY_VERIFY_WITH_TIMEOUT(!updater.busy(), SettleMs);
    updater.checkForUpdate();
    QVERIFY(settle(updater));
    QVERIFY2(updater.statusText().startsWith(QStringLiteral("Failed to fetch latest version: ")),
             qPrintable(updater.statusText()));
    QVERIFY(updater.latestVersion().isEmpty());
    // No request arrived at all: the address is refused before connecting, not after an answer
    // over plain HTTP.
    QVERIFY(plain.requests().isEmpty());
}

void TestYtDlpUpdater::updateNeedsKnownRelease()
{
    Copies copies;
    QVERIFY(writeScript(copies.user(), ytDlpScript("echo 2025.01.02", "echo 2025.02.01")));
    // With this file in place the constructor knows the installed version without running the
    // program.
    QVERIFY(writeFile(copies.cache(), "2025.01.02\n"));
    YtDlpUpdater updater(copies.shipped(), copies.user());
    QCOMPARE(updater.currentVersion(), QStringLiteral("2025.01.02"));
    // No check has found a release, so there is nothing to update to: the call changes neither
    // busy() nor the status.
    updater.update();
    QVERIFY(!updater.busy());
    QVERIFY(updater.statusText().isEmpty());
    // A process started by mistake needs a moment to write its log line; without the pause the
    // empty log would prove little. It also shows that the remembered version made a "--version"
    // run needless.
    QTest::qWait(200);
    QVERIFY(copies.calls().isEmpty());
}

bool TestYtDlpUpdater::checkedCopy(Copies &copies, YtDlpUpdater *&updater,
                                   const QByteArray &onUpdate)
{
    // QVERIFY cannot be used in a function that returns a value, so failures come back as false
    // and the caller has to verify the result.
    if (!writeScript(copies.user(), ytDlpScript("echo 2025.01.02", onUpdate)))
        return false;
    // Having the test as parent covers a failure here, before the caller takes the object over.
    // Deleting it later through the caller's unique_ptr takes it off the parent's list, so it is
    // not deleted twice.
    updater = new YtDlpUpdater(copies.shipped(), copies.user(), this);
    updater->checkForUpdate(); // runs once the preparation has ended
    // On success the updater knows 2025.01.02 as current and 2025.02.01 as latest, the state
    // update() needs.
    return settle(*updater) && updater->statusText() == QStringLiteral("Update available");
}

void TestYtDlpUpdater::selfUpdate_data()
{
    QTest::addColumn<QByteArray>("onUpdate");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("version"); // current and latest afterwards
    QTest::addColumn<bool>("available");
    // Two versions are printed and the later line counts: 2025.02.05, neither the old one nor the
    // 2025.02.01 that the check had found.
    QTest::newRow("output names the version")
        << QByteArray("echo 'Current version: stable@2025.01.02';"
                      " echo 'Updating to stable@2025.02.05'")
        << "Update finished" << "2025.02.05" << false;
    // Standard output stays empty here, so both channels have to be searched for the version.
    QTest::newRow("version on standard error only")
        << QByteArray("echo 'Updated yt-dlp to stable@2025.02.03' >&2")
        << "Update finished" << "2025.02.03" << false;
    // Without a version in the output, the release found by the check, 2025.02.01, is taken as
    // installed.
    QTest::newRow("output names none") << QByteArray("echo 'Restart yt-dlp to use the new version'")
                                       << "Update finished" << "2025.02.01" << false;
    // Standard error explains the failure; the "Checking" on standard output must not get into the
    // status.
    QTest::newRow("update fails")
        << QByteArray("echo 'Checking'; echo 'ERROR: Unable to write to yt-dlp' >&2; exit 1")
        << "Update failed: ERROR: Unable to write to yt-dlp" << "" << true;
}

void TestYtDlpUpdater::selfUpdate()
{
    QFETCH(QByteArray, onUpdate);
    QFETCH(QString, status);
    QFETCH(QString, version);
    QFETCH(bool, available);
    Copies copies;
    YtDlpUpdater *updater = nullptr;
    QVERIFY(checkedCopy(copies, updater, onUpdate));
    // Taken over right after the check, so the updater is destroyed before copies removes the
    // folder it works on, also when a later check fails.
    const std::unique_ptr<YtDlpUpdater> owned(updater);
    updater->update();
    // These checks run before the event loop does, so update() itself must set the state and not
    // wait for the process to start.
    QVERIFY(updater->busy());
    QVERIFY(updater->updating());
    QCOMPARE(updater->statusText(), QStringLiteral("Updating yt-dlp..."));
    QVERIFY(settle(*updater));
    QCOMPARE(updater->statusText(), status);
    QVERIFY(!updater->updating());
    QCOMPARE(updater->updateAvailable(), available);
    // A row without a version expects the state from before the update: 2025.01.02 installed and
    // 2025.02.01 still on offer.
    const QString current = version.isEmpty() ? QStringLiteral("2025.01.02") : version;
    const QString latest = version.isEmpty() ? QStringLiteral("2025.02.01") : version;
    QCOMPARE(updater->currentVersion(), current);
    QCOMPARE(updater->latestVersion(), latest);
    // The remembered version follows a successful update and stays as it was after a failed one,
    // so the next start does not report a version that is not installed.
    QCOMPARE(readFile(copies.cache()), current.toUtf8() + '\n');
    // No second "--version" after "-U": the new version is taken from the update's output or from
    // the release.
    QCOMPARE(copies.calls(), QStringList({QStringLiteral("--version"), QStringLiteral("-U")}));
}

void TestYtDlpUpdater::selfUpdateOutputIsLoggedRedacted()
{
    Copies copies;
    YtDlpUpdater *updater = nullptr;
    // The version stands only inside the address, so it has to be read from the output before the
    // address is removed for the log.
    QVERIFY(checkedCopy(copies, updater,
                        "echo 'Downloading https://127.0.0.1/yt-dlp/2025.02.05/yt-dlp?token=S3CRET'"));
    const std::unique_ptr<YtDlpUpdater> owned(updater);
    // Created after the check, so it captures the messages of the update alone.
    LogCapture log;
    updater->update();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->statusText(), QStringLiteral("Update finished"));
    // The raw output still names the version; the log line carries no address.
    QCOMPARE(updater->currentVersion(), QStringLiteral("2025.02.05"));
    // The log line has to exist, or the search for the token below would pass on an empty log.
    QCOMPARE(log.messagesContaining(QStringLiteral("yt-dlp -U:")).size(), 1);
    QVERIFY(log.messagesContaining(QStringLiteral("S3CRET")).isEmpty());
}

void TestYtDlpUpdater::productCopyPassesValidation()
{
    // The build's product copy, as the build laid it out: Debian's yt-dlp script
    // and Deno from the npm registry, with a manifest the runtime accepts.
    const QString product = FileSystemUtil::InstallDataDir + QStringLiteral("/YT-DLP");
    const UnixToolRuntime::Runtime runtime = UnixToolRuntime::inspect(
        product, UnixToolRuntime::Group::Video, UnixToolRuntime::platformTag(), true,
        UnixToolRuntime::Origin::Product);
    QCOMPARE(runtime.executable, product + QStringLiteral("/yt-dlp"));
    // Compared byte for byte with the installed package, so a yt-dlp package replaced since the
    // build makes this fail.
    QCOMPARE(readFile(runtime.executable), readFile(QStringLiteral("/usr/bin/yt-dlp")));
    // The manifest's versions are held against what the programs themselves report, not against
    // constants in the test.
    QCOMPARE(runtime.versions.value(QStringLiteral("yt-dlp")).toString(),
             probeYtDlpVersion(QStringLiteral("/usr/bin/yt-dlp")));
    QCOMPARE(runtime.versions.value(QStringLiteral("deno")).toString(),
             probeDenoVersion(runtime.companion));
    const QJsonObject files = QJsonDocument::fromJson(
        readFile(product + QStringLiteral("/manifest.json"))).object().value("files").toObject();
    // QJsonObject returns its keys sorted, so this order does not depend on the manifest's. The
    // list is exact: a further file in the manifest fails the test.
    QCOMPARE(files.keys(), QStringList({QStringLiteral("deno"), QStringLiteral("yt-dlp")}));
    for (const QString &name : files.keys())
        QCOMPARE(files.value(name).toString(), sha256sum(product + QLatin1Char('/') + name));
}

void TestYtDlpUpdater::useRuntimeFolders(const QTemporaryDir &dir)
{
    // These are process-wide values, so call this before building an updater or asking for the
    // paths. The application-data folder is named but not created, which lets a test see whether
    // anything was written there.
    FileSystemUtil::AppDataDir = dir.filePath(QStringLiteral("appdata"));
    FileSystemUtil::InstallDataDir = dir.filePath(QStringLiteral("install"));
    SystemVars::GetInstance()->domainName = QStringLiteral("example.test");
    ToolRuntimeFolder::layVideo(FileSystemUtil::InstallDataDir + QStringLiteral("/YT-DLP"),
                                QStringLiteral(TOOLFIXTURE_YTDLP_OLD_PATH),
                                QStringLiteral(TOOLFIXTURE_YTDLP_OLD_VERSION),
                                QStringLiteral(TOOLFIXTURE_DENO_OLD_PATH),
                                QStringLiteral(TOOLFIXTURE_DENO_OLD_VERSION));
}

void TestYtDlpUpdater::toolRuntimeCheckThenUpdate()
{
    QTemporaryDir dir;
    useRuntimeFolders(dir);
    m_releases.publish(ToolRuntimeFixture::videoRelease(true));
    // Asked for after the folders were redirected, or it would give the paths of the real
    // installation.
    const UnixToolRuntime::Paths paths = UnixToolRuntime::paths(UnixToolRuntime::Group::Video);
    const QString older = QStringLiteral("yt-dlp " TOOLFIXTURE_YTDLP_OLD_VERSION
                                         " / Deno " TOOLFIXTURE_DENO_OLD_VERSION);
    const QString newer = QStringLiteral("yt-dlp " TOOLFIXTURE_YTDLP_NEW_VERSION
                                         " / Deno " TOOLFIXTURE_DENO_NEW_VERSION);
    // Without paths the updater works on the tool runtime. It has no copy to prepare, so the check
    // below makes it busy within the call.
    YtDlpUpdater updater;
    QVERIFY(updater.statusText().isEmpty());
    updater.checkForUpdate();
    QCOMPARE(updater.statusText(), QStringLiteral("Checking yt-dlp and Deno..."));
    QVERIFY(updater.busy() && !updater.updating());
    QVERIFY(settle(updater));
    QCOMPARE(updater.statusText(), QStringLiteral("Update available"));
    QCOMPARE(updater.currentVersion(), older);
    QCOMPARE(updater.latestVersion(), newer);
    QVERIFY(updater.updateAvailable());
    // A check may read the product copy and ask the server, but installing is left to update().
    QVERIFY2(!QFileInfo::exists(paths.userDir), "a check wrote to the user's folder");

    updater.update();
    QCOMPARE(updater.statusText(), QStringLiteral("Updating yt-dlp and Deno..."));
    QVERIFY(updater.busy() && updater.updating());
    QVERIFY(settle(updater));
    QCOMPARE(updater.statusText(),
             QStringLiteral("yt-dlp and Deno are ready. New downloads will use this version."));
    QCOMPARE(updater.currentVersion(), newer);
    QCOMPARE(updater.latestVersion(), newer);
    QVERIFY(!updater.updateAvailable() && !updater.updating());
    // Selects the runtime anew from the folders, independently of the updater: the new version
    // must be what a later selection finds, and it must lie in the user's folder, not in the
    // product's.
    const UnixToolRuntime::Runtime selected =
        UnixToolRuntime::select(paths, UnixToolRuntime::Group::Video, false);
    QVERIFY2(selected.directory.startsWith(paths.userDir + QLatin1Char('/')),
             qPrintable(selected.directory));
    QCOMPARE(readFile(selected.executable), readFile(QStringLiteral(TOOLFIXTURE_YTDLP_NEW_PATH)));

    // The same updater has to notice its own installation: it now compares the newer version with
    // the same release.
    updater.checkForUpdate();
    QVERIFY(settle(updater));
    QCOMPARE(updater.statusText(), QStringLiteral("Already up to date"));
    QCOMPARE(updater.currentVersion(), newer);
}

void TestYtDlpUpdater::toolRuntimeFailuresAreStatus_data()
{
    QTest::addColumn<bool>("paths");   // false: no application-data folder
    QTest::addColumn<QString>("status"); // the start of the status text
    QTest::addColumn<bool>("product"); // the product copy is still reported
    QTest::newRow("no paths") << false << "Product runtime paths are not initialized" << false;
    QTest::newRow("releases unreachable") << true << "" << true;
}

void TestYtDlpUpdater::toolRuntimeFailuresAreStatus()
{
    QFETCH(bool, paths);
    QFETCH(QString, status);
    QFETCH(bool, product);
    QTemporaryDir dir;
    useRuntimeFolders(dir);
    if (!paths)
        FileSystemUtil::AppDataDir = QStringLiteral("relative/appdata");
    // Nothing listens on the port, so the connection fails at once. The address is https, or it
    // would be refused for its scheme before any attempt.
    ToolReleaseServer::setEndpoint(QStringLiteral("githubApi"),
                                   QStringLiteral("https://127.0.0.1:%1")
                                       .arg(LocalHttpServer::unusedPort()));
    YtDlpUpdater updater;
    // Called without a check before it: unlike the per-user copy, the tool runtime looks the
    // release up itself, so the failure has to surface here.
    updater.update();
    QVERIFY(settle(updater));
    QVERIFY2(!updater.statusText().isEmpty() && updater.statusText().startsWith(status),
             qPrintable(updater.statusText()));
    QVERIFY(!isTransient(updater.statusText()));
    // A failed update must not hide the installed version: where the product copy can be found, it
    // is still reported.
    QCOMPARE(updater.currentVersion().isEmpty(), !product);
    QVERIFY(updater.latestVersion().isEmpty());
    QVERIFY(!updater.updateAvailable() && !updater.updating());
}


void TestYtDlpUpdater::offlineSendsNothing_data()
{
    QTest::addColumn<bool>("runtime"); // false: the per-user copy
    QTest::addColumn<QString>("current");
    QTest::newRow("per-user copy") << false << "2025.01.02";
    QTest::newRow("tool runtime") << true
                                  << "yt-dlp " TOOLFIXTURE_YTDLP_OLD_VERSION
                                     " / Deno " TOOLFIXTURE_DENO_OLD_VERSION;
}

// Offline the installed version is still read; the releases are not asked
// and no update runs, whatever is called.
void TestYtDlpUpdater::offlineSendsNothing()
{
    QFETCH(bool, runtime);
    QFETCH(QString, current);
    QTemporaryDir dir;
    Copies copies;
    // Declared after both folders, so the updater is destroyed before they are removed.
    std::unique_ptr<YtDlpUpdater> updater;
    if (runtime) {
        useRuntimeFolders(dir);
        // A newer release is on offer, so an updater that asked in spite of being offline would
        // find one.
        m_releases.publish(ToolRuntimeFixture::videoRelease(true));
        updater = std::make_unique<YtDlpUpdater>();
    } else {
        // The "-U" branch would succeed and leave a line in the log, so an update that ran in
        // spite of being offline cannot go unnoticed.
        QVERIFY(writeScript(copies.user(), ytDlpScript("echo 2025.01.02", "echo updated")));
        updater = std::make_unique<YtDlpUpdater>(copies.shipped(), copies.user());
    }
    // Set before the first call, so that no request can leave beforehand.
    updater->setOnline(false);
    updater->checkForUpdate();
    QVERIFY(settle(*updater));
    QCOMPARE(updater->statusText(),
             QStringLiteral("Online services are off: the latest version is not looked up"));
    QCOMPARE(updater->currentVersion(), current);
    QCOMPARE(updater->latestVersion(), QString());
    QVERIFY(!updater->updateAvailable());
    updater->update();
    // Offline the call is turned down at once, without a busy phase.
    QVERIFY(!updater->busy());
    QVERIFY(settle(*updater));
    QCOMPARE(updater->currentVersion(), current);
    // Counted after both the check and the update, so it covers the two together.
    QCOMPARE(m_server.requests().size(), 0);
    if (!runtime)
        QCOMPARE(copies.calls(), QStringList{QStringLiteral("--version")});
}

QTEST_GUILESS_MAIN(TestYtDlpUpdater)
#include "tst_ytdlpupdater.moc"
