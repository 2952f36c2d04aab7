/*
 * Drives the engine's HTML and MHTML steps against a small page whose script adds a paragraph, and
 * checks what reaches the controller, what is logged and how long a step blocks. init() gives each
 * test a fresh harness with the page loaded and the capture context reset, while the server and
 * the download folder are kept. Faults come from zero-delay timers, which fire once the step under
 * test turns the event loop. A ControllerDownloads has to exist before takeMSHTML() is called if
 * the test is to see the download.
 */
#include "captureharness.h"
#include "controllerdownloads.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include "enginebridge/htmlsnapshotservice.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The page's HTML snapshot and MHTML as a capture takes them, on a real page
// served locally; the browser's download handler is played by the test.
class tst_PageSource : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void snapshotOfTheLiveDocumentReachesTheController();
    void pageShotSourcesKeepTheLongest();
    void noEvidenceTakesNeitherSourceNorMhtml();
    void failedSnapshotEndsTheStepWithinItsBound_data();
    void failedSnapshotEndsTheStepWithinItsBound();
    void mhtmlIsSavedThroughTheDownloadHandler_data();
    void mhtmlIsSavedThroughTheDownloadHandler();
    void directSaveToAPathEndsTheWaitWhenWritten();
    void cancelledOrViewlessMhtmlRequestStartsNoSave_data();
    void cancelledOrViewlessMhtmlRequestStartsNoSave();
    void mhtmlWaitWithoutADownloadEndsAtItsBound();
    void stoppedCaptureGivesWayToANewSourceRequestOnly();

private:
    QVariant leftView() const;
    // The current view's HTML as the engine bridge serialises it now.
    QString bridgeSnapshot();
    QByteArray readFile(const QString &path) const;

    // Listens from the first init() on and is kept for all tests.
    LocalHttpServer m_server;
    std::unique_ptr<CaptureHarness> m_harness;
    QTemporaryDir m_downloads;
};

namespace {

// Text the server never sent: only the live document holds it.
const char *const Page = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Source page</title></head><body>
<p id="marker">served text Zürich – 東京</p>
<script>
var added = document.createElement('p');
added.id = 'added';
added.textContent = 'added by the page after load';
document.body.appendChild(added);
</script>
</body></html>)";

// The charset agrees with the page's meta tag, so the UTF-8 bytes of "Zürich" and "東京" are decoded
// as they were written.
const LocalHttpServer::Headers Html = {{"Content-Type", "text/html; charset=utf-8"}};

// Strict: a step that took exactly ms is already too late.
bool elapsedWithin(const QElapsedTimer &timer, qint64 ms)
{
    return timer.elapsed() < ms;
}

} // namespace

void tst_PageSource::init()
{
    // The port is 0 until the server listens, so only the first test starts it.
    if (!m_server.port())
        QVERIFY(m_server.listen());
    m_server.setResponse("/", 200, Page, Html);
    m_harness = std::make_unique<CaptureHarness>();
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "source.localhost"))));
    // The harness is new, so its engine knows no view yet; steps that are passed none, such as
    // justTakeSource(), depend on this call.
    m_harness->engine()->setWebViews(leftView(), QVariant());
    m_harness->engine()->resetCaptureContext();
}

void tst_PageSource::cleanup()
{
    // Drops the engine and its views after each test, so a deleted view, a cancellation or a kept
    // source cannot reach the next one.
    m_harness.reset();
}

QVariant tst_PageSource::leftView() const
{
    return QVariant::fromValue<QObject *>(m_harness->left());
}

// Turns the asynchronous fetch into a blocking call: the callback stores the text and quits the
// loop. Without an answer the timer quits it after 20 s and the result is empty.
QString tst_PageSource::bridgeSnapshot()
{
    QString html;
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    HtmlSnapshotService::forView(m_harness->left())
        ->fetchHtmlSnapshot([&](const QString &text, const QString &) {
            html = text;
            loop.quit();
        });
    loop.exec();
    return html;
}

QByteArray tst_PageSource::readFile(const QString &path) const
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the contains() checks of the callers fail
    // for it too.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_PageSource::snapshotOfTheLiveDocumentReachesTheController()
{
    // Has to exist before the step runs, or the messages counted at the end would be missed.
    LogCapture log;
    Vevovovir *engine = m_harness->engine();
    engine->takeSource(leftView(), QVariant(), false, true);

    // Checked without any further waiting: takeSource() returns only when the snapshot has been
    // delivered.
    QCOMPARE(m_harness->sources.size(), 1);
    const CaptureHarness::Source source = m_harness->sources.constFirst();
    QVERIFY(source.html.contains(QStringLiteral("served text Zürich – 東京")));
    QVERIFY(source.html.contains(QStringLiteral("added by the page after load")));
    // Exactly the document as the bridge serialises it, nothing added or lost.
    QCOMPARE(source.html, bridgeSnapshot());
    QVERIFY(!source.isPageShot);
    // Follows the last argument of takeSource(), true here; the test of the stopped capture passes
    // false and gets a source that is no evidence.
    QVERIFY(source.isEvidence);
    QVERIFY(!source.isFullSource);
    QCOMPARE(m_harness->sourceUpdates, QStringList{source.html});
    QVERIFY(!engine->pageShotCancelled());
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
    QCOMPARE(log.messagesContaining("Native HTML snapshot verified epoch").size(), 1);
    // QString::size() counts UTF-16 code units, not bytes: "東京" adds 2 here, though it takes 6
    // bytes in UTF-8.
    QCOMPARE(log.messagesContaining(QStringLiteral("codeUnits %1").arg(source.html.size())).size(),
             1);
}

void tst_PageSource::pageShotSourcesKeepTheLongest()
{
    Vevovovir *engine = m_harness->engine();
    const QString longer(1000, QLatin1Char('a'));
    const QString shorter(800, QLatin1Char('b'));
    // The flags after the text mean page shot, evidence and full source.
    engine->savePageSource(longer, true, true, false);
    engine->savePageSource(shorter, true, true, false);
    // The 800 characters lose to the 1000 already kept, yet the second call still sends an update,
    // which repeats the longer text.
    QCOMPARE(engine->pageShotSourceLength(), 1000);
    QCOMPARE(m_harness->sourceUpdates, QStringList({longer, longer}));
    // Page shot sources stay inside the engine; only a source that is not for a page shot is
    // handed over.
    QVERIFY(m_harness->sources.isEmpty());

    // A source for the controller hands over the longest one and starts afresh.
    engine->savePageSource(QStringLiteral("short"), false, true, true);
    // The 5 characters of "short" act as the trigger only: the text handed over is the 1000
    // characters kept from the page shots.
    QCOMPARE(m_harness->sources.size(), 1);
    QCOMPARE(m_harness->sources.constFirst().html, longer);
    QVERIFY(m_harness->sources.constFirst().isFullSource);
    engine->savePageSource(QString(200, QLatin1Char('c')), true, false, false);
    // 200 is kept although it is below 1000, which shows that the hand-over cleared the earlier
    // text.
    QCOMPARE(engine->pageShotSourceLength(), 200);
    // Two updates from the page shots and one from the hand-over make 3; the last call adds none.
    QCOMPARE(m_harness->sourceUpdates.size(), 3); // not for a source that is no evidence
}

void tst_PageSource::noEvidenceTakesNeitherSourceNorMhtml()
{
    Vevovovir *engine = m_harness->engine();
    // Counts the save-page offers on the view's profile, so that a count of 0 below means the
    // engine asked for no save.
    ControllerDownloads downloads(engine, m_harness->left()->profile(), m_downloads.path(),
                                  m_harness->session()->evidenceId());
    engine->setNoEvidence(true);
    QElapsedTimer timer;
    timer.start();
    engine->takeSource(leftView(), QVariant(), false, true);
    engine->takeMSHTML(m_harness->left(), Enums::MSHTMLRequestTypes::Start);
    QVERIFY(elapsedWithin(timer, 2000));
    QCOMPARE(engine->_mshtmlRequestType, Enums::MSHTMLRequestTypes::None);
    // Gives a save or snapshot that was merely queued a second to turn up; checked at once, the
    // zero counts would say little.
    QTest::qWait(1000);
    QVERIFY(m_harness->sources.isEmpty());
    QCOMPARE(downloads.savePageOffers, 0);
}

void tst_PageSource::failedSnapshotEndsTheStepWithinItsBound_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("endStatus");
    QTest::addColumn<QString>("logged");
    // Both rows log the same reason, so the end status is what tells a lost view from a
    // cancellation.
    QTest::newRow("view destroyed while waiting")
        << "destroy view" << int(Vevovovir::JavaScriptUnresponsive)
        << "reason wait-interrupted-or-timeout";
    // Already cancelled: the cancellation stays the reason.
    QTest::newRow("cancelled while waiting")
        << "cancel" << int(Vevovovir::UserCancellation) << "reason wait-interrupted-or-timeout";
}

void tst_PageSource::failedSnapshotEndsTheStepWithinItsBound()
{
    QFETCH(QString, fault);
    QFETCH(int, endStatus);
    QFETCH(QString, logged);
    LogCapture log;
    Vevovovir *engine = m_harness->engine();
    QQuickWebEngineView *view = m_harness->left();
    // Runs first when the engine's wait turns the event loop.
    QTimer::singleShot(0, this, [engine, view, fault] {
        // The view is deleted inside the engine's own wait, so the step has to notice the loss
        // while it is still on the stack.
        if (fault == "destroy view")
            delete view;
        else
            engine->setPageShotCancelled(true);
    });
    QElapsedTimer timer;
    timer.start();
    engine->justTakeSource(true, true);
    QVERIFY(elapsedWithin(timer, 20000));
    QVERIFY(m_harness->sources.isEmpty());
    QVERIFY(m_harness->sourceUpdates.isEmpty());
    // Holds in both rows: losing the view also leaves the capture cancelled, not just an explicit
    // cancellation.
    QVERIFY(engine->pageShotCancelled());
    QCOMPARE(int(engine->endStatus()), endStatus);
    QCOMPARE(log.messagesContaining("Native HTML snapshot failed epoch").size(), 1);
    QVERIFY(!log.messagesContaining(logged).isEmpty());
}

void tst_PageSource::mhtmlIsSavedThroughTheDownloadHandler_data()
{
    QTest::addColumn<Enums::MSHTMLRequestTypes>("type");
    QTest::addColumn<QString>("suffix");
    // The suffix follows the evidence id in the file name, so the two request types of one capture
    // do not overwrite each other.
    QTest::newRow("start") << Enums::MSHTMLRequestTypes::Start << "-MHTML.mhtml";
    QTest::newRow("end") << Enums::MSHTMLRequestTypes::End << "-MHTML-Final.mhtml";
}

void tst_PageSource::mhtmlIsSavedThroughTheDownloadHandler()
{
    QFETCH(Enums::MSHTMLRequestTypes, type);
    QFETCH(QString, suffix);
    Vevovovir *engine = m_harness->engine();
    // Created before the request: the engine only asks for the download, and this handler accepts
    // it and reports its end.
    ControllerDownloads downloads(engine, m_harness->left()->profile(), m_downloads.path(),
                                  m_harness->session()->evidenceId());
    QElapsedTimer timer;
    timer.start();
    engine->takeMSHTML(m_harness->left(), type);
    // Ended by the handler's report, well before the bound.
    QVERIFY(elapsedWithin(timer, 20000));
    QCOMPARE(downloads.mhtmlFiles,
             QStringList{QDir(m_downloads.path())
                             .filePath(m_harness->session()->evidenceId() + suffix)});
    // Read straight after takeMSHTML() returns, so the wait must not end before the file is fully
    // written.
    const QByteArray mhtml = readFile(downloads.mhtmlFiles.constFirst());
    QVERIFY(mhtml.contains("MIME-Version: 1.0"));
    QVERIFY(mhtml.contains("added by the page after load"));
    QVERIFY(engine->_mhtmlDownloadRequested);
    // The request type is back at None after each takeMSHTML() call tested here, whether it saved,
    // was cancelled or ran out of time.
    QCOMPARE(engine->_mshtmlRequestType, Enums::MSHTMLRequestTypes::None);
}

void tst_PageSource::directSaveToAPathEndsTheWaitWhenWritten()
{
    Vevovovir *engine = m_harness->engine();
    ControllerDownloads downloads(engine, m_harness->left()->profile(), m_downloads.path(),
                                  m_harness->session()->evidenceId());
    const QString path = QDir(m_downloads.path()).filePath("direct.mhtml");
    // Set before the request: with this path present the engine writes the file itself and does
    // not leave it to the browser's handler.
    engine->setProperty("quillonMhtmlPath", path);
    QElapsedTimer timer;
    timer.start();
    engine->takeMSHTML(m_harness->left(), Enums::MSHTMLRequestTypes::Start);
    QVERIFY(elapsedWithin(timer, 20000));
    QVERIFY(readFile(path).contains("added by the page after load"));
    // The engine's own file: the browser's handler took nothing.
    QVERIFY(downloads.mhtmlFiles.isEmpty());
    // An empty refused list shows that the handler did not turn the engine's download away either.
    QVERIFY(downloads.refused.isEmpty());
    QCOMPARE(engine->_mshtmlRequestType, Enums::MSHTMLRequestTypes::None);
}

void tst_PageSource::cancelledOrViewlessMhtmlRequestStartsNoSave_data()
{
    QTest::addColumn<bool>("destroyView");
    QTest::newRow("cancelled") << false;
    QTest::newRow("view gone") << true;
}

void tst_PageSource::cancelledOrViewlessMhtmlRequestStartsNoSave()
{
    QFETCH(bool, destroyView);
    Vevovovir *engine = m_harness->engine();
    QQuickWebEngineView *view = m_harness->left();
    // Takes the profile while the view still exists; the timer below may delete the view.
    ControllerDownloads downloads(engine, view->profile(), m_downloads.path(),
                                  m_harness->session()->evidenceId());
    // Runs before the engine's own queued save step.
    QTimer::singleShot(0, this, [engine, view, destroyView] {
        if (destroyView)
            delete view;
        else
            engine->setPageShotCancelled(true);
    });
    QElapsedTimer timer;
    timer.start();
    engine->takeMSHTML(view, Enums::MSHTMLRequestTypes::Start);
    // 5 s is far below the 29 s and more that an unanswered request lasts, so the wait was ended
    // by the cancellation or the lost view.
    QVERIFY(elapsedWithin(timer, 5000));
    QCOMPARE(engine->_mshtmlRequestType, Enums::MSHTMLRequestTypes::None);
    // A save step still in the queue would run during these 2 s and show up as an offer.
    QTest::qWait(2000);
    QCOMPARE(downloads.savePageOffers, 0);
    QVERIFY(downloads.refused.isEmpty());
}

void tst_PageSource::mhtmlWaitWithoutADownloadEndsAtItsBound()
{
    // No download handler: the engine's save-page download is never taken.
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    m_harness->engine()->takeMSHTML(m_harness->left(), Enums::MSHTMLRequestTypes::Start);
    // The wait may end between 29 s and 40 s. The 20 s limits of the save tests lie below this
    // range, so passing them means the wait did not simply run out.
    QVERIFY(timer.elapsed() >= 29000);
    QVERIFY(elapsedWithin(timer, 40000));
    // Matched as literal text, so this string and the engine's message have to change together.
    QCOMPARE(log.messagesContaining("mshtml save faled no downlaod requested").size(), 1);
    QCOMPARE(m_harness->engine()->_mshtmlRequestType, Enums::MSHTMLRequestTypes::None);
}

void tst_PageSource::stoppedCaptureGivesWayToANewSourceRequestOnly()
{
    // A page capture that the page stops by navigating away.
    Vevovovir *engine = m_harness->engine();
    m_harness->setGate(true);
    engine->setAutoScrollParameters(false, true, false, false, false, 0);
    // Started before the capture, so that the page tries to leave 1.5 s later, while
    // fullPageshot() is at work.
    m_harness->run(m_harness->left(),
                   "setTimeout(function () { location.href = '/elsewhere'; }, 1500)", 0);
    engine->fullPageshot(leftView(), QVariant(),
                         QVariant::fromValue<QObject *>(m_harness->grid()));
    QVERIFY(m_harness->waitForFinishes(1));
    // The navigation is blocked, not followed: the page stays in the view, which is why the last
    // request below still finds its text.
    QCOMPARE(engine->captureStopReason(), QString("main-frame-navigation-blocked"));
    engine->completeCaptureContext(); // the controller is done with it
    // A baseline, as the capture may have delivered sources of its own before it stopped.
    const int sources = m_harness->sources.size();

    // Evidence of the stopped capture is refused: its context stays stopped.
    engine->takeSource(leftView(), QVariant(), false, true);
    // The evidence request adds no source and leaves the stop reason and the end status as they
    // were, even after completeCaptureContext().
    QCOMPARE(m_harness->sources.size(), sources);
    QCOMPARE(engine->captureStopReason(), QString("main-frame-navigation-blocked"));
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);

    // A new source request starts afresh.
    engine->takeSource(leftView(), QVariant(), false, false);
    // Differs from the refused request only in its last argument: a source that is no evidence is
    // taken, and the stop reason is cleared.
    QCOMPARE(m_harness->sources.size(), sources + 1);
    QVERIFY(m_harness->sources.constLast().html.contains("added by the page after load"));
    QVERIFY(!m_harness->sources.constLast().isEvidence);
    QVERIFY(engine->captureStopReason().isEmpty());
    // Still the one finish of the stopped capture: neither source request reports another.
    QCOMPARE(m_harness->finishes.size(), 1);
}

// The .moc file included below holds the meta-object code of the class; a Q_OBJECT class defined
// in a .cpp file does not link without it.
ENGINE_TEST_MAIN(tst_PageSource)
#include "tst_pagesource.moc"
