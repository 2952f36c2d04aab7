/*
 * Runs Quillon's preparation of a page capture against real web views and checks that consent and
 * zoom are dealt with before the caller is told it may grab the page. A test builds a
 * CaptureSession, or a ConsentSession around one, loads a served page, attaches its recorders and
 * a LogCapture, and then starts a run. The answer arrives through the ReadyRecorder's callback,
 * while the stages passed are read back from the log as TraceRecords, so a test can compare the
 * outcome with the path taken. Recorders have to be connected before the run starts, because some
 * answers arrive before the call returns. ConsentSession changes a process-wide data directory for
 * its lifetime, so instances must not overlap.
 */
#include "controller/quillon.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"
#include "process/startup/configuration.h"

#include "callbackprobe.h"
#include "capturesession.h"
#include "consenttestsite.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "sessionloop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The texts from here on are compared with what the controller shows, logs or writes to the
// custody rows. A change of wording there has to be repeated here, or the counts below drop to 0
// and the comparisons fail.
const QString ZoomResetRow = QStringLiteral("Browser zoom reset to 100% before page capture");
const QString ZoomWaitText = QStringLiteral("Preparing page capture at 100% zoom");
const QString ConsentWaitText = QStringLiteral("Waiting for cookie consent");
const QString MissingViewMessage =
    QStringLiteral("The page is no longer available. Please try again.");
const QString ZoomFailedMessage = QStringLiteral(
    "The page did not become ready at 100% zoom. No evidence was created. Please try again.");
const QString ConsentWarning =
    QStringLiteral("Automatic cookie consent did not complete; continuing page capture.");
// Sought as a part of a log message, so whatever follows the colon may vary.
const QString ZoomWarning = QStringLiteral("Page capture zoom preparation failed:");

// Trace lines are looked up under this logging category alone; a trace line logged under another
// one would be missing from preparationTrace.
const QString CaptureCategory = QStringLiteral("sablonet.browser.capture");

// One record of the readiness run's trace.
struct TraceRecord
{
    QString stage;
    QJsonObject state;
};

// The readiness trace lines of the capture log, in order.
QList<TraceRecord> preparationTrace(const LogCapture &log)
{
    QList<TraceRecord> records;
    const QString prefix = QStringLiteral("CapturePreparation stage ");
    for (const QString &line : log.messagesInCategory(CaptureCategory)) {
        if (!line.startsWith(prefix))
            continue;
        // Split at spaces, a line such as "CapturePreparation stage preparation-entry attempt 7
        // {...}" has the stage in field 2 and the JSON from field 5 on. Leaving the end open keeps
        // spaces inside the JSON. Text that does not parse gives an empty state, not a dropped
        // record, so stage lists stay complete.
        const QString json = line.section(QLatin1Char(' '), 5);
        records.append({line.section(QLatin1Char(' '), 2, 2),
                        QJsonDocument::fromJson(json.toUtf8()).object()});
    }
    return records;
}

QStringList stagesOf(const QList<TraceRecord> &records)
{
    QStringList stages;
    for (const TraceRecord &record : records)
        stages.append(record.stage);
    return stages;
}

// The state of the only record of a stage; empty when there is none or several.
QJsonObject stateOf(const QList<TraceRecord> &records, const QString &stage)
{
    QJsonObject found;
    int count = 0;
    for (const TraceRecord &record : records) {
        if (record.stage == stage) {
            found = record.state;
            ++count;
        }
    }
    // An empty object makes a wrong count visible: value() then yields an undefined QJsonValue,
    // which equals neither true nor false, so a check on either fails. A stage that is entered
    // twice in one run therefore has to be read by its position in the trace.
    return count == 1 ? found : QJsonObject();
}

// Loads the page into the session's left view and waits until the engine
// bridge knows its document, as it does for a page the investigator reads.
bool loadSettled(CaptureSession &session, const QUrl &url)
{
    // The load alone is not enough, because the bridge may still lack the document when it ends. A
    // test that wants the bridge ready before its run uses this function; one that wants the run
    // itself to meet that gap calls session.load directly.
    QQuickWebEngineView *view = session.left();
    if (!session.load(view, url))
        return false;
    return CaptureSession::waitFor([view] {
        // Comparing the URLs rules out a frame that still describes the page shown before, which
        // would also be valid and have a document id.
        const EngineFrame frame = WebViewAdapter::forView(view)->mainFrame();
        return frame.isValid() && !frame.documentId().isEmpty() && frame.url() == view->url();
    });
}

const QByteArray PlainPage = "<!doctype html><html><head><title>Plain</title></head>"
                             "<body style=\"margin:0\"><p>Readiness page.</p></body></html>";
const QByteArray OtherPage = "<!doctype html><html><head><title>Other</title></head>"
                             "<body><p>Another page.</p></body></html>";
// A consent dialog of the test site's rule that goes away 6 s after its
// accept control was clicked: consent is being handled all that time.
const QByteArray LingeringConsentPage =
    "<!doctype html><html><head><title>Lingering</title></head><body><p>Article.</p>"
    "<div id=\"consent-dialog\" style=\"position:fixed;left:0;right:0;bottom:0;padding:20px;"
    "background:#eee\"><p>This site uses cookies.</p>"
    "<button id=\"accept-all\">Accept all</button></div><script>"
    "document.getElementById('accept-all').addEventListener('click', () => setTimeout(() => {"
    " document.getElementById('consent-dialog').style.display = 'none'; }, 6000));"
    "</script></body></html>";
// At 6000 px the page is meant to be far taller than the view, so that there is something to
// scroll and a vertical position above 0 can be reached.
const QByteArray TallPage = "<!doctype html><html><head><title>Tall</title></head>"
                            "<body style=\"margin:0\"><div style=\"height:6000px;"
                            "background:linear-gradient(#fff,#00f)\">Tall</div></body></html>";

// The answers of a readiness run as QML receives them, each with the zoom
// the watched view had at that moment and what happened before it.
class ReadyRecorder : public CallbackProbe
{
public:
    // The view is optional: tests that do not look at the zoom leave it out and get NaN in
    // zoomAtAnswer.
    explicit ReadyRecorder(QQuickWebEngineView *view = nullptr) : m_view(view)
    {
        // The zoom is read while the answer is being delivered, not after the wait. Read later, it
        // could be 1.0 although the caller had been told "ready" too early.
        connect(this, &CallbackProbe::answered, this, [this](bool ready) {
            zoomAtAnswer.append(m_view ? m_view->zoomFactor() : std::nan(""));
            order.append(ready ? QStringLiteral("ready") : QStringLiteral("not ready"));
        });
    }

    QList<double> zoomAtAnswer;
    // Shared with recordMessages, which appends the failure messages to the same list. That is
    // what lets a test check that the answer came before the message.
    QStringList order;

    bool waitForAnswers(int count) const
    {
        // Stops at count or more, so a surplus answer does not turn into a timeout. Tests compare
        // the whole answer or order list afterwards, and a surplus entry shows up there.
        return CaptureSession::waitFor([this, count] { return answers.size() >= count; });
    }

private:
    // A QPointer turns null when the view is destroyed, so an answer that comes after that records
    // NaN and does not read a dead view.
    QPointer<QQuickWebEngineView> m_view;
};

// The controller's QML-visible capture state.
struct UiState
{
    bool busy;
    bool canNavigate;
    bool screenshot;
    QString busyText;
};

UiState uiOf(const Quillon *quillon)
{
    // Copies the values, so a snapshot taken before a run stays as it was while the controller
    // changes.
    return {quillon->isBusy(), quillon->canNavigate(), quillon->isScreenshot(),
            quillon->busyText()};
}

int rowsWith(const QStringList &rows, const QString &description)
{
    int count = 0;
    for (const QString &row : rows)
        count += row.section(QLatin1Char('|'), 1, 1) == description ? 1 : 0;
    // The description is the second field of a row split at "|" and has to match in full:
    // "a|Browser zoom reset to 100% before page capture|b" adds 1, a row with a longer description
    // adds 0.
    return count;
}

// Everything that happens after a failed run: its answer and its message, in order.
void recordMessages(Quillon *quillon, ReadyRecorder &recorder)
{
    // The recorder is the context object of the connection, so Qt drops the connection when the
    // recorder is destroyed and the captured reference is not used after that. The signal belongs
    // to the controller, not to one run: a message from any run on this Quillon lands in this
    // recorder.
    QObject::connect(quillon, &Quillon::pageCapturePreparationFailed, &recorder,
                     [&recorder](const QString &message) {
                         recorder.order.append(QStringLiteral("message: ") + message);
                     });
}

QVariant variantOf(QObject *object)
{
    // The parameter type makes the variant hold a QObject pointer whatever the object's class is.
    // This lets the tests pass a web view and the plain grid item in the same way, leaving it to
    // the controller to tell them apart.
    return QVariant::fromValue(object);
}

// A session whose automatic cookie consent accepts, with the test site's
// pages and its rule package installed as the program's seed copy; without
// the package every host's consent fails once. With consent false the session
// has no automatic consent.
class ConsentSession
{
public:
    explicit ConsentSession(bool consent = true, bool package = true) : m_consent(consent)
    {
        // The directory is switched and the package written before the session is created below,
        // so the session starts with both in place. The old path is kept for the destructor.
        m_previousInstall = FileSystemUtil::InstallDataDir;
        FileSystemUtil::InstallDataDir = m_install.path();
        // With no package wanted this is true without writing anything, so isValid() reports a
        // failed write but not an intended absence.
        m_packageWritten = !package
                           || ConsentTestSite::writePackage(
                               m_install.filePath(QStringLiteral("cookie-consent")));
        CaptureSession::Options options;
        // Without this variable the session gets default options, which is how the zoom tests
        // avoid a consent wait in front of the zoom wait.
        if (consent)
            options.environment = {{QStringLiteral("NORVA_COOKIE_CONSENT_ACTION"),
                                    QStringLiteral("1")}};
        m_session = std::make_unique<CaptureSession>(options);
        ConsentTestSite::serve(m_session->pages());
        m_session->servePage(QStringLiteral("/plain"), PlainPage);
        m_session->servePage(QStringLiteral("/consent/lingering"), LingeringConsentPage);
    }
    ~ConsentSession()
    {
        // The session has to go first, while the data directory it was started with is still set
        // and still exists. Restoring the path first would let its shutdown run against another
        // directory.
        m_session.reset();
        FileSystemUtil::InstallDataDir = m_previousInstall;
    }

    bool isValid() const { return m_packageWritten && m_session->isValid(); }
    // Loads a page the readiness run must wait for: with consent a dialog that
    // is still being handled, else a page at zoom 1.25.
    bool loadPageToWaitFor()
    {
        const QUrl url = m_session->pageUrl(m_consent ? QStringLiteral("/consent/lingering")
                                                      : QStringLiteral("/plain"));
        if (!loadSettled(*m_session, url))
            return false;
        // The zoom is changed after the page has settled, so the pending reset is the one thing
        // left for the run to wait for. In the consent case the zoom is left alone and the wait
        // comes from the dialog.
        if (!m_consent)
            m_session->left()->setZoomFactor(1.25);
        return true;
    }
    CaptureSession &operator*() const { return *m_session; }
    CaptureSession *operator->() const { return m_session.get(); }

private:
    // Declared before m_session, so the temporary directory is removed after the session is gone,
    // as members are destroyed in reverse order.
    QTemporaryDir m_install;
    bool m_consent;
    QString m_previousInstall;
    bool m_packageWritten = false;
    std::unique_ptr<CaptureSession> m_session;
};

} // namespace

// The readiness run before a web capture, in a real acquisition session:
// settled cookie consent and 100% zoom before anything is grabbed.
class TestQuillonReadiness : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase before the tests and uses a slot ending in _data as the table for
    // the slot with the same name. Renaming one of a pair without the other leaves the test
    // without its rows, and its QFETCH calls then fail.
    void initTestCase();
    void zoomIsResetBeforeTheRunIsReady_data();
    void zoomIsResetBeforeTheRunIsReady();
    void failedRunsTellTheInvestigator_data();
    void failedRunsTellTheInvestigator();
    void nonCallableCallbackStartsNothing();
    void failedConsentOnAnUnchangedPageContinues();
    void navigationDuringTheConsentWait_data();
    void navigationDuringTheConsentWait();
    void secondRunWhileOneWaitsIsRefused_data();
    void secondRunWhileOneWaitsIsRefused();
    void consentGatedBaselineSparesTheSecondWait_data();
    void consentGatedBaselineSparesTheSecondWait();
    void sessionEndingDuringAWaitLeavesTheRunOpen_data();
    void sessionEndingDuringAWaitLeavesTheRunOpen();
    void justScrollRunsTheEngineWithoutEvidence();
    void justScrollWithoutAViewDoesNothing();
    void zoomResetRightAfterALoadIsReadyAtTheFirstRun();
};

void TestQuillonReadiness::initTestCase()
{
    // The view stays alive until the function returns, so the bridge has a web view to come up
    // with. If the bridge does not come up, the check fails here and Qt Test runs none of the
    // tests.
    EngineTestSupport::View warmUp;
    QVERIFY(EngineTestSupport::waitForBridge());
}

void TestQuillonReadiness::zoomIsResetBeforeTheRunIsReady_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("busyBefore");

    QTest::newRow("1.25") << 1.25 << true << false;
    QTest::newRow("1.25 during a busy capture") << 1.25 << true << true;
    // Together with the 1.0000005 row this brackets the tolerance: a deviation of 0.00001 must be
    // reset, one of 0.0000005 must be left alone.
    QTest::newRow("1.00001") << 1.00001 << true << false;
    QTest::newRow("0.99") << 0.99 << true << false;
    // Ordered comparisons with NaN are false, so a check of the form "deviation greater than
    // limit" would take this zoom for 100% and skip the reset.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << true << false;
    QTest::newRow("1.0000005 is 100%") << 1.0000005 << false << false;
    QTest::newRow("1") << 1.0 << false << false;
}

void TestQuillonReadiness::zoomIsResetBeforeTheRunIsReady()
{
    QFETCH(double, zoom);
    QFETCH(bool, reset);
    QFETCH(bool, busyBefore);
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(loadSettled(session, session.servePage("/plain", PlainPage)));
    session.left()->setZoomFactor(zoom);
    // The state before the run differs between rows, so that restoring it can be told from setting
    // fixed values. In the busy row a run that simply ended with busy off and navigation on would
    // fail the comparison at the end.
    quillon->setIsBusy(busyBefore);
    quillon->setCanNavigate(!busyBefore);
    // A run that ends ready must leave this flag on; failedRunsTellTheInvestigator checks that an
    // aborted one turns it off.
    quillon->setIsScreenshot(true);
    quillon->setBusyText(QStringLiteral("Before"));
    const UiState before = uiOf(quillon);
    QStringList busyTexts;
    connect(quillon, &Quillon::busyTextChanged, quillon,
            [quillon, &busyTexts] { busyTexts.append(quillon->busyText()); });
    ReadyRecorder recorder(session.left());
    LogCapture log;

    // The 7 is the caller's attempt number. It is given here so that it can be found again in the
    // trace lines.
    quillon->preparePageCapture(variantOf(session.left()), QVariant(),
                                recorder.callback(session.fixture().engine()), 7);

    if (reset) {
        QVERIFY(recorder.answers.isEmpty()); // the reset waits for the page's layout
        QVERIFY(quillon->isBusy());
        QVERIFY(!quillon->canNavigate());
        QCOMPARE(quillon->busyText(), ZoomWaitText);
    }
    QVERIFY(recorder.waitForAnswers(1));
    QCOMPARE(recorder.answers, QList<bool>{true});
    const QList<TraceRecord> trace = preparationTrace(log);
    if (reset) {
        QCOMPARE(recorder.zoomAtAnswer.constFirst(), 1.0);
        // Exactly two changes: the wait text goes up once and the earlier text comes back once. An
        // extra step, such as an empty text in between, would fail here.
        QCOMPARE(busyTexts, (QStringList{ZoomWaitText, QStringLiteral("Before")}));
        QCOMPARE(stagesOf(trace),
                 (QStringList{"preparation-requested", "preparation-entry",
                              "preparation-zoom-wait", "preparation-zoom-result",
                              "preparation-ready", "preparation-callback"}));
        const QJsonObject result = stateOf(trace, QStringLiteral("preparation-zoom-result"));
        QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(true));
        QCOMPARE(result.value(QStringLiteral("cancelled")), QJsonValue(false));
    } else {
        // The limit is far below the deviation of the row: had 1.0000005 been reset to 1.0, the
        // difference would be 0.0000005, well above 0.000000001. The zoom must stay as it was, not
        // merely be close to 100%.
        QVERIFY(std::abs(recorder.zoomAtAnswer.constFirst() - zoom) < 1e-9);
        QVERIFY(busyTexts.isEmpty());
        QCOMPARE(stagesOf(trace),
                 (QStringList{"preparation-requested", "preparation-entry", "preparation-ready",
                              "preparation-callback"}));
    }
    // One run: one preparation id and the caller's attempt number throughout.
    for (const TraceRecord &record : trace)
        QCOMPARE(record.state.value(QStringLiteral("preparation")),
                 trace.constFirst().state.value(QStringLiteral("preparation")));
    QCOMPARE(log.messagesContaining(QStringLiteral(" attempt 7 ")).size(), trace.size());
    const QJsonObject callback = stateOf(trace, QStringLiteral("preparation-callback"));
    QCOMPARE(callback.value(QStringLiteral("ready")), QJsonValue(true));
    QCOMPARE(callback.value(QStringLiteral("callbackError")), QJsonValue(false));
    const UiState after = uiOf(quillon);
    QCOMPARE(after.busy, before.busy);
    QCOMPARE(after.canNavigate, before.canNavigate);
    QCOMPARE(after.screenshot, before.screenshot);
    QCOMPARE(after.busyText, before.busyText);
    QCOMPARE(rowsWith(session.custodyRows(), ZoomResetRow), reset ? 1 : 0);
}

void TestQuillonReadiness::failedRunsTellTheInvestigator_data()
{
    // The text is taken apart by the test: a leading "crawl" starts a crawl and cancels it, a
    // trailing "navigation" leaves the page during the wait. "crawl cancelled and navigation" does
    // both, so new rows have to keep to this pattern.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("aborted");

    QTest::newRow("no view") << "no view" << MissingViewMessage << false << false;
    QTest::newRow("not a web view") << "not a web view" << MissingViewMessage << false << false;
    QTest::newRow("zoom preparation fails")
        << "navigation" << ZoomFailedMessage << true << true;
    QTest::newRow("crawl cancelled, zoom preparation fails")
        << "crawl cancelled and navigation" << QString() << false << true;
    QTest::newRow("crawl cancelled, zoom preparation succeeds")
        << "crawl cancelled" << QString() << false << true;
}

void TestQuillonReadiness::failedRunsTellTheInvestigator()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(bool, warned);
    QFETCH(bool, aborted);
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    Crawler *crawler = quillon->crawler();
    const QUrl other = session.servePage("/other", OtherPage);
    QVERIFY(loadSettled(session, session.servePage("/plain", PlainPage)));
    session.left()->setZoomFactor(1.25);
    const bool crawl = failure.startsWith(QStringLiteral("crawl"));
    // The crawl is running before the preparation starts and is cancelled after it, so the
    // cancellation meets a run that is already waiting for the zoom.
    if (crawl)
        crawler->setIsCrawling(true);
    quillon->setEvidenceComment(QStringLiteral("Operator note"));
    ReadyRecorder recorder(session.left());
    recordMessages(quillon, recorder);
    LogCapture log;

    QVariant left = variantOf(session.left());
    if (failure == QLatin1String("no view"))
        left = QVariant();
    else if (failure == QLatin1String("not a web view"))
        left = variantOf(session.grid());
    quillon->preparePageCapture(left, QVariant(), recorder.callback(session.fixture().engine()));
    if (crawl)
        crawler->setIsCanceled(true);
    // Leaving the page while the zoom wait is pending is what makes the zoom preparation fail. In
    // the crawl row the cancellation comes first, and the failure must then stay without message
    // or warning.
    if (failure.endsWith(QLatin1String("navigation")))
        session.left()->setUrl(other);

    QVERIFY(recorder.waitForAnswers(1));
    // Leaves time for a late message or a second answer to arrive. Without it, the comparison of
    // the order could pass before a surplus entry had been added.
    EngineTestSupport::runEventLoop(200);
    QStringList expected{QStringLiteral("not ready")};
    if (!message.isEmpty())
        expected.append(QStringLiteral("message: ") + message);
    QCOMPARE(recorder.order, expected);
    QCOMPARE(log.messagesContaining(ZoomWarning).size(), warned ? 1 : 0);
    const QList<TraceRecord> trace = preparationTrace(log);
    if (aborted) {
        // An aborted run does not go back to the earlier state but clears the capture state: the
        // operator's comment is emptied and the crawl is stopped. The custody row stays, since the
        // zoom had really been reset.
        QVERIFY(!quillon->isBusy());
        QVERIFY(quillon->canNavigate());
        QVERIFY(!quillon->isScreenshot());
        QVERIFY(quillon->evidenceComment().isEmpty());
        QVERIFY(!crawler->isCrawling());
        QCOMPARE(rowsWith(session.custodyRows(), ZoomResetRow), 1);
        const QJsonObject result = stateOf(trace, QStringLiteral("preparation-zoom-result"));
        QCOMPARE(result.value(QStringLiteral("cancelled")), QJsonValue(crawl));
        QCOMPARE(stateOf(trace, QStringLiteral("preparation-ready")).value(QStringLiteral("ready")),
                 QJsonValue(false));
    } else {
        // Refused before anything was touched.
        QCOMPARE(quillon->evidenceComment(), QStringLiteral("Operator note"));
        QCOMPARE(session.left()->zoomFactor(), 1.25);
        QCOMPARE(rowsWith(session.custodyRows(), ZoomResetRow), 0);
        const QJsonObject missing = stateOf(trace, QStringLiteral("preparation-missing-view"));
        // False for the grid item as well: an object that is not a web view counts as no view at
        // all.
        QCOMPARE(missing.value(QStringLiteral("hasLeft")), QJsonValue(false));
    }
}

void TestQuillonReadiness::nonCallableCallbackStartsNothing()
{
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(session.load(session.left(), session.servePage("/plain", PlainPage)));
    session.left()->setZoomFactor(1.25);
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);
    QSignalSpy busyText(quillon, &Quillon::busyTextChanged);
    QSignalSpy failed(quillon, &Quillon::pageCapturePreparationFailed);
    LogCapture log;

    quillon->preparePageCapture(variantOf(session.left()), QVariant(), QJSValue(42));
    // This call lacks a view too, yet neither a failure message nor a missing-view stage may
    // appear. The callback is thus checked before the views, and a caller that cannot be answered
    // gets no message either.
    quillon->preparePageCapture(QVariant(), QVariant(), QJSValue(QStringLiteral("callback")));
    // Nothing is expected to happen, so there is no event to wait for; the second gives a wrongly
    // started run time to show itself in the spies or the custody rows.
    EngineTestSupport::runEventLoop(1000);

    QCOMPARE(busy.size(), 0);
    QCOMPARE(busyText.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(session.left()->zoomFactor(), 1.25);
    QCOMPARE(rowsWith(session.custodyRows(), ZoomResetRow), 0);
    const QList<TraceRecord> trace = preparationTrace(log);
    QCOMPARE(stagesOf(trace), (QStringList{"preparation-requested", "preparation-not-callable",
                                           "preparation-requested",
                                           "preparation-not-callable"}));
    QCOMPARE(trace.constFirst().state.value(QStringLiteral("callable")), QJsonValue(false));
}

// Without a rule package the consent of every host fails once: the wait
// reports failure on a page that did not change, and the run goes on.
void TestQuillonReadiness::failedConsentOnAnUnchangedPageContinues()
{
    // Consent is switched on but no package is written, the combination that makes the consent
    // wait end in failure.
    ConsentSession session(true, false);
    QVERIFY(session.isValid());
    Quillon *quillon = session->quillon();
    QVERIFY(session->load(session->left(), session->pageUrl(QStringLiteral("/plain"))));
    const QString busyTextBefore = quillon->busyText();
    QStringList busyTexts;
    connect(quillon, &Quillon::busyTextChanged, quillon,
            [quillon, &busyTexts] { busyTexts.append(quillon->busyText()); });
    ReadyRecorder recorder;
    LogCapture log;

    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                recorder.callback(session->fixture().engine()));

    QVERIFY(recorder.waitForAnswers(1));
    QCOMPARE(recorder.answers, QList<bool>{true});
    QCOMPARE(log.messagesContaining(ConsentWarning).size(), 1);
    QCOMPARE(busyTexts, (QStringList{ConsentWaitText, busyTextBefore}));
    QVERIFY(!quillon->isBusy());
    QVERIFY(quillon->canNavigate());
    // The run starts again under the same preparation id.
    const QList<TraceRecord> trace = preparationTrace(log);
    QCOMPARE(stagesOf(trace),
             (QStringList{"preparation-requested", "preparation-entry", "preparation-consent-wait",
                          "preparation-consent-result", "preparation-entry", "preparation-ready",
                          "preparation-callback"}));
    // preparation-entry occurs twice here, so stateOf would return an empty object. The records
    // are read by position: 1 is the first entry, 3 the consent result, 4 the second entry.
    QCOMPARE(trace.at(4).state.value(QStringLiteral("preparation")),
             trace.at(1).state.value(QStringLiteral("preparation")));
    const QJsonObject result = trace.at(3).state;
    QCOMPARE(result.value(QStringLiteral("success")), QJsonValue(false));
    QCOMPARE(result.value(QStringLiteral("unchanged")), QJsonValue(true));
    QCOMPARE(result.value(QStringLiteral("cancelled")), QJsonValue(false));
}

void TestQuillonReadiness::navigationDuringTheConsentWait_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("ready");

    QTest::newRow("investigator's acquisition") << false << false;
    QTest::newRow("batch acquisition") << true << true;
}

void TestQuillonReadiness::navigationDuringTheConsentWait()
{
    QFETCH(bool, batch);
    QFETCH(bool, ready);
    ConsentSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session->quillon();
    // Set before the page is loaded, so the load and the run see the same kind of acquisition.
    session->fixture().configuration()->isBatch = batch;
    QVERIFY(session->load(session->left(),
                          session->pageUrl(QStringLiteral("/consent/lingering"))));
    quillon->setEvidenceComment(QStringLiteral("Operator note"));
    ReadyRecorder recorder;
    recordMessages(quillon, recorder);
    LogCapture log;

    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                recorder.callback(session->fixture().engine()));
    // Checked without an event loop in between: the consent wait must be under way when the call
    // returns, otherwise the navigation below would not fall into it.
    QCOMPARE(quillon->busyText(), ConsentWaitText);
    QVERIFY(quillon->isBusy());
    session->left()->setUrl(session->pageUrl(QStringLiteral("/consent/plain")));

    QVERIFY(recorder.waitForAnswers(1));
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(recorder.answers, QList<bool>{ready});
    QCOMPARE(recorder.order.size(), 1); // no message either way
    QVERIFY(!quillon->isBusy());
    QVERIFY(quillon->canNavigate());
    // A run that goes on keeps "Operator note" for the capture that follows; a cancelled one
    // clears it.
    QCOMPARE(quillon->evidenceComment().isEmpty(), !ready);
    const QList<TraceRecord> trace = preparationTrace(log);
    QCOMPARE(trace.at(3).stage, QStringLiteral("preparation-consent-result"));
    // In a batch the result says unchanged although the view has moved to another page, and the
    // run carries on. In the investigator's acquisition the same navigation gives false and leads
    // to the cancelled stage.
    QCOMPARE(trace.at(3).state.value(QStringLiteral("unchanged")), QJsonValue(batch));
    QCOMPARE(stagesOf(trace).contains(QStringLiteral("preparation-consent-cancelled")), !ready);
}

void TestQuillonReadiness::secondRunWhileOneWaitsIsRefused_data()
{
    QTest::addColumn<bool>("consent");
    QTest::addColumn<QString>("waitText");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("consent wait") << true << ConsentWaitText << "preparation-consent-pending";
    QTest::newRow("zoom wait") << false << ZoomWaitText << "preparation-zoom-pending";
}

void TestQuillonReadiness::secondRunWhileOneWaitsIsRefused()
{
    QFETCH(bool, consent);
    QFETCH(QString, waitText);
    QFETCH(QString, refusal);
    ConsentSession session(consent);
    QVERIFY(session.isValid());
    Quillon *quillon = session->quillon();
    QVERIFY(session.loadPageToWaitFor());
    ReadyRecorder first;
    ReadyRecorder second;
    recordMessages(quillon, second);
    LogCapture log;

    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                first.callback(session->fixture().engine()));
    QVERIFY(first.answers.isEmpty());
    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                second.callback(session->fixture().engine()));

    // No wait before this check: the refusal must come within the call itself. It is also silent,
    // as a failure message would be a second entry in the list.
    QCOMPARE(second.order, QStringList{QStringLiteral("not ready")});
    // Records 0 to 2 belong to the first run (requested, entry, wait), so the second run's three
    // records start at index 3.
    QCOMPARE(stagesOf(preparationTrace(log)).mid(3, 3),
             (QStringList{"preparation-requested", "preparation-entry", refusal}));
    // The refused run must not end the busy state, which belongs to the run still waiting. The
    // first run then has to finish as if the second had never been asked for.
    QVERIFY(quillon->isBusy());
    QCOMPARE(quillon->busyText(), waitText);
    QVERIFY(first.waitForAnswers(1));
    QCOMPARE(first.answers, QList<bool>{true});
    QVERIFY(!quillon->isBusy());
    QVERIFY(quillon->busyText().isEmpty());
    // Nothing is pending any more: a new run is served at once.
    ReadyRecorder third;
    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                third.callback(session->fixture().engine()));
    // Read straight after the call. With the dialog gone or the zoom already at 100% there is
    // nothing left to wait for, so a pending mark left over from the first run would show here as
    // a refusal.
    QCOMPARE(third.answers, QList<bool>{true});
}

void TestQuillonReadiness::consentGatedBaselineSparesTheSecondWait_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("consentWaits");

    QTest::newRow("batch: the baseline waited for consent") << true << 0;
    QTest::newRow("investigator's capture") << false << 1;
}

// An autoscroll's baseline in a batch acquisition has waited for consent
// already; the readiness run after it does not wait again, even though the
// consent controller still holds an unreported failure of the page's host.
void TestQuillonReadiness::consentGatedBaselineSparesTheSecondWait()
{
    QFETCH(bool, batch);
    QFETCH(int, consentWaits);
    ConsentSession session(true, false);
    QVERIFY(session.isValid());
    Quillon *quillon = session->quillon();
    session->fixture().configuration()->isBatch = batch;
    QVERIFY(loadSettled(*session, session->pageUrl(QStringLiteral("/plain"))));
    ReadyRecorder recorder;
    LogCapture log;

    quillon->prepareAutoscrollCapture(variantOf(session->left()), QVariant(),
                                      variantOf(session->grid()),
                                      recorder.callback(session->fixture().engine()));

    QVERIFY(recorder.waitForAnswers(1));
    QCOMPARE(recorder.answers, QList<bool>{true});
    const QStringList stages = stagesOf(preparationTrace(log));
    // The batch row expects 0 waits and 0 warnings, the other row 1 of each. The second row proves
    // that the failure is really there to be found, so the zeros of the first are not due to a
    // consent that had nothing to report.
    QCOMPARE(stages.count(QStringLiteral("preparation-consent-wait")), consentWaits);
    QCOMPARE(log.messagesContaining(ConsentWarning).size(), consentWaits);
    // On this path the trace ends with the ready stage; the callback stage that closes a run of
    // preparePageCapture does not follow.
    QCOMPARE(stages.constLast(), QStringLiteral("preparation-ready"));
}

void TestQuillonReadiness::sessionEndingDuringAWaitLeavesTheRunOpen_data()
{
    QTest::addColumn<bool>("consent");
    QTest::addColumn<QString>("endingStage");

    QTest::newRow("consent wait") << true << "preparation-consent-ending";
    QTest::newRow("zoom wait") << false << "preparation-zoom-ending";
}

void TestQuillonReadiness::sessionEndingDuringAWaitLeavesTheRunOpen()
{
    QFETCH(bool, consent);
    QFETCH(QString, endingStage);
    ConsentSession session(consent);
    QVERIFY(session.isValid());
    Quillon *quillon = session->quillon();
    QVERIFY(session.loadPageToWaitFor());
    ReadyRecorder recorder;
    recordMessages(quillon, recorder);
    LogCapture log;

    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                recorder.callback(session->fixture().engine()));
    QCOMPARE(quillon->busyText(), consent ? ConsentWaitText : ZoomWaitText);
    // The session ends while the wait is still open, as the busy text just checked shows. The 0
    // passed here is also what runSessionLoop must return.
    quillon->endSession(0);
    QCOMPARE(runSessionLoop(60000), 0);
    // The wait reports into the ended session.
    QVERIFY(CaptureSession::waitFor(
        [&log, endingStage] { return stagesOf(preparationTrace(log)).contains(endingStage); }));
    EngineTestSupport::runEventLoop(500);

    // Neither an answer nor a message: the caller's callback stays uncalled once the session has
    // ended, so no capture can be started from it.
    QVERIFY(recorder.order.isEmpty());
    QVERIFY(quillon->isBusy());
    // The session's own closing state: the run restores nothing over it.
    QCOMPARE(quillon->busyText(), QStringLiteral("Closing Session"));
    QCOMPARE(stagesOf(preparationTrace(log)).constLast(), endingStage);
}

void TestQuillonReadiness::justScrollRunsTheEngineWithoutEvidence()
{
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    Vevovovir *engine = quillon->vevovovir();
    QVERIFY(loadSettled(session, session.servePage("/tall", TallPage)));
    session.left()->setZoomFactor(1.25);
    const QString evidenceBefore = session.fixture().session()->evidenceId();
    LogCapture log;

    quillon->justScroll(variantOf(session.left()), true);
    QCOMPARE(engine->justScroll(), 0); // not before the page is at 100%

    // The engine starts after the zoom reset, from the event loop, so its value goes from 0 right
    // after the call to 1 here. The checks on the engine below depend on this wait.
    QVERIFY(CaptureSession::waitFor([engine] { return engine->justScroll() == 1; }));
    QCOMPARE(session.left()->zoomFactor(), 1.0);
    QVERIFY(!engine->doScreenshots());
    QVERIFY(!engine->doSource());
    QVERIFY(!engine->isDiv());
    QCOMPARE(engine->getWebViewLeft(), session.left());
    QVERIFY(CaptureSession::waitFor(
        [&session] { return session.left()->scrollPosition().y() > 0; }));
    // An unchanged id shows that the scroll created no new evidence, even though the zoom reset
    // still leaves its custody row.
    QCOMPARE(session.fixture().session()->evidenceId(), evidenceBefore);
    QCOMPARE(rowsWith(session.custodyRows(), ZoomResetRow), 1);
    // The tests' container has no progress window; the controller logs that it asked for one.
    QCOMPARE(log.messagesContaining(QStringLiteral("has no function openPageShotProgress")).size(),
             1);
}

void TestQuillonReadiness::justScrollWithoutAViewDoesNothing()
{
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QSignalSpy failed(quillon, &Quillon::pageCapturePreparationFailed);

    // The grid is an existing object but not a web view. justScroll takes no callback, so the
    // failure signal is the one way the caller learns of the refusal.
    quillon->justScroll(variantOf(session.grid()), false);

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.constFirst().constFirst().toString(), MissingViewMessage);
    QCOMPARE(quillon->vevovovir()->justScroll(), 0);
    QVERIFY(!quillon->isBusy());
}

// The engine bridge learns a page's document a moment after its load: a run started at once
// waits for it and is ready the first time.
void TestQuillonReadiness::zoomResetRightAfterALoadIsReadyAtTheFirstRun()
{
    ConsentSession session(false);
    QVERIFY(session.isValid());
    Quillon *quillon = session->quillon();
    // Deliberately load and not loadSettled: the run has to start while the bridge may not yet
    // know the document. Waiting here would remove the case under test.
    QVERIFY(session->load(session->left(), session->pageUrl(QStringLiteral("/plain"))));
    session->left()->setZoomFactor(1.25);
    ReadyRecorder recorder(session->left());
    recordMessages(quillon, recorder);
    LogCapture log;

    quillon->preparePageCapture(variantOf(session->left()), QVariant(),
                                recorder.callback(session->fixture().engine()));

    QVERIFY(recorder.waitForAnswers(1));
    // The whole list is compared, so a first "not ready" followed by a successful retry would
    // fail, as would a message next to the answer.
    QCOMPARE(recorder.order, QStringList{QStringLiteral("ready")});
    QCOMPARE(recorder.zoomAtAnswer, QList<double>{1.0});
    QCOMPARE(rowsWith(session->custodyRows(), ZoomResetRow), 1);
    QVERIFY(log.messagesContaining(ZoomWarning).isEmpty());
}

ENGINE_TEST_MAIN(TestQuillonReadiness)

#include "tst_quillonreadiness.moc"
