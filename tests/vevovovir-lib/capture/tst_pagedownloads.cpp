#include "captureharness.h"
#include "controllerdownloads.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include "session/sessioninfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

// Downloads a page offers during a full-page capture: the domain's download
// script presses the page's own controls and reports over the channel, and the
// test plays the browser's download handler. The page's behaviour is chosen by
// its body's data-mode, so one script serves every case. Its attachment links
// carry the download attribute: they start downloads, not navigations, which
// the capture's guard would stop.
class tst_PageDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyAnnouncedDownloadBecomesEvidence();
    void pageThatNeverTriggersIsAskedAgainWithinBounds_data();
    void pageThatNeverTriggersIsAskedAgainWithinBounds();
    void cancellingDuringADownloadLeavesTheLoopAndNothingCarriesOver();
    void pageWithoutDownloadScriptIsNotWaitedFor();

private:
    // Starts a full-page capture with only the download option on.
    void startCapture();
    // Cancels the capture as the progress dialog does and waits for its end.
    bool cancelAndWaitForFinish(int finishes);
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs);
    QString page(const QString &mode, int attachments) const;
    int logged(const QString &text) const;

    LocalHttpServer m_server;
    std::unique_ptr<CaptureHarness> m_harness;
    std::unique_ptr<ControllerDownloads> m_downloads;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The domain's download script: collect() reports how many attachments are
// left; downloadNext() presses the next one and reports, or misbehaves as the
// page's data-mode says. Every call is written into the page for the test.
const char *const DownloadScript = R"(
var norvaNext = 0;
function norvaRecord(name) {
    document.body.setAttribute('data-calls', (document.body.getAttribute('data-calls') || '')
        + name + ';');
}
function norvaEngine(report) {
    if (window.webChannel && window.webChannel.objects && window.webChannel.objects.vevovovir) {
        report(window.webChannel.objects.vevovovir);
        return;
    }
    window.webChannel = new QWebChannel(qt.webChannelTransport, function (channel) {
        report(channel.objects.vevovovir);
    });
}
function norvaLinks() { return document.querySelectorAll('a.attachment'); }
function collect() {
    norvaRecord('collect');
    var left = norvaLinks().length - norvaNext;
    norvaEngine(function (engine) {
        if (document.body.dataset.mode === 'acknowledge')
            engine.clickDownload();
        else
            engine.endDownload(left, false);
    });
}
function downloadNext() {
    norvaRecord('downloadNext');
    var mode = document.body.dataset.mode, links = norvaLinks();
    norvaEngine(function (engine) {
        if (mode === 'untriggered') {
            engine.endDownload(2, false);
        } else if (mode === 'finished') {
            engine.endDownload(-1, true);
        } else if (mode === 'same') {
            links[0].click();
            engine.endDownload(links.length, true);
        } else {
            links[norvaNext].click();
            norvaNext += 1;
            engine.endDownload(links.length - norvaNext, true);
        }
    });
}
norvaRecord('script');
norvaEngine(function (engine) { engine.clickDownload(); });
)";

const LocalHttpServer::Headers Html = {{"Content-Type", "text/html; charset=utf-8"}};

QByteArray attachmentBody(int index)
{
    QByteArray body = "attachment " + QByteArray::number(index) + ' ';
    body.append('\0').append('\xff');
    return body + "\r\n bytes kept as sent";
}

QByteArray domainSettings()
{
    const QJsonObject settings{{"download.enabled", true},
                               {"script.download", QString::fromLatin1(DownloadScript)}};
    const QJsonObject entry{{"downloads.localhost", settings}};
    return QJsonDocument(QJsonObject{{"domains", QJsonArray{entry}}}).toJson();
}

} // namespace

void tst_PageDownloads::initTestCase()
{
    QVERIFY(m_server.listen());
    for (int i = 0; i < 3; ++i) {
        LocalHttpServer::Response file;
        file.body = attachmentBody(i);
        file.headers = {{"Content-Type", "application/octet-stream"},
                        {"Content-Disposition",
                         "attachment; filename=\"file" + QByteArray::number(i) + ".bin\""}};
        m_server.setResponse("/file" + QByteArray::number(i), file);
    }
    // A download that takes its time: the capture is cancelled meanwhile.
    LocalHttpServer::Response slow;
    slow.body = QByteArray(64 * 1024, 's');
    slow.chunkBytes = 1024;
    slow.chunkDelayMs = 500;
    slow.headers = {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"slow.bin\""}};
    m_server.setResponse("/slow", slow);
}

void tst_PageDownloads::init()
{
    m_log = std::make_unique<LogCapture>();
    m_folder = std::make_unique<QTemporaryDir>();
    m_harness = std::make_unique<CaptureHarness>(CaptureHarness::Files{domainSettings(), {}});
    m_harness->setGate(true);
    m_downloads = std::make_unique<ControllerDownloads>(
        m_harness->engine(), m_harness->left()->profile(), m_folder->path(),
        m_harness->session()->evidenceId());
}

void tst_PageDownloads::cleanup()
{
    m_downloads.reset();
    m_harness.reset();
    m_log.reset();
    m_folder.reset();
}

QString tst_PageDownloads::page(const QString &mode, int attachments) const
{
    QString links;
    for (int i = 0; i < attachments; ++i)
        links += QStringLiteral("<a class=\"attachment\" href=\"/file%1\" download>file %1</a>\n")
                     .arg(i);
    return QStringLiteral("<!doctype html><html><body data-mode=\"%1\">%2</body></html>")
        .arg(mode, links);
}

int tst_PageDownloads::logged(const QString &text) const
{
    int count = 0;
    for (const QString &message : m_log->messages())
        count += message == text;
    return count;
}

bool tst_PageDownloads::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&loop, &condition] {
        if (condition())
            loop.quit();
    });
    poll.start(20);
    if (!condition())
        loop.exec();
    return condition();
}

void tst_PageDownloads::startCapture()
{
    Vevovovir *engine = m_harness->engine();
    engine->setAutoScrollParameters(false, false, false, false, true, 0);
    engine->fullPageshot(QVariant::fromValue<QObject *>(m_harness->left()), QVariant(),
                         QVariant::fromValue<QObject *>(m_harness->grid()));
}

bool tst_PageDownloads::cancelAndWaitForFinish(int finishes)
{
    m_harness->engine()->setPageShotCancelled(true);
    return m_harness->waitForFinishes(finishes, 20000);
}

void tst_PageDownloads::everyAnnouncedDownloadBecomesEvidence()
{
    m_server.setResponse("/", 200, page("deliver", 3).toUtf8(), Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "downloads.localhost"))));
    startCapture();
    Vevovovir *engine = m_harness->engine();
    // Three passes, each ended by the handler's report of the file.
    QVERIFY(waitUntil([this, engine] {
        return logged("downloadNext") == 3 && !engine->IsWaitingForDownload();
    }, 60000));
    QVERIFY(cancelAndWaitForFinish(1));
    QCOMPARE(m_downloads->evidenceFiles.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QFile file(QDir(m_folder->path()).filePath(QStringLiteral("file%1.bin").arg(i)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), attachmentBody(i));
    }
    QVERIFY(m_downloads->refused.isEmpty());
    QCOMPARE(logged("downloadNext"), 3);
    QCOMPARE(engine->LeftDownloads(), 0);
    QCOMPARE(m_harness->finishes.size(), 1);
}

void tst_PageDownloads::pageThatNeverTriggersIsAskedAgainWithinBounds_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("attachments");
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("withinMs");
    // Reported as not pressed: asked again after 2000 ms each, then given up.
    QTest::newRow("never triggered") << "untriggered" << 2 << 3 << 0 << 30000;
    // The same file again and again with the count unchanged.
    QTest::newRow("same download for ever") << "same" << 1 << 4 << 4 << 60000;
    // A negative count ends the loop at once.
    QTest::newRow("nothing more") << "finished" << 2 << 1 << 0 << 20000;
}

void tst_PageDownloads::pageThatNeverTriggersIsAskedAgainWithinBounds()
{
    QFETCH(QString, mode);
    QFETCH(int, attachments);
    QFETCH(int, passes);
    QFETCH(int, files);
    QFETCH(int, withinMs);
    m_server.setResponse("/", 200, page(mode, attachments).toUtf8(), Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "downloads.localhost"))));
    // Past the bound the capture is cancelled, so that a loop that would go on
    // for ever fails here instead of hanging.
    Vevovovir *engine = m_harness->engine();
    bool boundReached = false;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [&] {
        boundReached = engine->IsWaitingForDownload();
        engine->setPageShotCancelled(true);
    });
    bound.start(withinMs);
    startCapture();
    QVERIFY(waitUntil([this, engine] {
        return logged("Vevovovir::download-1 waiter passtrough") == 1
            && !engine->IsWaitingForDownload();
    }, withinMs + 10000));
    bound.stop();
    QVERIFY(!boundReached);
    QCOMPARE(logged("downloadNext"), passes);
    QVERIFY(cancelAndWaitForFinish(1));
    QCOMPARE(m_downloads->evidenceFiles.size(), files);
}

void tst_PageDownloads::cancellingDuringADownloadLeavesTheLoopAndNothingCarriesOver()
{
    QString slowPage = page("deliver", 0);
    slowPage.replace("</body>", "<a class=\"attachment\" href=\"/slow\" download>slow</a>"
                                "<a class=\"attachment\" href=\"/file0\" download>file 0</a>"
                                "</body>");
    m_server.setResponse("/", 200, slowPage.toUtf8(), Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "downloads.localhost"))));
    // Cancelled from within the engine's wait, as the progress dialog would.
    Vevovovir *engine = m_harness->engine();
    QElapsedTimer sinceCancel;
    bool waitingAtCancel = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (sinceCancel.isValid() || logged("wait for download") != 1)
            return;
        waitingAtCancel = engine->IsWaitingForDownload();
        sinceCancel.start();
        engine->setPageShotCancelled(true);
    });
    watch.start(20);
    startCapture();
    QVERIFY(m_harness->waitForFinishes(1, 60000));
    watch.stop();
    QVERIFY(waitingAtCancel);
    QVERIFY(sinceCancel.elapsed() < 5000);
    QVERIFY(!engine->IsWaitingForDownload());
    QCOMPARE(logged("downloadNext"), 1);
    QCOMPARE(engine->LeftDownloads(), 1); // as the page last reported
    m_downloads->cancelRunning();

    // The next capture, on a page that only acknowledges, fetches nothing.
    m_server.setResponse("/other", 200, page("acknowledge", 1).toUtf8(), Html);
    QVERIFY(m_harness->load(m_harness->left(),
                            QUrl(m_server.url("/other", "downloads.localhost"))));
    const int asked = logged("downloadNext");
    startCapture();
    QVERIFY(waitUntil([this] { return logged("Vevovovir::download-1 waiter passtrough") == 2; },
                      30000));
    QVERIFY(!engine->IsWaitingForDownload());
    QVERIFY(cancelAndWaitForFinish(2));
    QCOMPARE(logged("downloadNext"), asked);
    QVERIFY(!m_harness->run(m_harness->left(), "document.body.getAttribute('data-calls')")
                 .toString()
                 .contains("downloadNext"));
}

void tst_PageDownloads::pageWithoutDownloadScriptIsNotWaitedFor()
{
    m_server.setResponse("/", 200, page("deliver", 1).toUtf8(), Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "elsewhere.localhost"))));
    startCapture();
    // The capture goes on to its loop at once, and asks nothing of the page.
    QVERIFY(waitUntil([this] { return logged("scroll2End getScrollAndHeight") > 0; }, 15000));
    QVERIFY(cancelAndWaitForFinish(1));
    QCOMPARE(logged("downloadNext"), 0);
    QVERIFY(m_harness->run(m_harness->left(), "document.body.getAttribute('data-calls')")
                .toString()
                .isEmpty());
    QVERIFY(m_downloads->evidenceFiles.isEmpty());
}

ENGINE_TEST_MAIN(tst_PageDownloads)
#include "tst_pagedownloads.moc"
