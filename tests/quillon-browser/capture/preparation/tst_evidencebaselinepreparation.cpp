/*
 * Runs the evidence preparation from its start to its report and checks what it delivers, stores
 * and logs. A test loads a page, fills a Run and calls start(), which passes the Run's values and
 * callbacks on; the callbacks write what happened back into the same Run. The test then lets
 * events run until the preparation has destroyed itself and compares the outcome, the PNG and the
 * log lines. The callbacks refer to the Run directly, so it has to live until the preparation has
 * ended; the social reader's log and the encoding gate are shared instead, because a worker thread
 * uses them.
 */
#include "capture/preparation/evidencebaselinepreparation.h"

#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "signalwait.h"
#include "socialmetadata/socialpostmetadata.h"

#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <stdexcept>

// The baseline preparation on real pages: offscreen web views showing pages of
// the test's own server (the social platform's host routed to it), the grab
// persisted as a PNG, the social records evaluated on the pool.
class tst_EvidenceBaselinePreparation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void settledPagesGiveTheirBaseline();
    void captureBeginsBeforeStartReturns_data();
    void captureBeginsBeforeStartReturns();
    void regionOfTheImage_data();
    void regionOfTheImage();
    void failuresAreReportedOnce_data();
    void failuresAreReportedOnce();
    void cancelReportsOnlyTheFirstReason();
    void cancelAfterCompletionDoesNothing();
    void batchNavigationRestartsTheConsentWait();
    void batchCapturesAtTheDeadline();
    void batchNavigationAfterCaptureOmitsSocialRecords();
    void nonSocialPageHasNoRecords();
    void unusableRulesGiveRecordsWithTheirStatus();
    void failedEvaluationGivesFallbackRecords();
    void baselineWithoutSides();
    void navigationWhileTheImageIsEncoded_data();
    void navigationWhileTheImageIsEncoded();

private:
    // Holds the store's first part on its worker until the test lets it end.
    struct EncodingGate
    {
        // Gets a permit when the worker has arrived. The test looks at available() and takes
        // nothing, so it can poll as often as it likes.
        QSemaphore started;
        // The worker sleeps here until a permit comes. A second release does no harm, since a gate
        // serves one run.
        QSemaphore mayEnd;

        void hold()
        {
            // Announce first, then block: in the other order the test would wait for a worker that
            // is itself waiting for the test.
            started.release();
            mayEnd.acquire();
        }
    };

    // One preparation: what it is given (defaults a test changes) and what it did.
    struct Run
    {
        // The evidence's only side "left" shows the view, which is also grabbed.
        explicit Run(EngineTestSupport::View &view);

        EvidenceBaseline baseline;
        QQuickItem *item = nullptr;
        // Counted in pixels of the target size; a null rectangle takes the whole image. With a
        // target of 200x150, the region (10, 20, 60, 40) gives a PNG of 60x40.
        QRect region;
        // The size of the grab. Left invalid, it gives the item's own size, 1024x768 for a test
        // view.
        QSize targetSize;
        // At zero or below, the capture begins inside start(); above zero, start() returns first.
        int settlingMs = 0;
        // Polled in a batch while the capture waits for consent; the settling time counts from
        // when it answers true.
        std::function<bool()> consentReady;
        // The longest a batch waits for consent before it captures the page as it stands.
        int deadlineMs = 30000;
        // A false answer ends the preparation with "evidence_replaced". It is asked more than once
        // per capture.
        std::function<bool()> isCurrent = [] { return true; };
        // Runs when the preparation asks for the social reader, as its capture begins.
        std::function<void()> onReaderRequested;
        std::function<bool()> store; // replaces the PNG store when set
        std::function<void()> onFinished; // runs after each report
        std::shared_ptr<EncodingGate> gate; // holds the store's first part when set

        // Turns null when the preparation deletes itself, which waitForEnd() takes as the sign
        // that it has ended.
        QPointer<EvidenceBaselinePreparation> preparation;
        // One entry per report. Success is a baseline with an empty reason, failure a null
        // baseline with a reason.
        QList<QPair<QSharedPointer<const EvidenceBaseline>, QString>> outcomes;
        // The baselines handed to the store's second part, noted before the storing is tried, so a
        // failing store leaves an entry as well.
        QList<EvidenceBaseline> persisted;
        // The threads of the store's two parts, once the second has run.
        QThread *encodedOn = nullptr;
        QThread *storedOn = nullptr;
        // Counted up before isCurrent is called, so an isCurrent that reads it sees 1 on the first
        // check.
        int currencyChecks = 0;
        // Counts how often a reader was fetched, not how often it was used; the URLs it was used
        // for are in ReaderLog.
        int readerRequests = 0;
        // What the social reader was asked; shared with the pool's worker,
        // which may outlive the run.
        struct ReaderLog
        {
            // Set by the test before start(), as the worker reads it from then on.
            bool throws = false;
            QMutex mutex;
            QList<QUrl> urls;

            // Returns a copy taken under the lock, because the worker may be adding to the list.
            QList<QUrl> asked()
            {
                const QMutexLocker locker(&mutex);
                return urls;
            }
        };
        const std::shared_ptr<ReaderLog> reader = std::make_shared<ReaderLog>();
    };

    EvidenceBaselinePreparation *start(Run &run);
    // Until the preparation is gone; it reports before it deletes itself.
    static bool waitForEnd(Run &run, int timeoutMs = 60000);
    // It ended and reported exactly once.
    static bool endsOnce(Run &run);
    QString imagePath(const QString &evidenceId) const;
    static BaselineSide sideOf(const QString &name, EngineTestSupport::View &view);
    static QString snapshotFileOf(const QString &side);
    static bool loadPainted(EngineTestSupport::View &view, const QUrl &url);
    static bool runScript(QQuickWebEngineView *view, const QString &script);
    // Moves the page to "/moved" titled "Moved" without loading, and waits.
    static void moveWithinThePage(QQuickWebEngineView *view);

    LocalHttpServer m_server;
    SocialMetadataRules m_rules; // "valid", with the post platform's adapter
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

const QString EvidenceId = QStringLiteral("E-20261218-003500000UTC");
const QString PostPath = QStringLiteral("/@someone/video/7234567890123456789");
const QString PostTitle = QStringLiteral("Post of someone");
const QString PlainTitle = QStringLiteral("Plain page");
// The same colour as the background #c03020 in page(); change both together, or loadPainted()
// waits for a colour that never comes.
const QColor PlainColour(0xc0, 0x30, 0x20);
// The post page's data island and rules that find the post in it.
const QByteArray PostIsland = "{\"__DEFAULT_SCOPE__\":{\"webapp.video-detail\":{\"itemInfo\":"
                              "{\"itemStruct\":{\"id\":\"7234567890123456789\","
                              "\"createTime\":1700000000}}}}}";
// The location lists the keys that lead through PostIsland to its "itemStruct", and the id there
// equals the number at the end of PostPath. Keep the three in step, or the post page no longer
// gives a "matched" record.
const QByteArray PostRules =
    "{\"schemaVersion\":1,\"version\":\"1.4.20.3\",\"adapters\":[{\"name\":"
    "\"tiktok.item-struct\",\"platform\":\"tiktok\",\"locations\":[[\"__DEFAULT_SCOPE__\","
    "\"webapp.video-detail\",\"itemInfo\",\"itemStruct\"]],\"identities\":[{\"path\":"
    "[\"id\"],\"kind\":\"id\"}],\"guards\":[],\"fields\":[{\"name\":\"publishedAt\","
    "\"path\":[\"createTime\"],\"format\":\"unixSeconds\"}]}]}";

// The preparation's log line about this evidence.
QString logLine(const QString &rest)
{
    // logLine("") ends after the id and a space, so it serves as a search text for all lines about
    // this evidence.
    return "Evidence baseline \"" + EvidenceId + "\" " + rest;
}

QUrl postUrl()
{
    return PlatformHosts::url(QStringLiteral("www.tiktok.com"), PostPath);
}

QUrl plainUrl()
{
    return PlatformHosts::url(QStringLiteral("site-a.test"), QStringLiteral("/plain"));
}

// The body has no margin and carries one short paragraph at its top, so the middle of the view
// shows plain background, which isPlainColour() relies on.
QByteArray page(const QString &title, const QByteArray &body)
{
    return "<!doctype html><html><head><title>" + title.toUtf8()
           + "</title><style>body{margin:0;background:#c03020}</style></head><body>" + body
           + "</body></html>";
}

// Compares just the middle pixel, and exactly. That also works for the stored file, as PNG keeps
// colours without loss. The null check comes first because a null image has no pixel to read.
bool isPlainColour(const QImage &image)
{
    return !image.isNull()
           && image.pixelColor(image.width() / 2, image.height() / 2) == PlainColour;
}

} // namespace

// Runs once before the tests. The two pages are registered by path, the host being chosen by
// postUrl() and plainUrl(). "/moved" has no response of its own, since the pages get there without
// loading.
void tst_EvidenceBaselinePreparation::initTestCase()
{
    QVERIFY(PlatformHosts::listen(m_server));
    const LocalHttpServer::Headers html{{"Content-Type", "text/html; charset=utf-8"}};
    m_server.setResponse(PostPath.toUtf8(), 200,
                         page(PostTitle, "<script type=\"application/json\">" + PostIsland
                                             + "</script><p>post</p>"),
                         html);
    m_server.setResponse("/plain", 200, page(PlainTitle, "<p>plain</p>"), html);
    m_rules.rulesBytes = PostRules;
    m_rules.status = QStringLiteral("valid");
    QJsonArray diagnostics;
    // The status above is set by hand, so the parse is checked here: the tests copy m_rules into
    // their baselines and expect usable rules.
    QVERIFY(SocialPostMetadata::parseRules(PostRules, &m_rules.rules, &diagnostics));
}

// Qt Test calls this before each test and each data row. The evidence id is the same throughout,
// so without a new folder a PNG from an earlier row would pass for one stored now.
void tst_EvidenceBaselinePreparation::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// Reads the URL and title the view has at this moment, so load the page before building the Run. A
// side whose recorded URL differs from the shown one is refused with "document_unavailable".
tst_EvidenceBaselinePreparation::Run::Run(EngineTestSupport::View &view)
    : item(view.item())
{
    baseline.evidenceId = EvidenceId;
    baseline.sides = {sideOf(QStringLiteral("left"), view)};
}

EvidenceBaselinePreparation *tst_EvidenceBaselinePreparation::start(Run &run)
{
    const QString folder = m_folder->path();
    // The callbacks go in a fixed order: social reader, currency check, store, report. The consent
    // check follows after the settling time.
    run.preparation = EvidenceBaselinePreparation::start(
        this, run.baseline, run.item, run.region, run.targetSize,
        [&run] {
            ++run.readerRequests;
            if (run.onReaderRequested)
                run.onReaderRequested();
            // This inner function is what the pool's worker calls. It holds its own pointer to the
            // log and no reference to the Run, which may be gone by then.
            return [log = run.reader](const QUrl &url) {
                const QMutexLocker locker(&log->mutex);
                // Noted before the throw, so a failed evaluation still shows which URL was asked
                // for.
                log->urls << url;
                if (log->throws)
                    throw std::runtime_error("interceptor gone");
                // The reader finds nothing, so a "matched" record can come only from the data in
                // the page itself.
                return QJsonArray();
            };
        },
        [&run] {
            ++run.currencyChecks;
            return run.isCurrent();
        },
        [&run, folder, gate = run.gate](const QImage &image) -> EvidenceBaselinePreparation::StoreStep {
            // This first part runs on a worker and returns the second, which runs on the GUI
            // thread. The baseline is passed to the second part, so it can still take in a
            // navigation that happened during the first.
            QThread *encodedOn = QThread::currentThread();
            if (gate)
                gate->hold();
            return [&run, folder, image, encodedOn](const EvidenceBaseline &baseline) {
                // The worker's thread travels here by value, so the Run is written on the GUI
                // thread alone and needs no lock.
                run.encodedOn = encodedOn;
                run.storedOn = QThread::currentThread();
                run.persisted << baseline;
                if (run.store)
                    return run.store();
                return image.save(folder + QLatin1Char('/') + baseline.evidenceId + ".png", "PNG");
            };
        },
        [&run](QSharedPointer<const EvidenceBaseline> baseline, const QString &reason) {
            // Recorded before onFinished runs, so that callback can already see the outcome.
            run.outcomes.append({baseline, reason});
            if (run.onFinished)
                run.onFinished();
        },
        run.settlingMs, run.consentReady, run.deadlineMs);
    return run.preparation;
}

bool tst_EvidenceBaselinePreparation::waitForEnd(Run &run, int timeoutMs)
{
    // No events run between this check and the spy, so the deletion can't slip in unnoticed.
    if (!run.preparation)
        return true;
    // Waits for the destruction and not for the report, so a second report made before the end is
    // counted too. A timeout gives false.
    QSignalSpy destroyed(run.preparation.data(), &QObject::destroyed);
    return destroyed.wait(timeoutMs);
}

bool tst_EvidenceBaselinePreparation::endsOnce(Run &run)
{
    return waitForEnd(run) && run.outcomes.size() == 1;
}

QString tst_EvidenceBaselinePreparation::snapshotFileOf(const QString &side)
{
    return "social-metadata/" + EvidenceId + "-social-media-" + side + "-snapshot.json";
}

QString tst_EvidenceBaselinePreparation::imagePath(const QString &evidenceId) const
{
    return m_folder->filePath(evidenceId + ".png");
}

// The agent text is made up, not read from the page, so finding it in the finished baseline shows
// that the given value was kept.
BaselineSide tst_EvidenceBaselinePreparation::sideOf(const QString &name,
                                                     EngineTestSupport::View &view)
{
    return {name, view.item()->url(), view.item()->title(),
            QStringLiteral("Agent of the %1 side").arg(name), view.item()};
}

// A finished load doesn't mean that the page has been drawn, and a grab taken too early would lack
// its colour. Both pages share the background, so one check serves them both.
bool tst_EvidenceBaselinePreparation::loadPainted(EngineTestSupport::View &view, const QUrl &url)
{
    return view.load(url, 60000) && EngineTestSupport::waitForPaint(view.item(), isPlainColour);
}

// Serves events until the script's callback arrives, and returns false if it hasn't come after 30
// seconds.
bool tst_EvidenceBaselinePreparation::runScript(QQuickWebEngineView *view, const QString &script)
{
    return SignalWait::forCallback(
        [view, script](const std::function<void()> &done) {
            WebViewAdapter::forView(view)->runJavaScript(script, 0,
                                                        [done](const QVariant &) { done(); });
        },
        30000);
}

// pushState changes the URL without a load, so the preparation sees a changed document and not a
// reload. The script's callback doesn't tell that the view has the new title, hence the second
// wait. A failed QVERIFY leaves this helper but not the calling test.
void tst_EvidenceBaselinePreparation::moveWithinThePage(QQuickWebEngineView *view)
{
    QVERIFY(runScript(view, "history.pushState({}, '', '/moved'); document.title = 'Moved'"));
    QVERIFY(SignalWait::until(view, &QQuickWebEngineView::titleChanged,
                              [view] { return view->title() == "Moved"; }, 30000));
}

// Two settled pages: each side's URL, title and user agent, the grabbed page as
// the PNG the caller stored, and the social record of the post page only.
void tst_EvidenceBaselinePreparation::settledPagesGiveTheirBaseline()
{
    EngineTestSupport::View left;
    EngineTestSupport::View right;
    QVERIFY(loadPainted(left, postUrl()));
    QVERIFY(loadPainted(right, plainUrl()));
    const LogCapture log;
    Run run(left);
    // The generation and the current side are merely expected back unchanged. What gets grabbed is
    // the Run's item, the left view, although the right side is current.
    run.baseline.generation = 7;
    run.baseline.currentSide = Enums::SideTypes::Right;
    run.baseline.sides = {sideOf(QStringLiteral("left"), left),
                          sideOf(QStringLiteral("right"), right)};
    run.baseline.socialRules = m_rules;
    run.settlingMs = 50;
    start(run);
    // With 50 ms of settling nothing can be reported until the event loop runs.
    QVERIFY(run.outcomes.isEmpty());
    QVERIFY(endsOnce(run));
    QCOMPARE(run.outcomes.first().second, QString());
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    QVERIFY(baseline);
    QCOMPARE(baseline->urlFor("left"), postUrl().toString());
    QCOMPARE(baseline->titleFor("left"), PostTitle);
    QCOMPARE(baseline->userAgentFor("left"), QStringLiteral("Agent of the left side"));
    QCOMPARE(baseline->urlFor("right"), plainUrl().toString());
    QCOMPARE(baseline->titleFor("right"), PlainTitle);
    QCOMPARE(baseline->userAgentFor("right"), QStringLiteral("Agent of the right side"));
    QCOMPARE(baseline->generation, quint64(7));
    QCOMPARE(baseline->currentSide, Enums::SideTypes::Right);
    QVERIFY(baseline->imageCaptured);
    // Stays false outside a batch, where no consent is waited for.
    QVERIFY(!baseline->consentWaitEnded);

    QCOMPARE(run.persisted.size(), 1);
    QCOMPARE(run.persisted.first().urlFor("right"), plainUrl().toString());
    // Encoding has to stay off the GUI thread, while the storing belongs on it.
    QVERIFY(run.encodedOn && run.encodedOn != QThread::currentThread());
    QCOMPARE(run.storedOn, QThread::currentThread());
    const QImage stored(imagePath(EvidenceId));
    QCOMPARE(stored.size(), left.item()->size().toSize());
    QVERIFY(isPlainColour(stored));

    QCOMPARE(baseline->socialRecords.size(), 1);
    const SocialPostCapture::Evaluation &record = baseline->socialRecords.first();
    QCOMPARE(record.metadata.value("side").toString(), QStringLiteral("left"));
    QCOMPARE(record.metadata.value("ruleVersion").toString(), QStringLiteral("1.4.20.3"));
    QCOMPARE(record.metadata.value("status").toString(), QStringLiteral("matched"));
    QCOMPARE(record.snapshot.value("snapshotFile").toString(),
             snapshotFileOf("left"));
    QCOMPARE(run.reader->asked(), QList<QUrl>{postUrl()});
    // The whole list in order: the right page is logged as not applicable, and the left page,
    // which gave a record, has no such line.
    QCOMPARE(log.messagesContaining("Evidence baseline"),
             QStringList({logLine("settling_ms 50"),
                          logLine("social_not_applicable \"right\"")}));
}

void tst_EvidenceBaselinePreparation::captureBeginsBeforeStartReturns_data()
{
    QTest::addColumn<int>("settlingMs");
    QTest::addColumn<int>("readerRequests");
    QTest::newRow("no settling") << 0 << 1;
    // A negative time counts as none, so the reader has been fetched when start() returns.
    QTest::newRow("negative settling") << -5 << 1;
    QTest::newRow("settling") << 200 << 0;
}

// Without settling the capture (currency check, reader, grab) runs inside start.
void tst_EvidenceBaselinePreparation::captureBeginsBeforeStartReturns()
{
    QFETCH(int, settlingMs);
    QFETCH(int, readerRequests);
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, plainUrl()));
    Run run(view);
    run.settlingMs = settlingMs;
    start(run);
    QCOMPARE(run.readerRequests, readerRequests);
    // The currency check and the reader request come in pairs at this point, so one column covers
    // both. After the end just the reader is compared, because the currency is checked again
    // during the capture.
    QCOMPARE(run.currencyChecks, readerRequests);
    QVERIFY(endsOnce(run));
    QVERIFY(run.outcomes.first().first);
    QCOMPARE(run.readerRequests, 1);
}

void tst_EvidenceBaselinePreparation::regionOfTheImage_data()
{
    QTest::addColumn<QSize>("targetSize");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QSize>("stored"); // invalid: nothing stored
    QTest::addColumn<QString>("reason");
    QTest::newRow("whole item") << QSize() << QRect() << QSize(1024, 768) << QString();
    QTest::newRow("whole target size") << QSize(200, 150) << QRect() << QSize(200, 150)
                                       << QString();
    QTest::newRow("region inside") << QSize(200, 150) << QRect(10, 20, 60, 40) << QSize(60, 40)
                                   << QString();
    // A region reaching over the edge is refused, not clipped: 150 + 60 = 210 exceeds the width of
    // 200, and 100 + 60 = 160 the height of 150.
    QTest::newRow("region partly outside") << QSize(200, 150) << QRect(150, 100, 60, 60)
                                           << QSize() << "region_unavailable";
}

void tst_EvidenceBaselinePreparation::regionOfTheImage()
{
    QFETCH(QSize, targetSize);
    QFETCH(QRect, region);
    QFETCH(QSize, stored);
    QFETCH(QString, reason);
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, plainUrl()));
    Run run(view);
    // Applies to the rows without a region too, which still store the whole image.
    run.baseline.evidenceType = Enums::EvidenceType::Regionshot;
    run.region = region;
    run.targetSize = targetSize;
    start(run);
    QVERIFY(endsOnce(run));
    QCOMPARE(run.outcomes.first().second, reason);
    // Baseline and reason exclude each other: a null baseline comes exactly when there is a
    // reason.
    QCOMPARE(run.outcomes.first().first.isNull(), !reason.isEmpty());
    QCOMPARE(QFileInfo::exists(imagePath(EvidenceId)), stored.isValid());
    if (stored.isValid()) {
        const QImage image(imagePath(EvidenceId));
        QCOMPARE(image.size(), stored);
        QVERIFY(isPlainColour(image));
    }
}

namespace {
// The faults differ in when they take effect. UrlChanged, Reloaded, ViewDestroyed, RendererKilled
// and ItemDestroyed strike after start(), during the settling time; the others are prepared before
// start(). A new value needs a data row and a case in the matching switch.
enum class Fault {
    ShowsAnotherUrl,
    Loading,
    NoView,
    UrlChanged,
    Reloaded,
    ViewDestroyed,
    RendererKilled,
    NoItem,
    ItemDestroyed,
    StoreFails,
    StoreThrows,
    ReplacedAtCapture,
    ReplacedWhileCapturing,
};
} // namespace

void tst_EvidenceBaselinePreparation::failuresAreReportedOnce_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("another URL at start") << Fault::ShowsAnotherUrl << "document_unavailable";
    QTest::newRow("loading at start") << Fault::Loading << "document_unavailable";
    QTest::newRow("entry without view") << Fault::NoView << "document_unavailable";
    QTest::newRow("URL changed") << Fault::UrlChanged << "document_changed";
    QTest::newRow("reloaded") << Fault::Reloaded << "document_reload";
    // A view that is gone reports the same reason as a changed URL, whereas a reload has a reason
    // of its own.
    QTest::newRow("view destroyed") << Fault::ViewDestroyed << "document_changed";
    QTest::newRow("renderer killed") << Fault::RendererKilled << "renderer_unavailable";
    QTest::newRow("no capture item") << Fault::NoItem << "image_unavailable";
    QTest::newRow("capture item destroyed") << Fault::ItemDestroyed << "image_unavailable";
    QTest::newRow("store fails") << Fault::StoreFails << "image_persistence_failed";
    QTest::newRow("store throws") << Fault::StoreThrows << "image_persistence_failed";
    QTest::newRow("replaced at capture") << Fault::ReplacedAtCapture << "evidence_replaced";
    QTest::newRow("replaced while capturing") << Fault::ReplacedWhileCapturing
                                              << "evidence_replaced";
}

// Each fault ends the preparation with its reason and a null baseline, reported
// once and never from inside start.
void tst_EvidenceBaselinePreparation::failuresAreReportedOnce()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    EngineTestSupport::View view;
    WebViewAdapter *adapter = WebViewAdapter::forView(view.item());
    QVERIFY(loadPainted(view, plainUrl()));
    // An item apart from the web view, so that either can be destroyed while the other lives on
    // and the reported reason tells which one was missed.
    auto item = std::make_unique<QQuickItem>(view.window()->contentItem());
    item->setSize(QSizeF(100, 100));
    Run run(view);
    run.item = fault == Fault::NoItem ? nullptr : item.get();
    // Long enough for the faults after start() to strike while the page settles. Faults that need
    // the capture itself shorten it below.
    run.settlingMs = 30000;
    switch (fault) {
    case Fault::ShowsAnotherUrl:
        run.baseline.sides.first().url = postUrl();
        break;
    case Fault::Loading:
        view.item()->reload();
        // reload() only asks for the load; start() has to meet a page that is already loading.
        QVERIFY(SignalWait::until(view.item(), &QQuickWebEngineView::loadingChanged,
                                  [&view] { return view.item()->isLoading(); }, 30000));
        break;
    case Fault::NoView:
        run.baseline.sides.first().view = nullptr;
        break;
    case Fault::NoItem:
    case Fault::StoreFails:
    case Fault::StoreThrows:
        run.settlingMs = 0;
        break;
    case Fault::ReplacedAtCapture:
        run.settlingMs = 200;
        run.isCurrent = [] { return false; };
        break;
    case Fault::ReplacedWhileCapturing:
        run.settlingMs = 0;
        // The first check sees a count of 1 and passes, the second sees 2 and fails, so the
        // evidence is replaced after the capture began.
        run.isCurrent = [&run] { return run.currencyChecks < 2; };
        break;
    default:
        break;
    }
    if (fault == Fault::StoreFails)
        run.store = [] { return false; };
    if (fault == Fault::StoreThrows)
        run.store = []() -> bool { throw std::runtime_error("disk gone"); };
    // Read while the page is still up, before the fault that ends its renderer.
    const qint64 rendererPid = adapter->renderProcessPid();

    const LogCapture log;
    start(run);
    QVERIFY(run.outcomes.isEmpty());
    switch (fault) {
    case Fault::UrlChanged:
        moveWithinThePage(view.item());
        break;
    case Fault::Reloaded:
        view.item()->reload();
        break;
    case Fault::ViewDestroyed:
        view.destroyView();
        break;
    case Fault::RendererKilled:
        // kill() with 0 would signal the test's own process group and with -1 nearly all
        // processes, so the id has to be positive first.
        QVERIFY(rendererPid > 0);
        QCOMPARE(::kill(pid_t(rendererPid), SIGKILL), 0);
        break;
    case Fault::ItemDestroyed:
        item.reset();
        break;
    default:
        break;
    }
    QVERIFY(endsOnce(run));
    QCOMPARE(run.outcomes.first().second, reason);
    QVERIFY(run.outcomes.first().first.isNull());
    // What the store threw reaches the log.
    if (fault == Fault::StoreThrows)
        QCOMPARE(log.messagesContaining(QStringLiteral("image_store_failed: disk gone")).size(), 1);
    // Gives a late second report time to arrive after the preparation has gone.
    EngineTestSupport::runEventLoop(100);
    QCOMPARE(run.outcomes.size(), 1);
}

void tst_EvidenceBaselinePreparation::cancelReportsOnlyTheFirstReason()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, plainUrl()));
    Run run(view);
    run.settlingMs = 100;
    start(run);
    // Both calls come before the event loop runs again, so the first reason has to be kept until
    // it is reported.
    run.preparation->cancel(QStringLiteral("capture_cancelled"));
    run.preparation->cancel(QStringLiteral("session_ending"));
    QVERIFY(endsOnce(run));
    QCOMPARE(run.outcomes.first().second, QStringLiteral("capture_cancelled"));
    QVERIFY(run.outcomes.first().first.isNull());
    // Cancelled during the settling time, the preparation never reaches the store.
    QVERIFY(run.persisted.isEmpty());
}

// The preparation is still alive when it reports; a cancel then changes nothing.
void tst_EvidenceBaselinePreparation::cancelAfterCompletionDoesNothing()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, plainUrl()));
    Run run(view);
    bool alive = false;
    run.onFinished = [&run, &alive] {
        alive = !run.preparation.isNull();
        if (alive)
            run.preparation->cancel(QStringLiteral("crawler_cancelled"));
    };
    start(run);
    QVERIFY(waitForEnd(run));
    // Without this the test could pass with no cancel made at all.
    QVERIFY(alive);
    QCOMPARE(run.outcomes.size(), 1);
    QCOMPARE(run.outcomes.first().second, QString());
    QVERIFY(run.outcomes.first().first);
}

// In a batch, a navigation while the consent settles restarts the settling time;
// the capture then takes the page as it is.
void tst_EvidenceBaselinePreparation::batchNavigationRestartsTheConsentWait()
{
    // Invalid until the page moves, so it marks whether the navigation has happened as well as
    // timing it.
    QElapsedTimer sinceNavigation;
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, postUrl()));
    const LogCapture log;
    Run run(view);
    run.baseline.batchMode = true;
    run.baseline.socialRules = m_rules;
    run.settlingMs = 1500;
    const QString settling = logLine("batch_consent_settling");
    // The page moves on at the first poll after the settling began, while the
    // consent stays ready.
    run.consentReady = [&] {
        // Returns early until the log shows that the settling began, and again once the page has
        // moved. The move below serves events, so this callback can be entered a second time
        // meanwhile; the running timer then keeps it from moving the page again.
        if (sinceNavigation.isValid() || log.messagesContaining(settling).isEmpty())
            return true;
        // Started before the move, so a settling time restarted by the navigation can't measure
        // less than 1500 ms.
        sinceNavigation.start();
        moveWithinThePage(view.item());
        return true;
    };
    qint64 settledFor = -1;
    run.onReaderRequested = [&] { settledFor = sinceNavigation.elapsed(); };
    start(run);
    QVERIFY(waitForEnd(run));

    // Had the first settling time simply run on, it would have ended sooner than 1500 ms after the
    // move.
    QVERIFY2(settledFor >= 1500, qPrintable(QString::number(settledFor)));
    QCOMPARE(run.outcomes.size(), 1);
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    QVERIFY(baseline);
    QVERIFY(baseline->consentWaitEnded);
    QCOMPARE(baseline->urlFor("left"), PlatformHosts::url("www.tiktok.com", "/moved").toString());
    QCOMPARE(baseline->titleFor("left"), QStringLiteral("Moved"));
    // "/moved" is no post page although its host is the platform's, so no record is made.
    QVERIFY(baseline->socialRecords.isEmpty());
    // The settling line appears twice, with the navigation between: that is the restart.
    QCOMPARE(log.messagesContaining(logLine("")),
             QStringList({logLine("batch_consent_wait settling_ms 1500 deadline_ms 30000"),
                          settling, logLine("batch_navigation_continued \"document_changed\""),
                          settling, logLine("batch_consent_ready"),
                          logLine("social_not_applicable \"left\"")}));
}

void tst_EvidenceBaselinePreparation::batchCapturesAtTheDeadline()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, plainUrl()));
    const LogCapture log;
    Run run(view);
    run.baseline.batchMode = true;
    // Longer than the deadline of 400 ms. As consent never comes, the settling doesn't begin, and
    // the deadline alone sets off the capture.
    run.settlingMs = 3000;
    run.consentReady = [] { return false; };
    run.deadlineMs = 400;
    const QString timeout = logLine("batch_consent_wait_timeout; capturing current page");
    // Has to be announced before start(). Qt Test fails the test if an announced message doesn't
    // come, so this also checks that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(timeout));
    start(run);
    QVERIFY(endsOnce(run));
    QVERIFY(run.outcomes.first().first);
    QVERIFY(run.outcomes.first().first->consentWaitEnded);
    QCOMPARE(log.messagesContaining("batch_consent_wait_timeout"), QStringList(timeout));
    QVERIFY(log.messagesContaining("batch_consent_settling").isEmpty());
    QVERIFY(QImage(imagePath(EvidenceId)).size() == QSize(1024, 768));
}

// A navigation after the capture began: the baseline keeps no social records and
// takes the sides' URL and title again when the image is ready.
void tst_EvidenceBaselinePreparation::batchNavigationAfterCaptureOmitsSocialRecords()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, postUrl()));
    const LogCapture log;
    Run run(view);
    run.baseline.batchMode = true;
    run.baseline.socialRules = m_rules;
    const QString continued = logLine("batch_navigation_continued \"document_changed\"");
    // The reader request serves as the hook for moving the page just after the capture began. The
    // check behind it makes sure the navigation has been noticed before the capture goes on.
    run.onReaderRequested = [&] {
        moveWithinThePage(view.item());
        QVERIFY(!log.messagesContaining(continued).isEmpty());
    };
    QTest::ignoreMessage(QtWarningMsg, qPrintable(logLine("\"document_changed\"")));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(logLine("social_omitted_after_batch_navigation")));
    start(run);
    QVERIFY(endsOnce(run));
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    QVERIFY(baseline);
    QVERIFY(baseline->socialRecords.isEmpty());
    const QString moved = PlatformHosts::url("www.tiktok.com", "/moved").toString();
    QCOMPARE(baseline->urlFor("left"), moved);
    QCOMPARE(baseline->titleFor("left"), QStringLiteral("Moved"));
    QCOMPARE(run.persisted.size(), 1);
    // The stored baseline carries the new URL too, so the stored and the reported values agree.
    QCOMPARE(run.persisted.first().urlFor("left"), moved);
}

void tst_EvidenceBaselinePreparation::nonSocialPageHasNoRecords()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, plainUrl()));
    const LogCapture log;
    Run run(view);
    run.baseline.socialRules = m_rules;
    start(run);
    QVERIFY(endsOnce(run));
    QVERIFY(run.outcomes.first().first);
    QVERIFY(run.outcomes.first().first->socialRecords.isEmpty());
    // The rules are valid here and a reader was fetched, yet it is never asked, because the page
    // itself is ruled out first.
    QVERIFY(run.reader->asked().isEmpty());
    QCOMPARE(log.messagesContaining("social_not_applicable"),
             QStringList(logLine("social_not_applicable \"left\"")));
}

// Rules that are not "valid" still give a record for the post page, saying why.
void tst_EvidenceBaselinePreparation::unusableRulesGiveRecordsWithTheirStatus()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, postUrl()));
    Run run(view);
    // Just the status is set and the rules stay empty, so the record can't come from an
    // evaluation.
    run.baseline.socialRules.status = QStringLiteral("rules_unavailable");
    start(run);
    QVERIFY(endsOnce(run));
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    QVERIFY(baseline);
    QCOMPARE(baseline->socialRecords.size(), 1);
    const SocialPostCapture::Evaluation &record = baseline->socialRecords.first();
    QCOMPARE(record.metadata.value("status").toString(), QStringLiteral("rules_unavailable"));
    QCOMPARE(record.metadata.value("side").toString(), QStringLiteral("left"));
    QCOMPARE(record.snapshot.value("snapshotFile").toString(),
             snapshotFileOf("left"));
    QVERIFY(run.reader->asked().isEmpty());
}

// A worker that fails leaves a record of the failure, and the baseline completes.
void tst_EvidenceBaselinePreparation::failedEvaluationGivesFallbackRecords()
{
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, postUrl()));
    Run run(view);
    run.baseline.socialRules = m_rules;
    run.reader->throws = true;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(logLine("\"social_evaluation_failed\"")));
    start(run);
    QVERIFY(endsOnce(run));
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    QVERIFY(baseline);
    QVERIFY(baseline->imageCaptured);
    // Asked once: the failed evaluation isn't repeated.
    QCOMPARE(run.reader->asked(), QList<QUrl>{postUrl()});
    QCOMPARE(baseline->socialRecords.size(), 1);
    const SocialPostCapture::Evaluation &record = baseline->socialRecords.first();
    QCOMPARE(record.metadata,
             [] {
                 QJsonObject expected = SocialPostCapture::unavailableMetadata(
                     postUrl(), "social_evaluation_failed", "1.4.20.3");
                 expected.insert("side", "left");
                 return expected;
             }());
    QCOMPARE(record.snapshot.value("snapshotFile").toString(), snapshotFileOf("left"));
    QCOMPARE(record.snapshot.value("url").toString(), postUrl().toString());
}

// A mail, mobile or screen capture: no page checks, no social records, and the
// fallback URL for the left side.
void tst_EvidenceBaselinePreparation::baselineWithoutSides()
{
    EngineTestSupport::View view;
    // The page just gives the item something to grab; with no sides its URL and title go unused.
    QVERIFY(loadPainted(view, plainUrl()));
    Run run(view);
    run.baseline.sides.clear();
    run.baseline.fallbackUrl = QStringLiteral("mail.user@example.test");
    // Usable rules are given on purpose, so the empty record list comes from the missing sides and
    // not from missing rules.
    run.baseline.socialRules = m_rules;
    start(run);
    QVERIFY(endsOnce(run));
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    QVERIFY(baseline);
    QCOMPARE(baseline->urlFor("left"), QStringLiteral("mail.user@example.test"));
    QCOMPARE(baseline->urlFor("right"), QString());
    QVERIFY(baseline->socialRecords.isEmpty());
    QVERIFY(QFileInfo(imagePath(EvidenceId)).isFile());
}

void tst_EvidenceBaselinePreparation::navigationWhileTheImageIsEncoded_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("single page: the capture ends") << false;
    QTest::newRow("batch: the page as it is now") << true;
}

// The GUI thread serves its events while the image is encoded: a navigation
// meanwhile ends the capture before anything is stored, or in a batch is what
// the stored baseline records.
void tst_EvidenceBaselinePreparation::navigationWhileTheImageIsEncoded()
{
    QFETCH(bool, batch);
    EngineTestSupport::View view;
    QVERIFY(loadPainted(view, postUrl()));
    Run run(view);
    run.baseline.batchMode = batch;
    run.baseline.socialRules = m_rules;
    // Set before start(), which copies the pointer into the store callback.
    run.gate = std::make_shared<EncodingGate>();
    // A failing check returns from the test early, and this frees the worker, which would
    // otherwise stay blocked. After a normal pass it adds a permit that nobody takes.
    const auto release = qScopeGuard([gate = run.gate] { gate->mayEnd.release(); });
    // Announced for the batch row alone: the single page ends without this warning, and an
    // announced message that fails to come is a failure.
    if (batch)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(logLine("social_omitted_after_batch_navigation")));
    start(run);
    // Also stops when a report came early, so a failed preparation shows up at once and not after
    // 30 seconds.
    QVERIFY(SignalWait::polling(
        [&run] { return !run.outcomes.isEmpty() || run.gate->started.available() > 0; }, 30000, 20));
    // The message reads the first outcome only if there is one, as first() must not be called on
    // an empty list.
    QVERIFY2(run.outcomes.isEmpty(),
             qPrintable(run.outcomes.isEmpty() ? QString() : run.outcomes.first().second));
    // The worker is held at the gate during the whole move, so the navigation falls between the
    // store's two parts.
    moveWithinThePage(view.item());
    run.gate->mayEnd.release();
    QVERIFY(endsOnce(run));
    const QSharedPointer<const EvidenceBaseline> baseline = run.outcomes.first().first;
    if (!batch) {
        QVERIFY(!baseline);
        QCOMPARE(run.outcomes.first().second, QStringLiteral("document_changed"));
        // The first part did run, but its result is dropped: the second part isn't called and no
        // file appears.
        QVERIFY(run.persisted.isEmpty());
        QVERIFY(!QFileInfo::exists(imagePath(EvidenceId)));
        return;
    }
    QVERIFY(baseline);
    const QString moved = PlatformHosts::url("www.tiktok.com", "/moved").toString();
    QCOMPARE(baseline->urlFor("left"), moved);
    QCOMPARE(run.persisted.size(), 1);
    QCOMPARE(run.persisted.first().urlFor("left"), moved);
}

PLATFORM_ENGINE_TEST_MAIN(tst_EvidenceBaselinePreparation)
#include "tst_evidencebaselinepreparation.moc"
