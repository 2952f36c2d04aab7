#include "inheriteddescriptorprobe.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"
#include "testfiles.h"
#include "videotestsupport.h"

#include "video/video.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The detection rules, and the check with Debian's yt-dlp against pages served
// here, with the session cookie in a cookie file.
class tst_VideoDetection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void downloadableFormats_data();
    void downloadableFormats();
    void jsonLines();
    void filterNamesTheNonVideoExtensions();
    void normalizedAddresses_data();
    void normalizedAddresses();

    void probeFindsTheEmbeddedVideoWithTheCookies();
    void probeOfAPageWithoutVideoFailsWithRedactedLog();
    void probeHoldsOnlyStandardDescriptors();
    void checkSetsTheProperties();
    void checkWithoutExporterEndsAtOnce();
    void newerCheckReplacesTheOlder();
    void destroyingTheObjectEndsARunningCheck();
    void destroyingTheObjectRightAfterACheckStartsNoProbe();

private:
    // Until the check has ended (checking went up and down again).
    static bool waitForCheck(Video &video, int changesBefore, QSignalSpy &spy);

    std::unique_ptr<VideoTestWorld> m_world;
    LocalHttpServer m_server;
};

void tst_VideoDetection::initTestCase()
{
    if (VideoTestWorld::systemYtDlp().isEmpty())
        QSKIP("Debian's yt-dlp is not installed");
    m_world = std::make_unique<VideoTestWorld>();
    QVERIFY2(m_world->isValid(), qPrintable(m_world->error()));
    QVERIFY(m_server.listen());
    serveVideoPage(m_server);
    m_server.setResponse("/hang.html", LocalHttpServer::Response{200, {}, {}, -1});
}

void tst_VideoDetection::downloadableFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("downloadable");

    QTest::newRow("mp4 without codec") << QByteArray(R"({"ext":"mp4"})") << true;
    QTest::newRow("audio only") << QByteArray(R"({"ext":"m4a","vcodec":"none"})") << false;
    QTest::newRow("audio only, upper case")
        << QByteArray(R"({"ext":"mp4","vcodec":"NONE"})") << false;
    QTest::newRow("M3U8 with codec") << QByteArray(R"({"ext":"M3U8","vcodec":"avc1"})") << true;
    QTest::newRow("JPG with codec") << QByteArray(R"({"ext":"JPG","vcodec":"avc1"})") << false;
    QTest::newRow("stylesheet") << QByteArray(R"({"ext":"css"})") << false;
    QTest::newRow("unknown with height") << QByteArray(R"({"ext":"bin","height":360})") << true;
    QTest::newRow("unknown without height") << QByteArray(R"({"ext":"bin"})") << false;
    QTest::newRow("codec not text") << QByteArray(R"({"ext":"WEBM","vcodec":null})") << true;
}

void tst_VideoDetection::downloadableFormats()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, downloadable);
    QCOMPARE(Video::isDownloadableFormat(QJsonDocument::fromJson(format).object()), downloadable);
}

void tst_VideoDetection::jsonLines()
{
    const QByteArray output = "WARNING: noise {\"id\":\"a\"}\n"
                              "\n"
                              "   {\"id\":\"b\"}  \r\n"
                              "[1,2]\n"
                              "{broken\n"
                              "{\"id\":\"c\"}";
    const QList<QJsonObject> objects = Video::parseJsonLines(output);
    QCOMPARE(objects.size(), 3);
    QCOMPARE(objects.at(0).value("id").toString(), "a");
    QCOMPARE(objects.at(1).value("id").toString(), "b");
    QCOMPARE(objects.at(2).value("id").toString(), "c");
}

void tst_VideoDetection::filterNamesTheNonVideoExtensions()
{
    QCOMPARE(Video::nonVideoMatchFilter(),
             "ext !~=? '(?i)^(css|js|mjs|html?|json|xml|txt|map|woff2?|ttf|otf|svg|png|jpe?g|"
             "webp|gif|ico|pdf)$' & vcodec !=? none");
}

void tst_VideoDetection::normalizedAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("short link with segment") << "https://youtu.be/abcDEF123_-/extra?t=5&si=x"
                                             << "https://www.youtube.com/watch?v=abcDEF123_-";
    QTest::newRow("main domain, mobile") << "http://m.youtube.com/watch?v=xyz&list=1"
                                         << "http://www.youtube.com/watch?v=xyz";
    QTest::newRow("no-cookie embed") << "https://www.youtube-nocookie.com/embed?v=q1"
                                     << "https://www.youtube.com/watch?v=q1";
    QTest::newRow("upper-case host") << "https://WWW.YOUTUBE.COM/watch?v=Up"
                                     << "https://www.youtube.com/watch?v=Up";
    QTest::newRow("without v") << "https://www.youtube.com/feed/trending"
                               << "https://www.youtube.com/feed/trending";
    QTest::newRow("other site") << "https://example.org/watch?v=abc"
                                << "https://example.org/watch?v=abc";
    QTest::newRow("look-alike host") << "https://notyoutube.com/watch?v=abc"
                                     << "https://notyoutube.com/watch?v=abc";
}

void tst_VideoDetection::normalizedAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(Video::normalizeVideoUrl(url), expected);
}

void tst_VideoDetection::probeFindsTheEmbeddedVideoWithTheCookies()
{
    const QString cookieFile = m_world->path("probe-cookies.txt");
    QVERIFY(writeFile(cookieFile,
                      "# Netscape HTTP Cookie File\n\n127.0.0.1\tFALSE\t/\tFALSE\t0\t"
                          + TestCookieName + '\t' + TestCookieValue + '\n'));
    m_server.clearRequests();
    Video video;
    bool found = false;
    QVERIFY(
        runAside([&] { found = video.isVideoDownloadable(cookieFile, m_server.url("/page.html")); },
                 120000));
    QVERIFY(found);

    const QList<LocalHttpServer::Request> requests = m_server.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().target, QByteArray("/page.html"));
    QVERIFY(requests.first().header("Cookie").contains(TestCookieName + '=' + TestCookieValue));
}

void tst_VideoDetection::probeOfAPageWithoutVideoFailsWithRedactedLog()
{
    const QString cookieFile = m_world->path("probe-cookies.txt");
    QVERIFY(writeFile(cookieFile, "# Netscape HTTP Cookie File\n\n"));
    LogCapture log;
    Video video;
    servePage(m_server, "/plain.html?token=PageTokenSecret&v=ok", false);
    const QString page = m_server.url("/plain.html?token=PageTokenSecret&v=ok");
    bool found = true;
    QVERIFY(runAside([&] { found = video.isVideoDownloadable(cookieFile, page); }, 120000));
    QVERIFY(!found);
    const QStringList failures = log.messagesContaining("yt-dlp check failed; source=");
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.first().contains(m_server.url("/plain.html?v=ok")));
    QVERIFY(failures.first().contains("videoDetected= false"));
    QVERIFY(failures.first().contains("Unsupported URL"));
    QVERIFY(!anyMessageContains(log.messages(), "PageTokenSecret"));
}

// The probe's yt-dlp sees none of the browser's sockets and database files.
void tst_VideoDetection::probeHoldsOnlyStandardDescriptors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InheritedDescriptorProbe probe(dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    VideoTestWorld world("#!/bin/sh\nexec '" + QFile::encodeName(probe.tool()) + "'\n");
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    const QString cookieFile = world.path("probe-cookies.txt");
    QVERIFY(writeFile(cookieFile, "# Netscape HTTP Cookie File\n\n"));
    Video video;
    QVERIFY(runAside([&] { video.isVideoDownloadable(cookieFile, m_server.url("/page.html")); },
                     120000));
    QVERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
}

bool tst_VideoDetection::waitForCheck(Video &video, int changesBefore, QSignalSpy &spy)
{
    return SignalWait::until(
        &video, &Video::checkingChanged,
        [&] { return spy.count() >= changesBefore + 2 && !video.checking(); }, 120000);
}

void tst_VideoDetection::checkSetsTheProperties()
{
    std::unique_ptr<CookieExporter> exporter(newTestExporter(m_world->path("profile")));
    Video video;
    QSignalSpy checking(&video, &Video::checkingChanged);
    video.setChecked(true);
    video.check(exporter.get(), m_server.url("/page.html"));
    QVERIFY(waitForCheck(video, 0, checking));
    QVERIFY(video.available());

    video.check(exporter.get(), m_server.url("/plain.html"));
    QVERIFY(waitForCheck(video, 2, checking));
    QVERIFY(!video.available());
    // The check's cookie file does not outlive it.
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
}

void tst_VideoDetection::checkWithoutExporterEndsAtOnce()
{
    LogCapture log;
    Video video;
    QSignalSpy checking(&video, &Video::checkingChanged);
    video.check(nullptr, m_server.url("/page.html?secret=1"));
    QVERIFY(waitForCheck(video, 0, checking));
    QVERIFY(!video.available());
    QCOMPARE(log.messagesContaining("browser cookie exporter is unavailable").size(), 1);
    QVERIFY(!anyMessageContains(log.messages(), "secret=1"));
}

void tst_VideoDetection::newerCheckReplacesTheOlder()
{
    std::unique_ptr<CookieExporter> exporter(newTestExporter(m_world->path("profile")));
    Video video;
    QSignalSpy checking(&video, &Video::checkingChanged);
    QSignalSpy requests(&m_server, &LocalHttpServer::requestReceived);
    m_server.clearRequests();
    video.check(exporter.get(), m_server.url("/hang.html"));
    QVERIFY(SignalWait::until(
        &m_server, &LocalHttpServer::requestReceived,
        [this] { return !m_server.requests().isEmpty(); }, 60000));
    video.check(exporter.get(), m_server.url("/page.html"));
    // The first check ends killed, the second one answers.
    QVERIFY(SignalWait::until(
        &video, &Video::checkingChanged, [&] { return !video.checking() && video.available(); },
        120000));
    QVERIFY(processesMentioning(m_server.url("/hang.html")).isEmpty());
}

void tst_VideoDetection::destroyingTheObjectEndsARunningCheck()
{
    std::unique_ptr<CookieExporter> exporter(newTestExporter(m_world->path("profile")));
    auto video = std::make_unique<Video>();
    m_server.clearRequests();
    LogCapture log;
    const QString hanging = m_server.url("/hang.html?destroy=1");
    video->check(exporter.get(), hanging);
    QVERIFY(SignalWait::until(
        &m_server, &LocalHttpServer::requestReceived,
        [this] { return !m_server.requests().isEmpty(); }, 60000));

    QElapsedTimer clock;
    clock.start();
    video.reset();
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(processesMentioning(hanging).isEmpty());
    QVERIFY(log.messagesContaining("yt-dlp check failed").isEmpty());
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
}

void tst_VideoDetection::destroyingTheObjectRightAfterACheckStartsNoProbe()
{
    std::unique_ptr<CookieExporter> exporter(newTestExporter(m_world->path("profile")));
    const QString hanging = m_server.url("/hang.html?early=1");
    for (int round = 0; round < 5; ++round) {
        auto video = std::make_unique<Video>();
        video->check(exporter.get(), hanging);
        QElapsedTimer clock;
        clock.start();
        // The queued or running task sees the object closing before its probe
        // starts, or has its probe killed: never waits for the hanging page.
        video.reset();
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }
    QVERIFY(processesMentioning(hanging).isEmpty());
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
}

QTEST_MAIN(tst_VideoDetection)
#include "tst_videodetection.moc"
