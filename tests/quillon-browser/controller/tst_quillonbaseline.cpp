#include "controller/quillon.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include "pagepreparation/evidencebaseline.h"
#include "startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

const QRegularExpression EvidenceIdForm(QStringLiteral("^E-[0-9]{8}-[0-9]{9}UTC$"));

QByteArray pageOf(const QByteArray &title)
{
    return "<!doctype html><html><head><title>" + title
           + "</title></head><body style=\"margin:0;background:#2a6\">"
             "<div style=\"height:1800px\">"
           + title + "</div></body></html>";
}

// The answers a QML callback received, in order.
class CallbackProbe : public QObject
{
    Q_OBJECT

public:
    QList<bool> answers;

    Q_INVOKABLE void answer(bool ready) { answers << ready; }

    QJSValue callback(QJSEngine *engine)
    {
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        const QJSValue wrap = engine->evaluate(QStringLiteral(
            "(function (probe) { return function (ready) { probe.answer(ready) } })"));
        return wrap.call({engine->newQObject(this)});
    }
};

// A web acquisition with a served page in its view(s), driven as the
// acquisition window drives an autoscroll preparation.
struct AutoscrollRun
{
    explicit AutoscrollRun(int views = 1)
        : session(optionsWith(views))
    {
    }

    static CaptureSession::Options optionsWith(int views)
    {
        CaptureSession::Options options;
        options.views = views;
        return options;
    }

    bool open()
    {
        if (!session.isValid())
            return false;
        leftUrl = session.servePage(QStringLiteral("/left.html"), pageOf("Left page"));
        rightUrl = session.servePage(QStringLiteral("/right.html"), pageOf("Right page"));
        return session.load(session.left(), leftUrl)
               && (!session.right() || session.load(session.right(), rightUrl));
    }

    Quillon *quillon() const { return session.quillon(); }
    Vevovovir *engine() const { return session.quillon()->vevovovir(); }
    QString evidenceId() { return session.fixture().session()->evidenceId(); }

    void prepare(QObject *left, QObject *right)
    {
        quillon()->prepareAutoscrollCapture(
            QVariant::fromValue(left), QVariant::fromValue(right),
            QVariant::fromValue<QObject *>(session.grid()),
            probe.callback(session.fixture().engine()));
    }
    void prepare() { prepare(session.left(), session.right()); }

    // A page that fits one image is still re-measured for a while at its
    // bottom; the test needs no such patience.
    void finishSoon() { engine()->setPageShotRetriesMax(0); }

    // The engine's page autoscroll of the left view, as the acquisition window
    // starts it after the preparation.
    void startPageshot()
    {
        engine()->fullPageshot(QVariant::fromValue<QObject *>(session.left()), QVariant(),
                               QVariant::fromValue<QObject *>(session.grid()));
    }

    bool waitForAnswers(int count)
    {
        return CaptureSession::waitFor([&] { return probe.answers.size() >= count; });
    }

    // Prepares the views and waits for the one answer: ready.
    bool prepareReady()
    {
        prepare();
        return waitForAnswers(1) && probe.answers == QList<bool>{true};
    }

    // The files of the evidence's own folder.
    QStringList evidenceFiles(const QString &id) const
    {
        return QDir(session.evidenceDirectory() + QLatin1Char('/') + id)
            .entryList({id + QLatin1Char('*')}, QDir::Files, QDir::Name);
    }

    // Whether a baseline of this evidence from the given preparation is stored
    // and still describes the pages shown.
    bool baselineValid(const QString &id, quint64 generation) const
    {
        auto probeBaseline = QSharedPointer<EvidenceBaseline>::create();
        probeBaseline->evidenceId = id;
        probeBaseline->generation = generation;
        return quillon()->isBaselineStillValid(probeBaseline);
    }

    CaptureSession session;
    CallbackProbe probe;
    QUrl leftUrl;
    QUrl rightUrl;
};

const QString EngineStarted = QStringLiteral("pageshot getScrollAndHeight");

// The position of the first message containing the text; -1 when none.
qsizetype firstIndexOf(const QStringList &messages, const QString &text)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i).contains(text))
            return i;
    }
    return -1;
}

bool waitForMessage(const LogCapture &log, const QString &text)
{
    return CaptureSession::waitFor([&] { return !log.messagesContaining(text).isEmpty(); });
}

// Evidence ids are stamped to the millisecond.
void nextMillisecond()
{
    QThread::msleep(2);
}

} // namespace

class TestQuillonBaseline : public QObject
{
    Q_OBJECT

private slots:
    void autoscrollEvidence_data();
    void autoscrollEvidence();
    void preCaptureNoticeConsumesThePreparation();
    void scrollOnlyRunMakesNoEvidence();
    void refusedAtOnce_data();
    void refusedAtOnce();
    void viewlessWebCaptureFailsAndResets();
    void supersededPreparationRemovesItsBaseline();
    void crawlerCancelEndsThePreparation_data();
    void crawlerCancelEndsThePreparation();
    void sideEntries_data();
    void sideEntries();
    void baselineValidity_data();
    void baselineValidity();
    void captureStartGate_data();
    void captureStartGate();
    void gateAbandonsAChangedPage();
    void autoscrollEndToEnd_data();
    void autoscrollEndToEnd();
};

void TestQuillonBaseline::autoscrollEvidence_data()
{
    QTest::addColumn<bool>("isDiv");
    QTest::addColumn<bool>("pageshots");
    QTest::addColumn<bool>("source");
    QTest::addColumn<Enums::EvidenceType>("type");

    using Type = Enums::EvidenceType;
    QTest::newRow("element, shots and source")
        << true << true << true << Type::DivAutoScrollPageSourcePageshot;
    QTest::newRow("element, shots") << true << true << false << Type::DivAutoScrollPageshot;
    QTest::newRow("element, source") << true << false << true << Type::DivAutoScrollPageSource;
    QTest::newRow("page, shots and source")
        << false << true << true << Type::AutoScrollPageSourcePageshot;
    QTest::newRow("page, shots") << false << true << false << Type::AutoScrollPageshot;
    QTest::newRow("page, source") << false << false << true << Type::AutoScrollPageSource;
    QTest::newRow("page, neither") << false << false << false << Type::AutoScrollPageshot;
}

void TestQuillonBaseline::autoscrollEvidence()
{
    QFETCH(bool, isDiv);
    QFETCH(bool, pageshots);
    QFETCH(bool, source);
    QFETCH(Enums::EvidenceType, type);
    AutoscrollRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(pageshots, source, false, isDiv, false, 0);
    LogCapture log;

    run.prepare();
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{true});
    const QString id = run.evidenceId();
    QVERIFY2(EvidenceIdForm.match(id).hasMatch(), qPrintable(id));
    QCOMPARE(run.session.fixture().session()->evidenceType(), type);
    const QString ready = QStringLiteral("Evidence baseline \"%1\" ready").arg(id);
    QCOMPARE(log.messagesContaining(ready).size(), 1);
    QVERIFY(run.baselineValid(id, 1));
    // The baseline's first image is already evidence of this id.
    QVERIFY2(run.evidenceFiles(id).filter(QStringLiteral(".png")).size() >= 1,
             qPrintable(run.evidenceFiles(id).join(',')));
    // The capture state is held for the engine's run.
    QVERIFY(run.quillon()->isBusy());
    QVERIFY(run.quillon()->isScreenshot());
    QVERIFY(!run.quillon()->canNavigate());
}

void TestQuillonBaseline::preCaptureNoticeConsumesThePreparation()
{
    AutoscrollRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, true, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString prepared = run.evidenceId();
    nextMillisecond();

    run.quillon()->captureStarting();
    QCOMPARE(run.evidenceId(), prepared);

    // The next notice has no preparation of its own: a new evidence.
    run.quillon()->setBusyText(QString());
    nextMillisecond();
    run.quillon()->captureStarting();
    QVERIFY(run.evidenceId() != prepared);
    QVERIFY(EvidenceIdForm.match(run.evidenceId()).hasMatch());
    QCOMPARE(run.session.fixture().session()->evidenceType(),
             Enums::EvidenceType::AutoScrollPageSourcePageshot);
    QCOMPARE(run.quillon()->busyText(), QStringLiteral("Taking\nFull Pageshot"));
    QVERIFY(run.quillon()->isBusy());
    QVERIFY(run.quillon()->isScreenshot());
}

void TestQuillonBaseline::scrollOnlyRunMakesNoEvidence()
{
    AutoscrollRun run;
    QVERIFY(run.open());
    run.engine()->setJustScroll(1);
    LogCapture log;

    run.prepare();
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{true});
    QCOMPARE(run.evidenceId(), QString());
    QVERIFY(log.messagesContaining(QStringLiteral("Evidence baseline")).isEmpty());
    const QDir evidenceRoot(run.session.evidenceDirectory());
    QCOMPARE(evidenceRoot.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestQuillonBaseline::refusedAtOnce_data()
{
    QTest::addColumn<QString>("situation");

    QTest::newRow("preparation running") << QStringLiteral("running");
    QTest::newRow("session ending") << QStringLiteral("ending");
}

void TestQuillonBaseline::refusedAtOnce()
{
    QFETCH(QString, situation);
    AutoscrollRun run;
    QVERIFY(run.open());
    CallbackProbe second;
    if (situation == QLatin1String("running"))
        run.prepare();
    else
        run.quillon()->endSession(0);
    const QString before = run.evidenceId();

    run.quillon()->prepareAutoscrollCapture(
        QVariant::fromValue<QObject *>(run.session.left()), QVariant(),
        QVariant::fromValue<QObject *>(run.session.grid()),
        second.callback(run.session.fixture().engine()));

    // Answered before the call returns, and nothing of a new evidence began.
    QCOMPARE(second.answers, QList<bool>{false});
    QCOMPARE(run.evidenceId(), before);
    if (situation == QLatin1String("running")) {
        // The running preparation goes on undisturbed.
        QVERIFY(run.waitForAnswers(1));
        QCOMPARE(run.probe.answers, QList<bool>{true});
        QVERIFY(run.baselineValid(before, 1));
    } else {
        QCOMPARE(runSessionLoop(60000), 0);
    }
    QCOMPARE(second.answers, QList<bool>{false});
}

void TestQuillonBaseline::viewlessWebCaptureFailsAndResets()
{
    AutoscrollRun run;
    QVERIFY(run.open());
    QSignalSpy busy(run.quillon(), &Quillon::isBusyChanged);
    LogCapture log;

    run.prepare(nullptr, nullptr);
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{false});
    const QString id = run.evidenceId();
    const QStringList failures =
        log.messagesContaining(QStringLiteral("Evidence baseline \"%1\" failed").arg(id));
    QCOMPARE(failures.size(), 1);
    // The cancel sequence: the window is released and the engine told.
    QVERIFY(!run.quillon()->isBusy());
    QVERIFY(!run.quillon()->isScreenshot());
    QVERIFY(run.quillon()->canNavigate());
    QVERIFY(run.engine()->pageShotCancelled());
    QCOMPARE(run.engine()->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(!run.baselineValid(id, 1));
    QVERIFY(run.evidenceFiles(id).isEmpty());
}

void TestQuillonBaseline::supersededPreparationRemovesItsBaseline()
{
    AutoscrollRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString prepared = run.evidenceId();
    QVERIFY(run.baselineValid(prepared, 1));
    LogCapture log;

    // A second preparation of the same evidence, overtaken by a newer capture.
    run.prepare();
    QCOMPARE(run.evidenceId(), prepared);
    run.session.fixture().session()->setEvidenceId(QStringLiteral("E-20261217-120000000UTC"));
    QVERIFY(CaptureSession::waitFor([&] {
        return !log.messagesContaining(
                       QStringLiteral("Evidence baseline \"%1\" dropped").arg(prepared))
                    .isEmpty();
    }));

    // Its callback never runs, and the evidence keeps no baseline at all.
    EngineTestSupport::runEventLoop(300);
    QCOMPARE(run.probe.answers, QList<bool>{true});
    run.session.fixture().session()->setEvidenceId(prepared);
    QVERIFY(!run.baselineValid(prepared, 2));
    QVERIFY(log.messagesContaining(QStringLiteral("failed")).isEmpty());
}

void TestQuillonBaseline::crawlerCancelEndsThePreparation_data()
{
    QTest::addColumn<bool>("alreadyCancelled");

    QTest::newRow("cancelled during the consent wait") << false;
    QTest::newRow("cancelled before the request") << true;
}

void TestQuillonBaseline::crawlerCancelEndsThePreparation()
{
    QFETCH(bool, alreadyCancelled);
    AutoscrollRun run;
    QVERIFY(run.open());
    run.session.fixture().configuration()->cookieConsentAction = 1;
    Crawler *crawler = run.quillon()->crawler();
    crawler->setIsCrawling(true);
    crawler->setIsCanceled(alreadyCancelled);
    LogCapture log;

    run.prepare();
    const QString id = run.evidenceId();
    QCOMPARE(log.messagesContaining(
                     QStringLiteral("Crawler consent readiness \"%1\" settling_ms 3000 "
                                    "deadline_ms 30000")
                         .arg(id))
                 .size(),
             1);
    if (!alreadyCancelled) {
        // The consent wait settles for 3000 ms: the cancel comes first.
        QVERIFY(run.probe.answers.isEmpty());
        crawler->setIsCanceled(true);
    }
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{false});
    const QString failure = QStringLiteral("Evidence baseline \"%1\" failed").arg(id);
    QCOMPARE(log.messagesContaining(failure + QStringLiteral(" \"crawler_cancelled\"")).size(), 1);
    QVERIFY(!crawler->isCrawling());
    QVERIFY(!run.quillon()->isBusy());
    QVERIFY(run.quillon()->canNavigate());
    QVERIFY(run.engine()->pageShotCancelled());
    QVERIFY(!run.baselineValid(id, 1));
    EngineTestSupport::runEventLoop(300);
    QCOMPARE(run.probe.answers, QList<bool>{false});
}

void TestQuillonBaseline::sideEntries_data()
{
    QTest::addColumn<bool>("region"); // a region shot of the right view, else an autoscroll
    QTest::addColumn<int>("views");
    QTest::addColumn<bool>("rightIsLeft");
    QTest::addColumn<bool>("leftEntry");
    QTest::addColumn<bool>("rightEntry");

    QTest::newRow("one view") << false << 1 << false << true << false;
    QTest::newRow("right view equal to the left") << false << 1 << true << true << false;
    QTest::newRow("two views") << false << 2 << false << true << true;
    QTest::newRow("split view alone: labelled right") << true << 2 << false << false << true;
}

void TestQuillonBaseline::sideEntries()
{
    QFETCH(bool, region);
    QFETCH(int, views);
    QFETCH(bool, rightIsLeft);
    QFETCH(bool, leftEntry);
    QFETCH(bool, rightEntry);
    AutoscrollRun run(views);
    QVERIFY(run.open());
    Configuration &configuration = *run.session.fixture().configuration();
    configuration.setLastDefaultAgent(QStringLiteral("Main agent"));
    configuration.setLastSplitAgent(QStringLiteral("Split agent"));

    if (region) {
        run.quillon()->manualScreenshotWeb(QVariant(),
                                           QVariant::fromValue<QObject *>(run.session.right()),
                                           10, 10, 60, 40);
        QVERIFY(run.session.waitUntilIdle());
    } else {
        QObject *right = rightIsLeft ? run.session.left() : run.session.right();
        run.prepare(run.session.left(), right);
        QVERIFY(run.waitForAnswers(1));
        QCOMPARE(run.probe.answers, QList<bool>{true});
        QVERIFY(run.quillon()->finalizeCurrentEvidence());
    }

    // The baseline's image is finalised with what each side showed.
    bool ok = false;
    const QStringList rows = runSqlite3(
        run.session.fixture().databasePath(),
        QStringLiteral("SELECT DISTINCT ifnull(URL, '') || '|' || ifnull(URL2, '') || '|' || "
                       "ifnull(UA, '') || '|' || ifnull(UA2, '') || '|' || "
                       "ifnull(Page_Title, '') || '|' || "
                       "ifnull(Page_Title2, '') FROM Evidence WHERE Evidence_ID = '%1' "
                       "AND Type IN ('Screenshot', 'Regionshot')")
            .arg(run.evidenceId()),
        &ok);
    QVERIFY(ok);
    const QString expected = QStringList{leftEntry ? run.leftUrl.toString() : QString(),
                                         rightEntry ? run.rightUrl.toString() : QString(),
                                         leftEntry ? QStringLiteral("Main agent") : QString(),
                                         rightEntry ? QStringLiteral("Split agent") : QString(),
                                         leftEntry ? QStringLiteral("Left page") : QString(),
                                         rightEntry ? QStringLiteral("Right page") : QString()}
                                 .join(QLatin1Char('|'));
    QCOMPARE(rows.join(QLatin1Char('\n')), expected);
}

void TestQuillonBaseline::baselineValidity_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("valid");

    QTest::newRow("nothing changed") << QString() << false << true;
    QTest::newRow("left page navigated") << QStringLiteral("navigate") << false << false;
    QTest::newRow("batch: navigated, view still there")
        << QStringLiteral("navigate") << true << true;
    QTest::newRow("left view closed") << QStringLiteral("close") << true << false;
}

void TestQuillonBaseline::baselineValidity()
{
    QFETCH(QString, change);
    QFETCH(bool, batch);
    QFETCH(bool, valid);
    AutoscrollRun run;
    QVERIFY(run.open());
    run.session.fixture().configuration()->isBatch = batch;
    QVERIFY(run.prepareReady());
    const QString id = run.evidenceId();

    if (change == QLatin1String("navigate"))
        QVERIFY(run.session.load(run.session.left(), run.rightUrl));
    else if (change == QLatin1String("close"))
        delete run.session.left();

    QCOMPARE(run.baselineValid(id, 1), valid);
}

void TestQuillonBaseline::captureStartGate_data()
{
    QTest::addColumn<QString>("before"); // what ran before the engine's start

    QTest::newRow("prepared autoscroll") << QStringLiteral("prepared");
    QTest::newRow("no preparation") << QString();
    QTest::newRow("preparation still running") << QStringLiteral("running");
}

void TestQuillonBaseline::captureStartGate()
{
    QFETCH(QString, before);
    AutoscrollRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    LogCapture log;
    if (before == QLatin1String("prepared")) {
        QVERIFY(run.prepareReady());
    } else if (before == QLatin1String("running")) {
        run.prepare();
    }
    const QString earlier = run.evidenceId();
    nextMillisecond();

    run.startPageshot();
    const QString id = run.evidenceId();
    QVERIFY(waitForMessage(log, EngineStarted));
    run.finishSoon();

    // The engine scrolled only once the baseline of its evidence was ready.
    const QStringList messages = log.messages();
    const qsizetype ready =
        firstIndexOf(messages, QStringLiteral("Evidence baseline \"%1\" ready").arg(id));
    QVERIFY2(ready >= 0, qPrintable(id));
    QVERIFY(ready < firstIndexOf(messages, EngineStarted));
    QCOMPARE(log.messagesContaining(QStringLiteral("Evidence baseline \"%1\" preparing").arg(id))
                 .size(),
             1);
    if (before == QLatin1String("prepared")) {
        QCOMPARE(id, earlier); // the notice kept the prepared evidence
    } else if (before == QLatin1String("running")) {
        QVERIFY(id != earlier);
        QCOMPARE(log.messagesContaining(QStringLiteral("Evidence baseline \"%1\" dropped "
                                                       "\"evidence_replaced\"")
                                            .arg(earlier))
                     .size(),
                 1);
    }
    QVERIFY(run.session.waitUntilIdle());
    // The replaced preparation's caller is never answered.
    QCOMPARE(run.probe.answers.size(), before == QLatin1String("prepared") ? 1 : 0);
}

void TestQuillonBaseline::gateAbandonsAChangedPage()
{
    AutoscrollRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString id = run.evidenceId();
    // The investigator follows a link before the engine starts.
    QVERIFY(run.session.load(run.session.left(), run.rightUrl));
    LogCapture log;

    run.startPageshot();

    QVERIFY(CaptureSession::waitFor([&] { return !run.quillon()->isBusy(); }));
    EngineTestSupport::runEventLoop(500);
    QVERIFY(log.messagesContaining(EngineStarted).isEmpty());
    QCOMPARE(run.evidenceId(), id);
    QVERIFY(!run.quillon()->isScreenshot());
    QVERIFY(run.quillon()->canNavigate());
    QVERIFY(run.engine()->pageShotCancelled());
    // The abandoned evidence keeps no baseline, even with its page back.
    QVERIFY(run.session.load(run.session.left(), run.leftUrl));
    QVERIFY(!run.baselineValid(id, 1));
}

void TestQuillonBaseline::autoscrollEndToEnd_data()
{
    QTest::addColumn<bool>("autoclose");
    QTest::addColumn<bool>("stopped"); // the page changes during the run

    QTest::newRow("finalised and released") << false << false;
    QTest::newRow("autoclose after success") << true << false;
    QTest::newRow("autoclose, stopped run") << true << true;
}

void TestQuillonBaseline::autoscrollEndToEnd()
{
    QFETCH(bool, autoclose);
    QFETCH(bool, stopped);
    AutoscrollRun run;
    QVERIFY(run.open());
    run.quillon()->setAutoclose(autoclose);
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString id = run.evidenceId();
    LogCapture log;

    run.startPageshot();
    QVERIFY(waitForMessage(log, EngineStarted));
    if (stopped)
        run.session.left()->setUrl(run.rightUrl);
    else
        run.finishSoon();
    const bool ends = autoclose && !stopped;
    if (ends) {
        // The finishing step ends the session; its loop returns then.
        QCOMPARE(runSessionLoop(120000), 0);
    } else {
        QVERIFY(run.session.waitUntilIdle());
        EngineTestSupport::runEventLoop(300);
        QVERIFY(!run.quillon()->isScreenshot());
        QVERIFY(run.quillon()->canNavigate());
    }
    QVERIFY(!run.baselineValid(id, 1));
    const QStringList endRequests =
        log.messagesContaining(QStringLiteral("acquisition_end_requested"));
    QCOMPARE(endRequests.size(), ends ? 1 : 0);
    if (ends) {
        QVERIFY2(endRequests.constFirst().contains(QStringLiteral("\"reasonCode\":1")),
                 qPrintable(endRequests.constFirst()));
    }
    // The evidence went through the finalisation: its package exists, and the
    // baseline image came before the engine's images.
    QVERIFY(QFileInfo::exists(run.session.evidenceDirectory() + QLatin1Char('/') + id
                              + QStringLiteral(".zip")));
    const QStringList rows = run.session.custodyRows();
    const qsizetype baselineImage = firstIndexOf(rows, QStringLiteral("|ScreenShot taken (PNG)|"));
    const qsizetype pageImage = firstIndexOf(rows, QStringLiteral("|PageShot taken (PNG)|"));
    QVERIFY2(baselineImage >= 0, qPrintable(rows.join('\n')));
    QVERIFY(firstIndexOf(rows, QStringLiteral("|Evidence archive saved|")) > baselineImage);
    if (!stopped)
        QVERIFY2(pageImage > baselineImage, qPrintable(rows.join('\n')));
}

ENGINE_TEST_MAIN(TestQuillonBaseline)

#include "tst_quillonbaseline.moc"
