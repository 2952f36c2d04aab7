/*
 * Checks the cookie list that CookieSnapshot gives for a profile: cookies an earlier process left
 * on disk, a cookie also seen live by CookieChangeObserver, and a null profile. The program has
 * two roles, chosen in main by an environment variable: the writer, which collects three cookies
 * and exits, and the test run, which starts the same executable again as the writer. The two meet
 * in a storage folder and in the HTTP server, which lives in the test process, so that process
 * must keep its event loop turning while the writer browses. Tests ask through requestSnapshot and
 * then wait through waitForAnswer, both working on one shared Snapshot.
 */
#include "enginebridge/cookiechangeobserver.h"
#include "enginebridge/cookiesnapshot.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include <QProcess>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// The earlier run: a child process of this program that browses with the persistent
// profile and ends, so that its cookies reach the disk as at the end of a session.
const char *const WriterUrl = "COOKIE_SNAPSHOT_WRITER_URL";
const char *const WriterFolder = "COOKIE_SNAPSHOT_WRITER_FOLDER";
const QString StorageName = QStringLiteral("snapshot");
// The third cookie of the "/set" page, set by script where the other two come as response headers.
const QByteArray SetCookieScript = "<script>document.cookie = 'script=3; max-age=3600';</script>";

// Returns the exit code of the child: 0 when the cookies were stored, 2 when the page did not
// load, 3 when the cookies did not all arrive in 10 seconds. runEarlierSession accepts only 0.
int runWriter(int argc, char *argv[])
{
    const auto app = EngineTestSupport::createApplication(argc, argv);
    int written = 0;
    {
        // The inner block ends the page and then the profile while the application still exists;
        // the wait after it depends on that.
        QWebEngineProfile profile(StorageName);
        profile.setPersistentStoragePath(qEnvironmentVariable(WriterFolder));
        // Keeps cookies without an expiry on disk too; without it "session" would be missing from
        // the later list.
        profile.setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        // Connected before the page loads, so that no cookie goes uncounted.
        QObject::connect(profile.cookieStore(), &QWebEngineCookieStore::cookieAdded,
                         [&written] { ++written; });
        QWebEnginePage page(&profile);
        if (!EngineTestSupport::loadPage(page, QUrl(qEnvironmentVariable(WriterUrl))))
            return 2;
        // Three is the two Set-Cookie headers of "/set" plus the one from its script; a cookie
        // added there changes this number.
        if (!SignalWait::until(profile.cookieStore(), &QWebEngineCookieStore::cookieAdded,
                               [&written] { return written == 3; }, 10000))
            return 3;
    }
    // The profile is gone by now; the loop turns a little longer so that work it left behind can
    // run before the process ends.
    QTest::qWait(500);
    return 0;
}

// Held by shared pointer in both the test and the callback, so an answer that comes after a test
// gave up still writes to live memory.
struct Snapshot
{
    bool called = false;
    QList<EngineCookie> cookies;
    bool complete = false;
    std::function<void()> answered; // set while a test waits
};

// Returns without waiting. The tests with a real profile wait 40000 ms, longer than the 30000 ms
// given here, so a request that runs out of time can still answer within the wait.
std::shared_ptr<Snapshot> requestSnapshot(QObject *profile, int timeoutMs = 30000)
{
    auto snapshot = std::make_shared<Snapshot>();
    CookieSnapshot::getAllCookies(
        profile,
        [snapshot](const QList<EngineCookie> &cookies, bool complete) {
            snapshot->called = true;
            snapshot->cookies = cookies;
            snapshot->complete = complete;
            // Empty when the answer comes before waitForAnswer runs; then the flag set above is
            // the only trace of it.
            if (snapshot->answered)
                snapshot->answered();
        },
        timeoutMs);
    return snapshot;
}

// True once the snapshot's callback ran, within the time.
bool waitForAnswer(const std::shared_ptr<Snapshot> &snapshot, int timeoutMs)
{
    const bool called = SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            // The answer may have come between the request and this wait. Checking the flag after
            // storing the function covers that case, which would otherwise wait until the
            // time-out.
            snapshot->answered = done;
            if (snapshot->called)
                done();
        },
        timeoutMs);
    // The function belongs to the wait that just ended, so a late answer must not call it.
    snapshot->answered = nullptr;
    return called;
}

// The first cookie of that name, or a default one if there is none, so that a missing cookie shows
// up as a failed comparison of its value.
EngineCookie cookieNamed(const QList<EngineCookie> &cookies, const QByteArray &name)
{
    for (const EngineCookie &cookie : cookies) {
        if (cookie.name() == name)
            return cookie;
    }
    return {};
}

// The marks in value order, for comparing.
QList<EngineFidelity> sorted(EngineFidelityMarks marks)
{
    std::sort(marks.begin(), marks.end());
    return marks;
}

} // namespace

// The start-up cookie list of a profile, from the engine's DevTools protocol.
class TestCookieSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.setResponse("/set", 200, "<html><body>set" + SetCookieScript + "</body></html>",
                             {{"Content-Type", "text/html"},
                              {"Set-Cookie", "saved=1; Max-Age=3600; Path=/; SameSite=Strict"},
                              {"Set-Cookie", "session=2; Path=/; HttpOnly"}});
        // Sets exactly one cookie, which lets the live test expect exactly one change.
        m_server.setResponse("/key", 200, "<html><body>key</body></html>",
                             {{"Content-Type", "text/html"},
                              {"Set-Cookie", "k=1; Max-Age=600; Path=/"}});
        // The engine and with it the DevTools endpoint start with the first page.
        EngineTestSupport::View warmUp;
        QVERIFY(EngineTestSupport::waitForBridge());
    }

    void cookiesSavedByAnEarlierRunAreListed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(runEarlierSession(folder.path()));

        QQuickWebEngineProfile profile;
        profile.setOffTheRecord(false);
        profile.setStorageName(StorageName);
        profile.setPersistentStoragePath(folder.path());
        profile.setPersistentCookiesPolicy(QQuickWebEngineProfile::ForcePersistentCookies);
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        const auto snapshot = requestSnapshot(&profile);
        // The answer must not come from inside the call, even when it could be given at once.
        QVERIFY(!snapshot->called);
        QVERIFY(waitForAnswer(snapshot, 40000));
        QVERIFY(snapshot->complete);
        QCOMPARE(snapshot->cookies.size(), 3);

        const EngineCookie saved = cookieNamed(snapshot->cookies, "saved");
        QCOMPARE(saved.value(), QByteArray("1"));
        QCOMPARE(saved.domain(), QStringLiteral("a.localhost"));
        QCOMPARE(saved.path(), QStringLiteral("/"));
        QVERIFY(saved.isPersistent());
        // The header names no Domain, so the cookie belongs to the one host that set it.
        QVERIFY(saved.isHostCookie());
        QCOMPARE(saved.sameSite(), EngineCookie::SameSiteStrict);
        QCOMPARE(saved.sourceScheme(), EngineCookie::SourceSchemeNonSecure);
        QCOMPARE(saved.sourcePort(), int(m_server.port()));
        // The hour began when the writer loaded the page, so a little less is left: a writer 5
        // seconds earlier leaves 3595, a difference of 5.
        QVERIFY(qAbs(asked.secsTo(saved.expirationDate()) - 3600) < 120);
        QCOMPARE(saved.metadataSource(), EngineCookie::DevToolsCookieList);
        QVERIFY(saved.unavailableFields().contains(QStringLiteral("creationDate")));
        QVERIFY(!saved.unavailableFields().contains(QStringLiteral("sameSite")));
        QVERIFY(!saved.strictUniqueKey().isEmpty());
        // What the record may claim: the list gives microsecond expiry, no times, and its
        // text went through UTF-8.
        QCOMPARE(sorted(saved.fidelityMarks()),
                 sorted({EngineFidelity::CookieTimesUnavailable,
                         EngineFidelity::CookieMetadataIncomplete,
                         EngineFidelity::CookieTextReencoded}));

        // Stored on disk by the forced policy, yet still listed as a session cookie without
        // expiry.
        const EngineCookie session = cookieNamed(snapshot->cookies, "session");
        QCOMPARE(session.value(), QByteArray("2"));
        QVERIFY(!session.isPersistent());
        QVERIFY(!session.expirationDate().isValid());
        QVERIFY(session.isHttpOnly());
        QCOMPARE(cookieNamed(snapshot->cookies, "script").value(), QByteArray("3"));
    }

    // The recorder matches live changes with the snapshot by key.
    void keysAgreeWithTheLiveSignal()
    {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        CookieChangeObserver observer(profile.cookieStore());
        QSignalSpy changes(&observer, &CookieChangeObserver::cookieChanged);
        QVERIFY(EngineTestSupport::loadPage(page, url("/key")));
        // The signal may already have come during the load; waiting then for another would time
        // out.
        QVERIFY(!changes.isEmpty() || changes.wait(10000));
        QCOMPARE(changes.size(), 1);
        const auto live = changes.first().first().value<EngineCookie>();

        const auto snapshot = requestSnapshot(&profile);
        QVERIFY(waitForAnswer(snapshot, 40000));
        QVERIFY(snapshot->complete);
        const EngineCookie listed = cookieNamed(snapshot->cookies, "k");
        QVERIFY(!live.equivalenceKey().isEmpty());
        QCOMPARE(listed.equivalenceKey(), live.equivalenceKey());
        // Only the listed cookie has a strict key, so a match between the two sources has to use
        // the equivalence key.
        QVERIFY(live.strictUniqueKey().isEmpty());
        // The signal carries milliseconds, the list microseconds of the same expiry.
        QCOMPARE(listed.expirationTimeMicrosecondsSinceUnixEpoch() / 1000,
                 live.expirationTimeMicrosecondsSinceUnixEpoch() / 1000);
        QVERIFY(live.fidelityMarks().contains(EngineFidelity::CookieExpiryMillisecondPrecision));
        QVERIFY(!listed.fidelityMarks().contains(EngineFidelity::CookieExpiryMillisecondPrecision));
    }

    // Without a profile the request still answers through the callback, later and marked
    // incomplete, with an empty list.
    void missingProfileFailsLater()
    {
        const auto snapshot = requestSnapshot(nullptr);
        QVERIFY(!snapshot->called);
        QVERIFY(waitForAnswer(snapshot, 5000));
        QVERIFY(!snapshot->complete);
        QVERIFY(snapshot->cookies.isEmpty());
    }

private:
    bool runEarlierSession(const QString &folder)
    {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(WriterUrl, url("/set").toString());
        environment.insert(WriterFolder, folder);
        // The child must not inherit a debugging address meant for this process, whose port is in
        // use here.
        environment.remove(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"));
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy finished(&writer, &QProcess::finished);
        writer.start(QCoreApplication::applicationFilePath(), {});
        // The server answers from this process's event loop, so wait by turning it.
        if (!finished.wait(60000))
            return false;
        return writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://a.localhost:%1%2").arg(m_server.port()).arg(path));
    }

    LocalHttpServer m_server;
};

int main(int argc, char *argv[])
{
    // Comes before everything else, so that the writer neither prepares the test engine nor runs
    // the tests, which would start yet another writer.
    if (qEnvironmentVariableIsSet(WriterUrl))
        return runWriter(argc, argv);
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    TestCookieSnapshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cookiesnapshot.moc"
