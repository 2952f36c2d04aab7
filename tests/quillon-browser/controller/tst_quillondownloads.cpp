#include "capturesession.h"
#include "downloadscene.h"
#include "logcapture.h"
#include "sqlite3program.h"

#include "controller/quillon.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <signal.h>

namespace {

using Action = std::function<void(DownloadScene &)>;

const QString StemPattern = QStringLiteral("^[0-9]{8}-[0-9]{9}UTC");

// A body that takes its time: 64 pieces of 1 KiB, 80 ms apart.
LocalHttpServer::Response slowly()
{
    LocalHttpServer::Response response;
    response.chunkBytes = 1024;
    response.chunkDelayMs = 80;
    return response;
}

QByteArray bodyOf(int size, char seed)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char(seed + i * 7);
    return body;
}

// Rows of the chain of custody added since the count given.
QStringList rowsSince(DownloadScene &scene, int before)
{
    return scene.session().custodyRows().mid(before);
}

// An autoscroll capture, which takes a new evidence id while the controller
// is busy; its answer is ignored.
void startAutoscroll(DownloadScene &scene)
{
    CaptureSession &session = scene.session();
    const QJSValue ignore = session.fixture().engine()->evaluate(QStringLiteral("(function () {})"));
    session.quillon()->prepareAutoscrollCapture(QVariant::fromValue<QObject *>(session.left()),
                                                QVariant(),
                                                QVariant::fromValue<QObject *>(session.grid()),
                                                ignore);
}

} // namespace

// Downloads of the acquisition browser: the routing of each request and the
// standalone download evidence, with the real evidence recorder, files from a
// server of the test's own.
class TestQuillonDownloads : public QObject
{
    Q_OBJECT

private slots:
    void downloadBecomesEvidence_data();
    void downloadBecomesEvidence();
    void failureDuringTheTransfer_data();
    void failureDuringTheTransfer();
    void refusedWhileBusy();
    void skippedDuringACrawl_data();
    void skippedDuringACrawl();
    void downloadProgressAlwaysNotifies();
};

void TestQuillonDownloads::downloadBecomesEvidence_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("slow");

    QTest::newRow("plain name") << QByteArray("/files/report") << QByteArray("report.pdf")
                                << QStringLiteral(".pdf") << false;
    QTest::newRow("parent steps") << QByteArray("/files/script") << QByteArray("../../x.sh")
                                  << QStringLiteral(".sh") << false;
    QTest::newRow("two extensions") << QByteArray("/files/bundle")
                                    << QByteArray("a.b.tar.gz") << QStringLiteral(".gz") << true;
    QTest::newRow("no name anywhere") << QByteArray("/files/") << QByteArray() << QString()
                                      << false;
    QTest::newRow("extension of 33 characters")
        << QByteArray("/files/long") << QByteArray("data.abcdefghijklmnopqrstuvwxyz0123456")
        << QString() << false;
}

// The payload under a time-stamp name in a finalised evidence of its own,
// the site's name only as data in the summary.
void TestQuillonDownloads::downloadBecomesEvidence()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, name);
    QFETCH(QString, extension);
    QFETCH(bool, slow);

    DownloadScene scene;
    QVERIFY(scene.isValid());
    Quillon *quillon = scene.quillon();
    const QByteArray body = bodyOf(slow ? 64 * 1024 : 3000, 'a');
    const QUrl url = scene.offer(path, body, name, slow ? slowly() : LocalHttpServer::Response());
    const int rowsBefore = scene.session().custodyRows().size();
    const QStringList acquisitionBefore =
        CaptureSession::filesBelow(scene.session().fixture().acquisitionFolder());

    scene.click(url);
    QVERIFY(scene.waitForReleases(1));
    const QString evidenceId = scene.evidenceId();
    QVERIFY(evidenceId.startsWith(QStringLiteral("E-")));
    QCOMPARE(scene.session().fixture().session()->evidenceType(),
             Enums::EvidenceType::FileDownload);
    QVERIFY(!quillon->isBusy() && !quillon->isScreenshot() && quillon->canNavigate());
    QCOMPARE(scene.suggestedNames().size(), 1);
    const QString original = scene.suggestedNames().constFirst().isEmpty()
                                 ? QStringLiteral("download")
                                 : scene.suggestedNames().constFirst();

    const QString unpacked = scene.session().unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString payload = DownloadScene::stemmedFileIn(unpacked);
    QVERIFY2(!payload.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    const QString payloadName = QFileInfo(payload).fileName();
    const QString stem = payloadName.left(21);
    QVERIFY(QRegularExpression(StemPattern).match(stem).hasMatch());
    QCOMPARE(payloadName.mid(21), extension);
    QCOMPARE(DownloadScene::sha256Of(payload),
             QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    const QJsonObject information = DownloadScene::fileInformation(payload + "-summary.json");
    QCOMPARE(information.value("File Name").toString(), payloadName);
    QCOMPARE(information.value("Original File Name").toString(), original);
    QCOMPARE(information.value("Download Timestamp").toString(), stem);
    QVERIFY(!information.contains("Secure Archive Name"));

    // Nothing the site named was made anywhere else in the acquisition.
    const QString evidenceFolder = QStringLiteral("Evidences/");
    for (const QString &file : CaptureSession::filesBelow(
             scene.session().fixture().acquisitionFolder())) {
        if (!acquisitionBefore.contains(file) && !file.startsWith(evidenceFolder)
            && !file.startsWith(QStringLiteral("Browser-Profile")))
            QFAIL(qPrintable(QStringLiteral("unexpected new file ") + file));
    }
    QVERIFY(CaptureSession::filesBelow(scene.session().fixture().home())
                .filter(QRegularExpression(QStringLiteral("(^|/)x\\.sh$")))
                .isEmpty());

    const QStringList added = rowsSince(scene, rowsBefore);
    const QString download = QStringLiteral("File Download|") + url.toString();
    QCOMPARE(added.filter(QStringLiteral("|File Download|")).size(), 1);
    QVERIFY2(added.filter(QStringLiteral("|File Download|")).constFirst().endsWith(download),
             qPrintable(added.join(u'\n')));
    const int payloadRow = added.indexOf(QRegularExpression(".*\\|File Download\\|.*"));
    QVERIFY(added.value(payloadRow + 1).contains(QStringLiteral("|Evidence summary saved (JSON)|")
                                                 + url.toString()));
    // The page the file came from, as MHTML and as source, in the same evidence.
    QVERIFY(!added.filter(QStringLiteral("|Page source saved as MHTML|")).isEmpty());
    QVERIFY(!added.filter(QStringLiteral("|Page source saved|")).isEmpty());
    const QStringList unpackedFiles = CaptureSession::filesBelow(unpacked);
    QCOMPARE(unpackedFiles.filter(QRegularExpression(QStringLiteral("-MHTML\\.mhtml$"))).size(), 1);
    QCOMPARE(unpackedFiles.filter(QRegularExpression(QStringLiteral("-PageSource\\.txt$"))).size(),
             1);
    QVERIFY(!added.filter(QStringLiteral("|Evidence archive saved|")).isEmpty());
}

void TestQuillonDownloads::failureDuringTheTransfer_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("cutOff");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("windowReleased");

    const Action nothing = [](DownloadScene &) {};
    QTest::newRow("navigation") << Action([](DownloadScene &scene) {
        scene.session().left()->setUrl(scene.session().servePage("/other.html", "<p>other</p>"));
    }) << false << QStringLiteral("document_changed") << true;
    QTest::newRow("reload") << Action([](DownloadScene &scene) {
        scene.session().left()->reload();
    }) << false << QStringLiteral("document_reload") << true;
    QTest::newRow("renderer killed") << Action([](DownloadScene &scene) {
        const qint64 pid = WebViewAdapter::forView(scene.session().left())->renderProcessPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    }) << false << QStringLiteral("renderer_unavailable") << true;
    QTest::newRow("view closed") << Action([](DownloadScene &scene) {
        delete scene.session().left();
    }) << false << QStringLiteral("document_destroyed") << true;
    QTest::newRow("transfer cut off") << nothing << true
                                      << QStringLiteral("download_terminal_failure") << true;
    QTest::newRow("autoscroll capture") << Action(startAutoscroll) << false
                                        << QStringLiteral("capture_cancelled") << false;
    QTest::newRow("session end") << Action([](DownloadScene &scene) {
        scene.quillon()->endSession(0);
    }) << false << QStringLiteral("capture_cancelled") << false;
}

// A transfer that cannot be vouched for fails with its reason: the evidence's
// index rows and files go, its chain-of-custody rows stay, the window is
// released unless another capture or the session end owns it.
void TestQuillonDownloads::failureDuringTheTransfer()
{
    QFETCH(Action, action);
    QFETCH(bool, cutOff);
    QFETCH(QString, reason);
    QFETCH(bool, windowReleased);

    LogCapture log;
    DownloadScene scene;
    QVERIFY(scene.isValid());
    Quillon *quillon = scene.quillon();
    LocalHttpServer::Response response = slowly();
    // Cut off: the connection closes before the length announced.
    if (cutOff)
        response.headers << qMakePair(QByteArray("Content-Length"), QByteArray("999999"));
    const QUrl url = scene.offer("/files/slow.bin", bodyOf(64 * 1024, 'q'), "slow.bin", response);

    scene.click(url);
    QVERIFY(CaptureSession::waitFor([&scene] { return !scene.evidenceId().isEmpty(); }, 30000));
    const QString evidenceId = scene.evidenceId();
    const QString ready = QStringLiteral("Evidence baseline \"%1\" ready").arg(evidenceId);
    QVERIFY(CaptureSession::waitFor([&] { return !log.messagesContaining(ready).isEmpty(); },
                                    30000));
    QVERIFY(scene.evidenceRows(evidenceId) > 0);
    QVERIFY(!scene.evidenceEntries(evidenceId).isEmpty());
    const QStringList rowsAtFailure = scene.session().custodyRows();
    QVERIFY(!rowsAtFailure.filter(QStringLiteral("ScreenShot taken (PNG)")).isEmpty());

    action(scene);
    const QString failed =
        QStringLiteral("Evidence baseline \"%1\" download_failed \"%2\"").arg(evidenceId, reason);
    QVERIFY2(CaptureSession::waitFor([&] { return !log.messagesContaining(failed).isEmpty(); },
                                     60000),
             qPrintable(log.messagesContaining(evidenceId).join(u'\n')));
    QCOMPARE(log.messagesContaining(QStringLiteral("download_failed")).size(), 1);
    QCOMPARE(scene.evidenceRows(evidenceId), 0);
    QCOMPARE(scene.evidenceEntries(evidenceId), QStringList());
    const QStringList rowsAfter = scene.session().custodyRows();
    QCOMPARE(rowsAfter.mid(0, rowsAtFailure.size()), rowsAtFailure);
    QVERIFY(rowsAfter.filter(QStringLiteral("|File Download|")).isEmpty());
    if (windowReleased) {
        QVERIFY(!quillon->isBusy() && !quillon->isScreenshot() && quillon->canNavigate());
        QVERIFY(scene.session().fixture().session()->evidenceId().isEmpty());
    }
}

// A download while a capture runs that waits for no file makes no evidence.
void TestQuillonDownloads::refusedWhileBusy()
{
    LogCapture log;
    DownloadScene scene;
    QVERIFY(scene.isValid());
    Quillon *quillon = scene.quillon();
    const QUrl url = scene.offer("/files/busy.bin", "busy", "busy.bin");
    quillon->setIsBusy(true);
    const QStringList rowsBefore = scene.session().custodyRows();
    const QStringList evidences = QDir(scene.session().evidenceDirectory()).entryList();

    scene.click(url);
    const QString rejected =
        QStringLiteral("Unexpected download rejected: evidence is not waiting for a file");
    QVERIFY(CaptureSession::waitFor([&] { return !log.messagesContaining(rejected).isEmpty(); },
                                    30000));
    QVERIFY(log.messagesContaining(rejected).constFirst().contains(url.toString()));
    CaptureSession::waitFor([] { return false; }, 500);
    QVERIFY(scene.session().fixture().session()->evidenceId().isEmpty());
    QCOMPARE(QDir(scene.session().evidenceDirectory()).entryList(), evidences);
    QCOMPARE(scene.session().custodyRows(), rowsBefore);
    QVERIFY(CaptureSession::filesBelow(scene.session().fixture().home())
                .filter(QStringLiteral("busy.bin"))
                .isEmpty());
}

void TestQuillonDownloads::skippedDuringACrawl_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("crawler waiting for the page") << true;
    QTest::newRow("crawler not waiting") << false;
}

// The crawl goes on without the file, recorded in the chain of custody; the
// crawler moves on only when it was waiting for this page.
void TestQuillonDownloads::skippedDuringACrawl()
{
    QFETCH(bool, waiting);

    LogCapture log;
    DownloadScene scene;
    QVERIFY(scene.isValid());
    Quillon *quillon = scene.quillon();
    Crawler *crawler = quillon->crawler();
    const QUrl url = scene.offer("/files/crawled.bin", "crawled", "crawled.bin");
    const QString next = scene.session().pageUrl(QStringLiteral("/next.html")).toString();
    crawler->setCurrentUrl(scene.pageUrl().toString());
    crawler->addUrls({next});
    crawler->setIsCrawling(true);
    crawler->setIsWaiting(waiting);
    QObject *container = scene.session().fixture().engine()->rootObjects().value(0);
    QVERIFY(container);
    const QStringList rowsBefore = scene.session().custodyRows();

    scene.click(url);
    const QString skipped = QStringLiteral("Crawler skipped file download: ") + url.toString();
    QVERIFY(CaptureSession::waitFor(
        [&] { return !scene.session().custodyDescriptions().filter(skipped).isEmpty(); }, 30000));
    CaptureSession::waitFor([] { return false; }, 500);
    const QStringList added = rowsSince(scene, rowsBefore.size());
    QCOMPARE(added, QStringList{QStringLiteral("System|") + skipped + QLatin1Char('|')});
    QVERIFY(!log.messagesContaining(QStringLiteral("Crawler skipped file download")).isEmpty());
    QStringList loads;
    for (const QVariant &call : container->property("calls").toList()) {
        if (call.toList().value(0).toString() == QStringLiteral("go2Url"))
            loads << call.toList().value(1).toString();
    }
    QCOMPARE(loads, waiting ? QStringList{next} : QStringList());
    QVERIFY(scene.session().fixture().session()->evidenceId().isEmpty());
    crawler->setIsCrawling(false);
}

void TestQuillonDownloads::downloadProgressAlwaysNotifies()
{
    CaptureSession session;
    QVERIFY(session.isValid());
    QSignalSpy changed(session.quillon(), &Quillon::downloadProgressChanged);
    session.quillon()->setDownloadProgress(40);
    session.quillon()->setDownloadProgress(40);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(session.quillon()->downloadProgress(), 40);
}

QTEST_MAIN(TestQuillonDownloads)
#include "tst_quillondownloads.moc"
