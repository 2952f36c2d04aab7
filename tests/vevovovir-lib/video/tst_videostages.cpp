/*
 * Takes Video through its complete run, from option check to metadata stages, with shell scripts
 * in place of yt-dlp, so that failures, hangs and child processes can be produced at will. Most
 * tests call downloadHere, which starts and finishes on the test's own thread and writes to the
 * next numbered folder. A test that reads that folder works out its name beforehand as
 * m_directories + 1, so nothing may take another number in between. Tests that cancel a running
 * download use a worker thread, because ytdFinish blocks. After each test cleanup checks the log
 * for the cookie value and the cookie folder for leftovers.
 */
#include "inheriteddescriptorprobe.h"
#include "logcapture.h"
#include "testfiles.h"
#include "videotestsupport.h"

#include "video/video.h"

#include "foundation/systemvars.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// The stages with a stand-in for yt-dlp: progress reading, the optional stages'
// arguments and records, the bound on the finish and the end of yt-dlp's children.
class tst_VideoStages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressOfALine_data();
    void progressOfALine();
    void progressLineSplitAcrossReads();
    void standardErrorIgnoredAfterStandardOutputProgress();
    void optionalStageArguments_data();
    void optionalStageArguments();
    void proxyArguments();
    void metadataStagesKeepTheDumpWithoutCookieValues();
    void finishIsBoundedAndReportsTheTimeOut();
    void finishBoundFollowsTheThread();
    void setCancellationRefusesTheStart();
    void failureDiagnosticsAreRedactedInTheLog();
    void cancellationEndsYtDlpsChildren();
    void programThatCannotStartIsRecorded();
    void ytDlpHoldsOnlyStandardDescriptors();
    void facebookAddressRunsWithThePluginAlone();

private:
    // Download and finish on this thread, as the page capture engine does.
    bool downloadHere(Video &video, const QString &page, const QString &evidenceName = "ev");
    // Returns a path without creating the folder; a download that is allowed to start makes it.
    QString freshDirectory();

    std::unique_ptr<VideoTestWorld> m_world;
    std::unique_ptr<CookieExporter> m_exporter;
    std::unique_ptr<LogCapture> m_log;
    // Number of the folder handed out last. It grows over the whole class, so no test finds the
    // files of another.
    int m_directories = 0;
};

void tst_VideoStages::initTestCase()
{
    // A stand-in for yt-dlp: the page address (its last argument) names what it does.
    m_world = std::make_unique<VideoTestWorld>(readFile(TESTDATA_DIR "/yt-dlp-standin.sh"));
    QVERIFY2(m_world->isValid(), qPrintable(m_world->error()));
    m_exporter.reset(newTestExporter(m_world->path("profile")));
}

void tst_VideoStages::init()
{
    m_log = std::make_unique<LogCapture>();
}

void tst_VideoStages::cleanup()
{
    QVERIFY(!anyMessageContains(m_log->messages(), QString::fromLatin1(TestCookieValue)));
    m_log.reset();
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
    // The product type is global to the process, and the test of the metadata stages switches it.
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
}

QString tst_VideoStages::freshDirectory()
{
    return m_world->path(QString("downloads/%1").arg(++m_directories));
}

bool tst_VideoStages::downloadHere(Video &video, const QString &page, const QString &evidenceName)
{
    const bool started =
        video.ytdDownload(m_exporter.get(), page, freshDirectory(), QString(), evidenceName);
    // Called even after a refused start, so that each test also covers finishing a download that
    // never began.
    video.ytdFinish();
    return started;
}

// A fraction is cut off, not rounded, so 42.7 gives 42. A report whose number is unreadable or
// above 100 gives 0, while -1 means that the text holds no report at the start of a line. A
// carriage return begins a new line too, which is why 7.5 wins over 5.0.
void tst_VideoStages::progressOfALine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("progress");

    QTest::newRow("fraction") << "[download]  42.7% of 10MiB" << 42;
    QTest::newRow("hundred") << "[download] 100% of 10MiB in 00:01" << 100;
    QTest::newRow("not a number") << "[download]    NA% of ~10MiB" << 0;
    QTest::newRow("above a hundred") << "[download] 120.5% of 10MiB" << 0;
    QTest::newRow("last report wins") << "[download] 5.0%\r[download] 7.5%" << 7;
    QTest::newRow("tab after the word") << "x\n[download]\t55%" << 55;
    QTest::newRow("not at a line start") << "note [download] 50%" << -1;
    QTest::newRow("no report") << "[info] Downloading 1 format(s)" << -1;
}

void tst_VideoStages::progressOfALine()
{
    QFETCH(QString, text);
    QFETCH(int, progress);
    QCOMPARE(Video::lastProgress(text), progress);
}

void tst_VideoStages::progressLineSplitAcrossReads()
{
    Video video;
    QVERIFY(downloadHere(video, "https://example.test/split"));
    // The object belongs to this thread, so its progress is set directly and can be read without
    // running events first.
    QCOMPARE(video.progress(), 42);
}

void tst_VideoStages::standardErrorIgnoredAfterStandardOutputProgress()
{
    Video video;
    QVERIFY(downloadHere(video, "https://example.test/stderr"));
    QCOMPARE(video.progress(), 10);
}

// The two subtitle stages get a part of their own in the file name. Otherwise manual and automatic
// subtitles in the same language would have the same name and one could replace the other.
void tst_VideoStages::optionalStageArguments_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("outputTemplate");

    QTest::newRow("dump") << "--dump-json"
                          << "/d/B.%(ext)s";
    QTest::newRow("manual subtitles") << "--write-subs"
                                      << "/d/B.manual.%(ext)s";
    QTest::newRow("automatic subtitles") << "--write-auto-subs"
                                         << "/d/B.auto.%(ext)s";
}

void tst_VideoStages::optionalStageArguments()
{
    QFETCH(QString, flag);
    QFETCH(QString, outputTemplate);
    // The complete command line of a main download, from which the arguments of an optional stage
    // are derived.
    const QStringList main = Video::sourceJsonArguments("/d", "B")
        + QStringList{"--ignore-config",       "--progress", "--newline", "-o", "/d/B.%(ext)s",
                      "https://example.test/v"};
    // The source JSON path and the progress options are gone and the template is replaced, while
    // the page address stays last, behind the stage's flag. Skipping the download keeps the clip
    // from being fetched again, and the 15 second socket timeout with single retries keeps a
    // stalled site from holding up the finish.
    const QStringList expected =
        QStringList{"--playlist-items", "1",  "--no-write-playlist-metafiles",
                    "--ignore-config",  "-o", outputTemplate}
        + QStringList{"--skip-download",
                      "--ignore-errors",
                      "--no-progress",
                      "--socket-timeout",
                      "15",
                      "--retries",
                      "1",
                      "--extractor-retries",
                      "1",
                      "--fragment-retries",
                      "1",
                      flag,
                      "https://example.test/v"};
    QCOMPARE(Video::optionalStageArguments(main, flag), expected);
}

void tst_VideoStages::proxyArguments()
{
    // A null proxy adds nothing; an empty one is passed on empty.
    const QString recorder = m_world->path("arguments.txt");
    // The script writes each argument in brackets on a line of its own, so an empty argument is
    // visible as "[]". A run replaces what the run before it wrote.
    VideoTestWorld recording("#!/bin/sh\nfor a; do echo \"[$a]\"; done > \"" + recorder.toUtf8()
                             + "\"\nexit 0\n");
    QVERIFY2(recording.isValid(), qPrintable(recording.error()));
    std::unique_ptr<CookieExporter> exporter(newTestExporter(recording.path("profile")));
    // The two strings compare as equal, and only isNull tells them apart. The test makes sure that
    // this difference survives the way to the command line.
    for (const QString &proxy : {QString(), QString("")}) {
        Video video;
        QVERIFY(video.ytdDownload(exporter.get(), "https://example.test/p", freshDirectory(), proxy,
                                  QString()));
        // The address is the last argument, so once it is in the file the ones before it have been
        // written too.
        QVERIFY(QTest::qWaitFor(
            [&] { return readFile(recorder).contains("[https://example.test/p]"); }, 30000));
        const QByteArray arguments = readFile(recorder);
        QCOMPARE(arguments.contains("[--proxy]\n[]\n"), !proxy.isNull());
        QCOMPARE(arguments.contains("[--proxy]"), !proxy.isNull());
        video.setFinishTimeout(30000);
        video.ytdFinish();
        // Without this the wait in the second round could be met by the file of the first.
        QFile::remove(recorder);
    }
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
}

void tst_VideoStages::metadataStagesKeepTheDumpWithoutCookieValues()
{
    SystemVars::GetInstance()->appType = Enums::AppTypes::Quillon;
    Video video;
    // Worked out before the call below, which raises the counter: with m_directories at 4, both
    // this line and downloadHere arrive at downloads/5.
    const QString directory = m_world->path(QString("downloads/%1").arg(m_directories + 1));
    QVERIFY(downloadHere(video, "https://example.test/ok", QString()));

    // Two dump objects make an array, named after the info file; the first one's
    // address replaces the page's.
    const QStringList dumps = QDir(directory).entryList({"*.yt-dlp-dump.json"});
    QCOMPARE(dumps.size(), 1);
    QVERIFY2(dumps.first().startsWith("Title-"), qPrintable(dumps.first()));
    const QJsonArray dump =
        QJsonDocument::fromJson(readFile(directory + '/' + dumps.first())).array();
    QCOMPARE(dump.size(), 2);
    // Each cookie of the header loses its value and keeps its name.
    QCOMPARE(dump.at(0).toObject().value("http_headers").toObject().value("Cookie").toString(),
             "sess=[redacted]; lang=[redacted]");
    // The query of the media address is kept, since the address may not work without it.
    QCOMPARE(readFile(directory + "/url.txt"), QByteArray("https://media.example/v.mp4?sig=1"));
    for (const QString &name : fileNames(directory))
        QVERIFY2(!readFile(directory + '/' + name).contains(TestCookieValue), qPrintable(name));
    const QStringList info = QDir(directory).entryList({"*.info.json"});
    QCOMPARE(info.size(), 1);
    // The info file comes from yt-dlp itself, not from Video, so the values in it have to be
    // replaced after the stage has written it.
    QVERIFY(readFile(directory + '/' + info.first()).contains("sess=[redacted]"));
}

void tst_VideoStages::finishIsBoundedAndReportsTheTimeOut()
{
    Video video;
    // Far shorter than the script sleeps, so the finish has to end the process by itself.
    video.setFinishTimeout(1500);
    const QString directory = m_world->path(QString("downloads/%1").arg(m_directories + 1));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(downloadHere(video, "https://example.test/sleep"));
    // A loose bound: 1.5 seconds for the limit and plenty for ending the process on a busy
    // machine. It catches a finish that waits without any limit.
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));

    const QJsonObject status =
        QJsonDocument::fromJson(readFile(directory + "/ev.yt-dlp-status.json")).object();
    const QJsonArray attempts = status.value("Attempts").toArray();
    // Only the main download is recorded, because no metadata stage begins once the time is used
    // up.
    QCOMPARE(attempts.size(), 1);
    const QJsonObject main = attempts.first().toObject();
    QVERIFY(main.value("Timed out").toBool());
    QVERIFY(!main.value("Completed successfully").toBool());
    QVERIFY(main.contains("Process error"));
    QCOMPARE(m_log->messagesContaining("finish reached its time limit").size(), 1);
    // The script lies under this root, so a process that outlived the finish would be found by its
    // path.
    QVERIFY(processesMentioning(m_world->root()).isEmpty());
}

void tst_VideoStages::finishBoundFollowsTheThread()
{
    Video video;
    // On the GUI thread a finish blocks the user interface, so a limit applies there by default.
    // Any other thread gets -1, which Qt's own waits take as no limit.
    QCOMPARE(video.finishTimeout(), Video::GuiThreadFinishTimeoutMs);
    // Starts at a value that is neither answer, so the -1 below must come from the worker. A plain
    // int is enough because it is read only after the thread has ended.
    int elsewhere = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] { elsewhere = video.finishTimeout(); }));
    worker->start();
    QVERIFY(worker->wait(30000));
    QCOMPARE(elsewhere, -1);
    video.setFinishTimeout(2500);
    // A limit that was set explicitly replaces the default for the thread.
    QCOMPARE(video.finishTimeout(), 2500);
}

void tst_VideoStages::setCancellationRefusesTheStart()
{
    // Set before the start, unlike in the other cancellation tests.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    Video video;
    video.setDownloadCancellation(cancel);
    const QString directory = freshDirectory();
    QVERIFY(!video.ytdDownload(m_exporter.get(), "https://example.test/ok", directory, QString(),
                               "ev"));
    video.ytdFinish();
    // The refusal comes before anything touches the disk, so not even the folder or the reserved
    // status file appears.
    QVERIFY(!QFileInfo::exists(directory));
    QVERIFY(m_log->messagesContaining("yt-dlp download").isEmpty());
}

void tst_VideoStages::failureDiagnosticsAreRedactedInTheLog()
{
    Video video;
    QVERIFY(downloadHere(video, "https://example.test/fail"));
    QVERIFY(!m_log->messagesContaining("yt-dlp stage failed; stage= video").isEmpty());
    const QStringList main = m_log->messagesContaining("yt-dlp stage video");
    // The size is checked first because first() may not be called on an empty list.
    QCOMPARE(main.size(), 1);
    QVERIFY(main.first().contains("[authentication details redacted]"));
}

void tst_VideoStages::cancellationEndsYtDlpsChildren()
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    Video video;
    video.setDownloadCancellation(cancel);
    const QString directory = freshDirectory();
    // The start and the blocking finish share one thread, which leaves this one free to watch the
    // processes and set the flag.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        video.ytdDownload(m_exporter.get(), "https://example.test/children", directory, QString(),
                          "ev");
        video.ytdFinish();
    }));
    // However the test ends, the download ends before the objects it uses.
    const auto stop = qScopeGuard([&] {
        *cancel = true;
        worker->wait();
    });
    worker->start();
    // The stand-in and the child it started both name the test's folder.
    QVERIFY(
        QTest::qWaitFor([&] { return processesMentioning(m_world->root()).size() >= 2; }, 60000));
    *cancel = true;
    QVERIFY(worker->wait(60000));
    // Ending a process on Unix does not end its children, so stopping the script alone would leave
    // the child behind and fail here.
    QVERIFY(processesMentioning(m_world->root()).isEmpty());
    // A cancelled run leaves the reservation as it was and records no attempt.
    QCOMPARE(readFile(directory + "/ev.yt-dlp-status.json"), QByteArray("{}"));
    QVERIFY(m_log->messagesContaining("yt-dlp optional stage").isEmpty());
}

void tst_VideoStages::programThatCannotStartIsRecorded()
{
    // The file exists and can be looked up as usual, but the system cannot run it because its
    // interpreter is missing. The failure therefore comes at the launch and not in the search for
    // the program.
    VideoTestWorld broken("#!/nonexistent/interpreter\n");
    QVERIFY2(broken.isValid(), qPrintable(broken.error()));
    std::unique_ptr<CookieExporter> exporter(newTestExporter(broken.path("profile")));
    Video video;
    const QString directory = broken.path("video");
    // True even though the program cannot run: the launch error is reported in the status file,
    // not by the return value.
    QVERIFY(video.ytdDownload(exporter.get(), "https://example.test/x?PageToken=1", directory,
                              QString(), "ev"));
    video.ytdFinish();
    const QJsonObject status =
        QJsonDocument::fromJson(readFile(directory + "/ev.yt-dlp-status.json")).object();
    const QJsonObject main = status.value("Attempts").toArray().first().toObject();
    QCOMPARE(main.value("Started").toBool(), false);
    // No process ran, so there is no exit code to report and -1 takes its place.
    QCOMPARE(main.value("Exit code").toInt(), -1);
    QVERIFY(!main.value("Process error").toString().isEmpty());
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
    QVERIFY(!anyMessageContains(m_log->messages(), "PageToken"));
}

// Every yt-dlp run of a download (option check, download, metadata stages) sees
// none of the browser's sockets and database files.
void tst_VideoStages::ytDlpHoldsOnlyStandardDescriptors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Made before the world, whose script has to contain the path of the probe's tool.
    const InheritedDescriptorProbe probe(dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    // With exec the tool takes the place of the shell and sees the descriptors the shell was
    // given. The single quotes keep a path with spaces in one piece.
    VideoTestWorld world("#!/bin/sh\nexec '" + QFile::encodeName(probe.tool()) + "'\n");
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    std::unique_ptr<CookieExporter> exporter(newTestExporter(world.path("profile")));
    Video video;
    video.ytdDownload(exporter.get(), "https://example.test/x", world.path("video"), QString(),
                      "ev");
    video.ytdFinish();
    // Must hold before the list is looked at: an empty list would also be the result if the tool
    // had never run.
    QVERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
}

void tst_VideoStages::facebookAddressRunsWithThePluginAlone()
{
    Video video;
    // Worked out before the call, for the same reason as in the other tests that read the folder
    // of downloadHere.
    const QString directory = m_world->path(QString("downloads/%1").arg(m_directories + 1));
    QVERIFY(downloadHere(video, "https://www.facebook.com/watch/?v=1234"));
    const QStringList run = QString::fromUtf8(readFile(directory + "/plugin-run.txt")).split('\n');
    // Three lines with a closing newline split into four parts, the last one empty. The checks
    // below read the first as the Python path, the second as the home folder and the third as the
    // arguments.
    QCOMPARE(run.size(), 4);
    // This yt-dlp knows no plug-in folders option: the package is on its Python
    // path, and its home and configuration are an empty folder of their own.
    QVERIFY2(run.at(0).contains("sablonet-yt-dlp"), qPrintable(run.at(0)));
    QVERIFY(QFileInfo::exists(run.at(0) + "/yt_dlp_plugins/extractor/sablonet_facebook.py"));
    // The user's own home could hold yt-dlp settings or plug-ins, which must not take part in this
    // run.
    QVERIFY(run.at(1) != qEnvironmentVariable("HOME"));
    QVERIFY(QDir(run.at(1)).isEmpty());
    QVERIFY(!run.at(2).contains("--plugin-dirs"));
    QVERIFY(run.at(2).endsWith("https://www.facebook.com/watch/?v=1234"));
}

QTEST_MAIN(tst_VideoStages)
#include "tst_videostages.moc"
