/*
 * Runs yt-dlp end to end against pages on m_server and then compares the folder it filled, the
 * requests the server saw and the captured log. initTestCase builds the world, the cookie exporter
 * and the server once for the whole class; init and cleanup put a fresh LogCapture around each
 * test and check afterwards for leaked cookie values and leftover cookie files. Most tests go
 * through download(), which starts, samples the cookie folder and then finishes, in that order.
 * The cancellation test drives its own thread instead, because it has to act while the download is
 * still running.
 */
#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"
#include "testfiles.h"
#include "videotestsupport.h"

#include "video/video.h"

#include "foundation/systemvars.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>

// Whole downloads with Debian's yt-dlp from a page served here: the files a
// download leaves, the cookie file's life, and a cancellation mid-download.
class tst_VideoDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadWithEvidenceNameKeepsEveryFile();
    void downloadWithoutEvidenceNameNamesFilesByTitle();
    void failedDownloadStillRemovesTheCookieFile();
    void refusedCookieExportStartsNothing();
    void cancellationEndsYtDlpMidDownload();

private:
    // What download() saw from inside the run. The cookie file is gone once ytdFinish returns, so
    // its name and mode have to be noted in between and handed back to the test.
    struct Run
    {
        // The result of ytdDownload. A page that cannot be fetched still gives true, because that
        // failure shows up only in the status file.
        bool started = false;
        QStringList cookieFilesWhileRunning;
        unsigned cookieMode = 0; // permission bits of the cookie file while yt-dlp ran
        qint64 finishMs = 0;
    };
    Run download(Video &video, const QString &url, const QString &directory,
                 const QString &evidenceName, CookieExporter *exporter);
    static QJsonObject readJsonObject(const QString &path);
    // No file of the folder holds the session cookie's value.
    static void verifyNoCookieValue(const QString &folder);

    // Members are destroyed in reverse order, so the exporter, which was given a path inside this
    // world, goes before it.
    std::unique_ptr<VideoTestWorld> m_world;
    std::unique_ptr<CookieExporter> m_exporter;
    std::unique_ptr<LogCapture> m_log;
    LocalHttpServer m_server;
};

void tst_VideoDownload::initTestCase()
{
    // A skip here skips the test functions of the whole class, so a machine without the package
    // reports no failures.
    if (VideoTestWorld::systemYtDlp().isEmpty())
        QSKIP("Debian's yt-dlp is not installed");
    m_world = std::make_unique<VideoTestWorld>();
    QVERIFY2(m_world->isValid(), qPrintable(m_world->error()));

    // Cookie files left by a crashed run go when the next run starts; those of a
    // live process stay.
    QProcess ended;
    ended.start("true");
    QVERIFY(ended.waitForFinished(30000));
    const QString folder = Video::cookieFileFolder();
    const QString uuid = "0b5a9f4e-1d2c-4e8b-9a7f-3c6d5e4f2a10";
    const QString stale =
        QString("%1/cookies-%2-%3.txt").arg(folder).arg(ended.processId()).arg(uuid);
    // Process 1 runs on any Linux system, so a file carrying its number counts as one of a live
    // process and has to survive.
    const QString live = QString("%1/cookies-1-%2.txt").arg(folder, uuid);
    QVERIFY(putFile(stale, "secret") && putFile(live, "other"));
    // Constructing a Video is what clears the cookie folder, so the object is needed although
    // nothing else is done with it.
    Video first;
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(live));
    // The kept file must be removed by hand, or cleanup() would find the cookie folder not empty
    // after the first test.
    QVERIFY(QFile::remove(live));

    m_exporter.reset(newTestExporter(m_world->path("profile")));
    QVERIFY(m_server.listen());
    serveVideoPage(m_server);
}

void tst_VideoDownload::init()
{
    m_log = std::make_unique<LogCapture>();
    // The product type is global to the process and one test switches it. A failing check in
    // cleanup() returns before its last line, so the value is set again here.
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
}

void tst_VideoDownload::cleanup()
{
    // No log line ever carries the session cookie or the page's token.
    if (m_log) {
        QVERIFY(!anyMessageContains(m_log->messages(), QString::fromLatin1(TestCookieValue)));
        QVERIFY(!anyMessageContains(m_log->messages(), "PageToken"));
    }
    m_log.reset();
    // This holds however the test ended, be it success, a 404, a refused export or a cancellation.
    // Each of those ways out has to remove the cookie file.
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
}

// Start and finish run inside runAside under one time limit. ytdFinish is called even when
// ytdDownload returned false, which a Video has to accept. Running out of time gives only a
// warning here; the caller's checks on the returned Run decide the test.
tst_VideoDownload::Run tst_VideoDownload::download(Video &video, const QString &url,
                                                   const QString &directory,
                                                   const QString &evidenceName,
                                                   CookieExporter *exporter)
{
    Run run;
    const bool ended = runAside(
        [&] {
            // The null proxy adds no proxy argument, while an empty but non-null one would be
            // passed on to yt-dlp.
            run.started = video.ytdDownload(exporter, url, directory, QString(), evidenceName);
            const QString folder = Video::cookieFileFolder();
            // Read after the start and before ytdFinish, which is the one moment when the file is
            // expected to be there.
            run.cookieFilesWhileRunning = fileNames(folder);
            // The braces initialise a variable of the C library's struct stat; they do not define
            // a new type. The struct keyword is needed because stat is also the name of the
            // function called below.
            struct stat status
            {
            };
            // The mask 07777 drops the file type bits, so a regular file with st_mode 0100600 is
            // recorded as 0600. With no cookie file, or when stat fails, the mode stays 0.
            if (!run.cookieFilesWhileRunning.isEmpty()
                && ::stat(QFile::encodeName(folder + '/' + run.cookieFilesWhileRunning.first()),
                          &status)
                    == 0)
                run.cookieMode = status.st_mode & 07777;
            QElapsedTimer clock;
            clock.start();
            video.ytdFinish();
            run.finishMs = clock.elapsed();
        },
        300000);
    if (!ended)
        qWarning("download did not end in time");
    return run;
}

// Text that is not JSON, or whose top level is an array, gives an empty object. The test then
// fails on the value it looks up.
QJsonObject tst_VideoDownload::readJsonObject(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

void tst_VideoDownload::verifyNoCookieValue(const QString &folder)
{
    // A failing check returns from this helper only. The test is marked as failed, but the
    // caller's next lines still run.
    for (const QString &name : fileNames(folder))
        QVERIFY2(!readFile(folder + '/' + name).contains(TestCookieValue), qPrintable(name));
}

void tst_VideoDownload::downloadWithEvidenceNameKeepsEveryFile()
{
    const QString directory = m_world->path("evidence-1/video");
    // The token in the query gives cleanup() something to look for: it may stand in the evidence
    // files but not in a log line.
    servePage(m_server, "/page.html?PageToken=abc", true);
    const QString page = m_server.url("/page.html?PageToken=abc");
    // Must come before the download, so that requests().first() below is the first request of this
    // run.
    m_server.clearRequests();
    Video video;
    // The flag stays false throughout, so this covers a run that could be cancelled but is not.
    video.setDownloadCancellation(std::make_shared<std::atomic<bool>>(false));
    const Run run = download(video, page, directory, "ev1", m_exporter.get());
    QVERIFY(run.started);

    // The cookie file lay outside the evidence folder, for the owner alone.
    QCOMPARE(run.cookieFilesWhileRunning.size(), 1);
    // QCOMPARE wants both sides of one type, hence the unsigned literal.
    QCOMPARE(run.cookieMode, 0600u);
    // Qt gives each class of user one hex digit: owner 0x7000, user 0x0700, group 0x0070, others
    // 0x0007. The mask 0x0077 therefore asks that group and others have no rights on the folder.
    QCOMPARE(QFileInfo(Video::cookieFileFolder()).permissions() & 0x0077, QFile::Permissions());
    // Shows that yt-dlp really sent the cookie. Without this, the later checks that no file holds
    // its value could pass on a run that had no cookie at all.
    QVERIFY(m_server.requests().first().header("Cookie").contains(TestCookieValue));

    const QStringList files = fileNames(directory);
    // The full list is compared, so a leftover partial file fails as well. The description and
    // subtitle stages ran too, as the stages below show, but leave no file for this page.
    QCOMPARE(files,
             QStringList({"ev1.info.json", "ev1.mp4", "ev1.source.json", "ev1.yt-dlp-dump.json",
                          "ev1.yt-dlp-status.json", "url.txt"}));
    QCOMPARE(readFile(directory + "/ev1.mp4"), clipBytes());
    // Holds the media address found by the dump stage, not the address of the page. A failed
    // download keeps the page address instead.
    QCOMPARE(QString::fromUtf8(readFile(directory + "/url.txt")), m_server.url("/clip.mp4"));
    QCOMPARE(video.progress(), 100);

    const QJsonObject source = readJsonObject(directory + "/ev1.source.json");
    QCOMPARE(source.value("url").toString(), m_server.url("/clip.mp4"));
    QCOMPARE(source.value("webpage_url").toString(), page);

    const QJsonObject status = readJsonObject(directory + "/ev1.yt-dlp-status.json");
    QCOMPARE(status.value("Generator").toString(), "Sablonet");
    QCOMPARE(status.value("Source URL").toString(), page);
    const QJsonArray attempts = status.value("Attempts").toArray();
    QStringList stages;
    for (const QJsonValue &attempt : attempts)
        stages << attempt.toObject().value("Stage").toString();
    // The order counts: the main download comes first, and the dump stage is at index 1, where
    // this test and the failure test look for it.
    QCOMPARE(stages,
             QStringList({"video", "--dump-json", "--write-info-json", "--write-description",
                          "--write-subs", "--write-auto-subs"}));
    QVERIFY(attempts.first().toObject().value("Completed successfully").toBool());
    QVERIFY(!attempts.at(1).toObject().contains("Artifact warning"));

    const QJsonObject dump = readJsonObject(directory + "/ev1.yt-dlp-dump.json");
    QCOMPARE(dump.value("url").toString(), m_server.url("/clip.mp4"));
    // Only the value is replaced; the cookie's name stays readable.
    QCOMPARE(dump.value("http_headers").toObject().value("Cookie").toString(),
             QString("%1=[redacted]").arg(QString::fromLatin1(TestCookieName)));
    verifyNoCookieValue(directory);
}

void tst_VideoDownload::downloadWithoutEvidenceNameNamesFilesByTitle()
{
    // With this product type and no evidence name the files are named by title and stamp, and no
    // source JSON is written, though the status file still is.
    SystemVars::GetInstance()->appType = Enums::AppTypes::Quillon;
    const QString directory = m_world->path("evidence-2/video");
    Video video;
    const Run run =
        download(video, m_server.url("/page.html"), directory, QString(), m_exporter.get());
    QVERIFY(run.started);
    const QStringList dumps = QDir(directory).entryList({"*.yt-dlp-dump.json"});
    QCOMPARE(dumps.size(), 1);
    // Named like the info file that yt-dlp wrote: title, "-", the stamp.
    const QString stem = dumps.first().chopped(QString(".yt-dlp-dump.json").size());
    QVERIFY2(stem.startsWith("Harbour clip"), qPrintable(stem));
    QVERIFY(QFile::exists(directory + '/' + stem + ".mp4"));
    QVERIFY(QFile::exists(directory + '/' + stem + ".info.json"));
    QCOMPARE(QDir(directory).entryList({"*.yt-dlp-status.json"}).size(), 1);
    QVERIFY(QDir(directory).entryList({"*.source.json"}).isEmpty());
    verifyNoCookieValue(directory);
}

void tst_VideoDownload::failedDownloadStillRemovesTheCookieFile()
{
    const QString directory = m_world->path("evidence-3/video");
    Video video;
    video.setDownloadCancellation(std::make_shared<std::atomic<bool>>(false));
    // The server has no such page, so yt-dlp starts normally and then fails on a 404.
    const Run run = download(video, m_server.url("/missing.html?PageToken=x"), directory, "ev3",
                             m_exporter.get());
    QVERIFY(run.started);
    QCOMPARE(run.cookieFilesWhileRunning.size(), 1);
    const QJsonObject status = readJsonObject(directory + "/ev3.yt-dlp-status.json");
    const QJsonObject main = status.value("Attempts").toArray().first().toObject();
    QVERIFY(!main.value("Completed successfully").toBool());
    QVERIFY(main.value("Exit code").toInt() != 0);
    QVERIFY(main.value("Diagnostics").toString().contains("404"));
    const QJsonObject dumpStage = status.value("Attempts").toArray().at(1).toObject();
    // The dump stage still runs after the main download has failed. It records a warning because
    // it got no usable output.
    QCOMPARE(dumpStage.value("Artifact warning").toString(), "No valid metadata dump was saved");
    // With no dump to take a media address from, the page address stays in the file, token
    // included.
    QCOMPARE(QString::fromUtf8(readFile(directory + "/url.txt")),
             m_server.url("/missing.html?PageToken=x"));
    // The gap after "stage=" is the one Qt's debug stream puts between two items, so the search
    // text has to keep it.
    QCOMPARE(m_log->messagesContaining("yt-dlp stage failed; stage= video").size(), 1);
}

void tst_VideoDownload::refusedCookieExportStartsNothing()
{
    const QString directory = m_world->path("evidence-4/video");
    // No cookie database and no live cookie: the export is refused.
    CookieExporter empty(m_world->path("empty-profile"), nullptr);
    Video video;
    const Run run = download(video, m_server.url("/page.html"), directory, "ev4", &empty);
    QVERIFY(!run.started);
    QVERIFY(run.cookieFilesWhileRunning.isEmpty());
    // Only the reservation is there.
    QCOMPARE(fileNames(directory), QStringList({"ev4.yt-dlp-status.json"}));
    // The reservation writes "{}" and only a finished run fills it in. A refused export leaves it
    // untouched, so the evidence name stays taken.
    QCOMPARE(readFile(directory + "/ev4.yt-dlp-status.json"), QByteArray("{}"));
    QCOMPARE(m_log->messagesContaining("yt-dlp download cookie export failed").size(), 1);
}

void tst_VideoDownload::cancellationEndsYtDlpMidDownload()
{
    // A clip that trickles in over minutes.
    LocalHttpServer::Response slow = LocalHttpServer::Response::generated(4 * 1024 * 1024);
    slow.headers = {{"Content-Type", "video/mp4"}};
    slow.chunkBytes = 4096;
    // 4 MiB in pieces of 4096 bytes makes 1024 pieces, and at 100 ms each the clip takes about 102
    // seconds. That is far beyond the 20 seconds allowed below, so a run that merely played out
    // could not pass as a cancelled one.
    slow.chunkDelayMs = 100;
    m_server.setResponse("/slow.mp4", slow);
    m_server.setResponse("/slow.html", 200,
                         "<html><head><title>Slow</title></head><body>"
                         "<video src=\"/slow.mp4\"></video></body></html>",
                         {{"Content-Type", "text/html"}});
    const QString directory = m_world->path("evidence-5/video");
    // Part of the output path that yt-dlp gets on its command line, which lets processesMentioning
    // find the processes of this download.
    const QString marker = m_world->path("evidence-5");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    Video video;
    video.setDownloadCancellation(cancel);

    Run run;
    std::atomic<bool> finished{false};
    // ytdFinish blocks until the download has ended, so it needs a thread of its own while this
    // one watches the progress and cancels. The progress signal still arrives here, on the thread
    // that made the Video.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        run.started = video.ytdDownload(m_exporter.get(), m_server.url("/slow.html"), directory,
                                        QString(), "ev5");
        video.ytdFinish();
        finished = true;
    }));
    // However the test ends, the download ends before the objects it uses.
    const auto stop = qScopeGuard([&] {
        *cancel = true;
        // The guard is declared after the worker and the objects it captures, so it runs before
        // they are destroyed. When the thread has already ended, the wait returns at once.
        worker->wait();
    });
    worker->start();
    // Cancel once the clip has begun to arrive.
    QVERIFY(SignalWait::until(
        &video, &Video::progressChanged, [&] { return video.progress() > 0; }, 120000));
    // Proves that the marker does find the running yt-dlp; otherwise the empty result after the
    // cancellation would mean nothing.
    QVERIFY(!processesMentioning(marker).isEmpty());
    QElapsedTimer clock;
    clock.start();
    *cancel = true;
    QVERIFY(SignalWait::until(
        worker.get(), &QThread::finished, [&] { return finished.load(); }, 60000));
    // The finished flag is set just before the thread's function returns, so the thread itself
    // still has to be waited for.
    QVERIFY(worker->wait(30000));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(run.started);
    QVERIFY(processesMentioning(marker).isEmpty());
    // Cancelled: only the reservation and what yt-dlp had written.
    QCOMPARE(readFile(directory + "/ev5.yt-dlp-status.json"), QByteArray("{}"));
    QVERIFY(QDir(directory).entryList({"*.yt-dlp-dump.json"}).isEmpty());
    QCOMPARE(m_log->messagesContaining("yt-dlp stage cancelled; stage= video").size(), 1);
    // A cancelled main download must not go on to the metadata stages, which would contact the
    // site again.
    QVERIFY(m_log->messagesContaining("yt-dlp optional stage").isEmpty());
}

// Qt Test runs the private slots in the order of their declaration. The moc include below is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_VideoDownload)
#include "tst_videodownload.moc"
