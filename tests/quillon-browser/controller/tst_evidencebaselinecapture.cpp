/*
 * Drives EvidenceBaselineCapture against a session whose preparations cannot succeed, and checks
 * what a failed, replaced or unstarted capture does to the window, the crawl and a standalone
 * download. RecordingSession fills both session arguments of the constructor and counts the calls
 * it receives, while recordInto turns the done callback into a list of answers. Each test sets an
 * evidence id, calls prepare and checks what is already true when the call returns. It then lets
 * QTRY_COMPARE run the event loop until the failure is reported, and compares the counters
 * exactly.
 */
#include "controller/capture/baselinecapturerequest.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/capture/evidencebaselinecontext.h"

#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include "idleevidencecontroller.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A web session that records what the baseline capture asks of it. It has
// no evidence recorder and no view, so every preparation fails for want of
// its page, from the event loop.
class RecordingSession final : public IdleEvidenceController, public EvidenceBaselineContext
{
public:
    // Declared before the engine, which is built from its path. Members are destroyed in reverse,
    // so the engine also goes first, while its folder still exists.
    QTemporaryDir engineFolder;
    QSharedPointer<SessionInfo> sessionInfo{new SessionInfo(QStringLiteral("D1"),
                                                            QStringLiteral("2026.01.01"))};
    QSharedPointer<Configuration> settings{new Configuration};
    // An engine with no callbacks: the preparation reads its capture side.
    mutable Vevovovir engine{engineFolder.path(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr};
    // Starts at 0 and grows by one with each advance, so after a test it equals the number of
    // generations the capture took.
    qint64 generation = 0;
    int standaloneCancels = 0;
    int captureCancels = 0;
    int crawlStops = 0;

    QSharedPointer<SessionInfo> session() const override { return sessionInfo; }
    QSharedPointer<Configuration> configuration() const override { return settings; }
    Vevovovir *vevovovir() const override { return &engine; }

    qint64 advanceCaptureGeneration() override { return ++generation; }
    // Both the id and the generation must match. After a second advance on "E-1" the generation is
    // 2, so work that still holds 1 is stale although its evidence id has not changed.
    bool isCaptureCurrent(const QString &evidenceId, qint64 of) const override
    {
        return evidenceId == sessionInfo->evidenceId() && of == generation;
    }
    bool isBaselineCurrent(const EvidenceBaseline &baseline) const override
    {
        return isCaptureCurrent(baseline.evidenceId, qint64(baseline.generation));
    }
    QSharedPointer<const EvidenceBaseline> currentEvidenceBaseline() const override { return {}; }
    AcquisitionEvidence *acquisitionEvidence() const override { return nullptr; }
    void cancelCapture() override { ++captureCancels; }
    void discardAbandonedCapture(const QString &) override {}
    void cancelStandaloneDownload() override { ++standaloneCancels; }
    bool sessionEnding() const override { return false; }
    void setIsBusy(bool) override {}
    void setIsScreenshot(bool) override {}
    void setCanNavigate(bool) override {}
    QWindow *captureWindow() const override { return nullptr; }
    QQuickWebEngineProfile *mainProfile() const override { return nullptr; }
    CookieConsentController *cookieConsent() const override { return nullptr; }
    Crawler *crawler() const override { return nullptr; }
    void stopCrawl() override { ++crawlStops; }
    Scrapper *scrapper() const override { return nullptr; }
    void noteIncompleteSocialEvidence(const QString &) override {}
    void autoscrollStarted(const QString &) override {}
    qint64 activeAutoscrollAttempt() const override { return 0; }
    bool autoscrollInProgress() const override { return false; }
    void traceElementAutoscroll(QString, qlonglong, QVariantMap) override {}
    void preparePageCapture(QVariant, QVariant, QJSValue, qlonglong) override {}
    // Answers false before returning, so a caller sees done run inside its own call here and not
    // from the event loop.
    void whenCaptureReady(const QVariant &, const QVariant &,
                          std::function<void(bool)> done) override
    {
        done(false);
    }
};

// The results a preparation's done reported, in order.
std::function<void(bool)> recordInto(std::shared_ptr<QList<bool>> results)
{
    // The lambda keeps its own shared pointer, so the list stays alive for as long as the capture
    // holds the callback, even past the test's own pointer.
    return [results](bool ready) { *results << ready; };
}

} // namespace

class TestEvidenceBaselineCapture : public QObject
{
    Q_OBJECT

private slots:
    void failedBaselineReleasesAsAsked_data();
    void failedBaselineReleasesAsAsked();
    void replacedPreparationEndsBeforeTheNextOne();
    void unstartedCaptureIsReleasedOnlyWhenNothingRuns();
};

// The last two columns are the expected counts. A plain capture expects one standalone cancel
// whatever its reset flag, and the capture cancel follows resetUiOnFailure: 1 when true, 0 when
// false. The download row expects neither.
void TestEvidenceBaselineCapture::failedBaselineReleasesAsAsked_data()
{
    QTest::addColumn<bool>("forDownload");
    QTest::addColumn<bool>("resetUiOnFailure");
    QTest::addColumn<int>("standaloneCancels");
    QTest::addColumn<int>("captureCancels");

    QTest::newRow("capture that resets the window") << false << true << 1 << 1;
    QTest::newRow("capture that keeps the window") << false << false << 1 << 0;
    QTest::newRow("download's own baseline") << true << false << 0 << 0;
}

// A capture ends a running standalone download, its own baseline does not;
// a failed baseline releases the window only when asked, and always stops
// the crawl and reports once.
void TestEvidenceBaselineCapture::failedBaselineReleasesAsAsked()
{
    QFETCH(bool, forDownload);
    QFETCH(bool, resetUiOnFailure);
    QFETCH(int, standaloneCancels);
    QFETCH(int, captureCancels);
    // The session is declared first, so it outlives the capture that is constructed on it.
    RecordingSession session;
    session.sessionInfo->setEvidenceId(QStringLiteral("E-1"));
    EvidenceBaselineCapture capture(session, session, nullptr);
    BaselineCaptureRequest request;
    request.forDownload = forDownload;
    request.resetUiOnFailure = resetUiOnFailure;
    auto results = std::make_shared<QList<bool>>();

    capture.prepare(request, recordInto(results));
    QVERIFY(capture.preparing());
    // Compared before the event loop has run: the standalone download has to be ended inside
    // prepare itself, not later with the failure. The check above shows the same for the
    // preparation, which is still running when the call returns.
    QCOMPARE(session.standaloneCancels, standaloneCancels);
    QTRY_COMPARE(results->size(), 1);
    QCOMPARE(*results, QList<bool>{false});
    QVERIFY(!capture.preparing());
    QCOMPARE(session.captureCancels, captureCancels);
    QCOMPARE(session.crawlStops, 1);
    // One preparation takes one generation; failing and cleaning up do not take another.
    QCOMPARE(session.generation, 1);
}

// The running preparation reports its end before the next one takes the
// capture generation: done runs for it, not a silent drop.
void TestEvidenceBaselineCapture::replacedPreparationEndsBeforeTheNextOne()
{
    RecordingSession session;
    session.sessionInfo->setEvidenceId(QStringLiteral("E-1"));
    EvidenceBaselineCapture capture(session, session, nullptr);
    auto first = std::make_shared<QList<bool>>();
    auto second = std::make_shared<QList<bool>>();

    capture.prepare(BaselineCaptureRequest(), recordInto(first));
    capture.prepare(BaselineCaptureRequest(), recordInto(second));
    // No event loop runs between the two calls, so the first answer must have been given inside
    // the second prepare. The second preparation is already the running one at this point.
    QCOMPARE(*first, QList<bool>{false});
    QVERIFY(capture.preparing());
    QTRY_COMPARE(second->size(), 1);
    QCOMPARE(*second, QList<bool>{false});
    // Checked again after the event loop has run: the work left over from the replaced preparation
    // must not answer its caller a second time.
    QCOMPARE(*first, QList<bool>{false});
    QCOMPARE(session.generation, 2);
}

// A session without a crawler (a review) has its window released too; a
// running preparation keeps it.
void TestEvidenceBaselineCapture::unstartedCaptureIsReleasedOnlyWhenNothingRuns()
{
    RecordingSession session;
    session.sessionInfo->setEvidenceId(QStringLiteral("E-1"));
    EvidenceBaselineCapture capture(session, session, nullptr);
    auto results = std::make_shared<QList<bool>>();

    capture.prepare(BaselineCaptureRequest(), recordInto(results));
    // Called while the preparation is still waiting for the event loop, so it has to refuse and
    // return false.
    QVERIFY(!capture.releaseUnstartedCapture());
    QTRY_COMPARE(results->size(), 1);
    // The failure may itself have cancelled the capture, depending on the request's default reset
    // flag. Counting from here keeps the last check independent of that default.
    const int cancelsAfterFailure = session.captureCancels;
    QVERIFY(capture.releaseUnstartedCapture());
    // With nothing running, the release goes through cancelCapture exactly once.
    QCOMPARE(session.captureCancels, cancelsAfterFailure + 1);
}

QTEST_MAIN(TestEvidenceBaselineCapture)
#include "tst_evidencebaselinecapture.moc"
