/*
 * Checks the expander, which clicks hidden comments open before a capture takes its first image.
 * Settings documents with small scripts go in through the harness; the scripts note their passes
 * and phases in attributes of the body, and the tests read these back along with the engine's
 * retry count and the log. Most tests run an element capture up to its first image and then cancel
 * it. The last one leaves the engine's capture out and runs the pass script alone, with a recorder
 * in place of the channel.
 */
#include "capture/vevovovir.h"

#include "captureharness.h"
#include "elementcapture.h"
#include "enginetestsupport.h"
#include "fullpagecapture.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Comments and replies behind controls: earlier comments, replies of every
// comment and a further batch of comments, itself with hidden replies. A
// control opens what it names and goes away. The list scrolls inside the page.
const char CommentsPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{margin:0}
#comments{margin:20px;width:300px;height:200px;overflow-y:auto}
.comment{min-height:40px}
</style></head><body>
<div id="comments" class="comments">
 <span data-open="earlier">Show earlier comments</span>
 <div id="earlier" hidden>
  <div class="comment">e1 <span data-open="re1">View 2 replies</span><div id="re1" hidden>re1a re1b</div></div>
 </div>
 <div class="comment">c1 <span data-open="rc1">View 3 replies</span><div id="rc1" hidden>rc1a rc1b rc1c</div></div>
 <div class="comment">c2</div><div class="comment">c3</div><div class="comment">c4</div>
 <div class="comment">c5</div><div class="comment">c6</div><div class="comment">c7</div>
 <span data-open="more">View more comments</span>
 <div id="more" hidden>
  <div class="comment">m1 <span data-open="rm1">View 1 replies</span><div id="rm1" hidden>rm1a</div></div>
 </div>
</div>
<script>
document.addEventListener('click', function (event) {
  var target = event.target.getAttribute && event.target.getAttribute('data-open');
  if (!target) return;
  document.getElementById(target).hidden = false;
  event.target.remove();
});
</script></body></html>)";

// The generic expander as the domain settings document brings it. It clicks
// the visible controls whose text matches and notes each phase in the page:
// B, E for the two pre-passes, R for the pass the run reports.
const char GenericScript[] = R"(var preload = %1; var regexPreBegin = %2; var regexPreEnd = %3;
var regexComments = %4; var tag = '%5';
function expandElements(elements, regex, analyseChildren) {
    var mark = regex === regexPreBegin ? 'B' : regex === regexPreEnd ? 'E' : 'R';
    document.body.setAttribute('data-phases', (document.body.getAttribute('data-phases') || '') + mark);
    if (mark === 'R')
        document.body.setAttribute('data-limit', String(expandLimit));
    if (mark === 'B' && document.body.getAttribute('data-slow')) {
        var until = Date.now() + 3000;
        while (Date.now() < until) {}
    }
    var clicked = [];
    var list = Array.prototype.slice.call(elements);
    for (var i = 0; i < list.length; ++i) {
        regex.lastIndex = 0;
        if (list[i].offsetParent !== null && regex.test(list[i].textContent)) {
            list[i].click();
            clicked.push(list[i]);
        }
    }
    return clicked;
}
function expand() {
    return expandElements(document.getElementsByTagName(tag), regexComments, false);
}
)";

// The domain's own expander: passes click 4, 4, 0, 6 and then no controls.
const char CustomScript[] = R"(var norvaTestCounts = [4, 4, 0, 6];
var norvaTestPasses = 0;
function expand() {
    var count = norvaTestPasses < norvaTestCounts.length ? norvaTestCounts[norvaTestPasses] : 0;
    ++norvaTestPasses;
    document.body.setAttribute('data-passes', String(norvaTestPasses));
    return new Array(count);
}
)";

// Builds a document with one domain, keyed by the loopback host, and the generic script. That
// script is included for a custom expander too, so the domain's "custom" flag is what decides. Its
// placeholders %1 to %5 go in unfilled; preload, the three patterns and the tag take their places
// later.
QByteArray settings(const QJsonObject &expander)
{
    const QJsonObject domain{{QStringLiteral("127.0.0.1"),
                              QJsonObject{{QStringLiteral("expander"), expander}}}};
    const QJsonObject document{
        {QStringLiteral("generic.expander"),
         QJsonObject{{QStringLiteral("script"), QString::fromUtf8(GenericScript)}}},
        {QStringLiteral("domains"), QJsonArray{domain}}};
    return QJsonDocument(document).toJson();
}

// The three pattern lists match different controls, so each phase opens its own kind: earlier
// comments, then replies, then more comments. There is no "preload" key; the pre-pass patterns are
// enough to turn the pre-passes on. The page writes "View 1 replies" so that the one pattern for
// replies fits that control as well.
QByteArray genericSettings()
{
    const QJsonObject generic{{QStringLiteral("enabled"), true},
                              {QStringLiteral("tag"), QStringLiteral("span")},
                              {QStringLiteral("pre.regex"),
                               QJsonArray{QStringLiteral("Show earlier")}},
                              {QStringLiteral("post.regex"),
                               QJsonArray{QStringLiteral("View \\d+ replies")}},
                              {QStringLiteral("regex"),
                               QJsonArray{QStringLiteral("View more comments")}}};
    return settings(QJsonObject{{QStringLiteral("custom"), false},
                                {QStringLiteral("generic"), generic}});
}

// Gives a script and no generic part, so there are no patterns from which pre-passes could be
// made.
QByteArray customSettings()
{
    return settings(QJsonObject{{QStringLiteral("custom"), true},
                                {QStringLiteral("script"), QString::fromUtf8(CustomScript)}});
}

// A missing attribute comes back as the text "null", because String() is applied to the result, so
// it cannot be mistaken for an empty one.
QString attribute(CaptureHarness &harness, const QString &name)
{
    return harness
        .run(harness.left(),
             QStringLiteral("String(document.body.getAttribute('%1'))").arg(name), 0)
        .toString();
}

// Elements of the page that match the selectors.
int matchCount(CaptureHarness &harness, const QString &selectors)
{
    // The selectors are pasted into a string in single quotes, so they must not contain one
    // themselves.
    return harness
        .run(harness.left(),
             QStringLiteral("document.querySelectorAll('%1').length").arg(selectors), 0)
        .toInt();
}

} // namespace

class TestExpander : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void genericExpanderOpensCommentsInPhases();
    void customExpanderStopsAfterPassesWithoutProgress();
    void domainWithoutExpanderGoesStraightOn();
    void pageCaptureExpandsBeforeItsShot();
    void phaseInterrupted_data();
    void phaseInterrupted();
    void passReportsTheClickCount_data();
    void passReportsTheClickCount();

private:
    // Captures the comment list with the expander until the first image, then
    // stops the capture; false when that did not happen in time.
    bool captureFirstStep(CaptureHarness &harness);

    // Serves the same two pages to all the tests; clicks change only the copy loaded in a harness.
    LocalHttpServer m_server;
};

// Both addresses give the comment page. On /slow the body carries data-slow, for which the generic
// script keeps the page busy for three seconds in its B phase.
void TestExpander::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setResponse("/", 200, CommentsPage, {{"Content-Type", "text/html"}});
    // The first pre-pass takes its time here.
    m_server.setResponse("/slow", 200,
                         QByteArray(CommentsPage).replace("<body>", "<body data-slow=\"1\">"),
                         {{"Content-Type", "text/html"}});
}

// The caller makes the harness, with or without expander settings, and loads nothing itself. When
// this returns true the capture has finished, so the local ElementCapture is no longer needed.
bool TestExpander::captureFirstStep(CaptureHarness &harness)
{
    if (!harness.load(harness.left(), QUrl(m_server.url())))
        return false;
    ElementCapture capture;
    capture.expand = true;
    if (!capture.start(harness))
        return false;
    // The long bound covers the expander, whose passes all run before the first image.
    if (!QTest::qWaitFor([&harness] { return !harness.images.isEmpty(); }, 90000))
        return false;
    // Without this the capture would go on scrolling the list. It is also why callers see the
    // status UserCancellation and not a completed scroll.
    harness.engine()->setPageShotCancelled(true);
    return harness.waitForFinishes(1, 20000);
}

void TestExpander::genericExpanderOpensCommentsInPhases()
{
    // Created before the harness, so that it is already listening when the engine starts to log.
    LogCapture log;
    CaptureHarness harness({genericSettings(), QByteArray()});
    Vevovovir *engine = harness.engine();
    QList<int> retries;
    // Connected before the capture, as the test needs the full sequence of values and not just the
    // last one.
    connect(engine, &Vevovovir::expanderRetriesChanged, this,
            [&retries, engine] { retries.append(engine->expanderRetries()); });
    QVERIFY(captureFirstStep(harness));

    // Every hidden comment and reply is open, and no control is left.
    QCOMPARE(matchCount(harness, QStringLiteral("[hidden], [data-open]")), 0);
    // Four passes of three phases: the first opens earlier comments, replies
    // and more comments, the second the replies of those, two find nothing.
    QCOMPARE(attribute(harness, QStringLiteral("data-phases")), QStringLiteral("BERBERBERBER"));
    // The script reads expandLimit in its R phase, and an undeclared name would throw there, so
    // the engine has to define it before the pass.
    QCOMPARE(attribute(harness, QStringLiteral("data-limit")), QStringLiteral("6000"));
    // Only the R phase reports clicks. Pass 1 clicks "View more comments" and leaves the count at
    // 0. Pass 2 opens a reply in its E phase but has nothing to report, which makes 1; pass 3
    // makes 2. Pass 4 is the third without progress, ends the expander and sets the count back to
    // 0.
    QCOMPARE(retries, (QList<int>{1, 2, 0}));
    // Two pre-passes in each of four passes; the reported pass is not logged as a phase.
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll phase begin")).size(), 8);
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll phase complete")).size(), 8);
    QCOMPARE(harness.images.size(), 1);
    QCOMPARE(engine->endStatus(), Vevovovir::UserCancellation);
    // After the cancellation no pass or step still under way may finish the capture again.
    QVERIFY(!harness.waitForFinishes(2, 3000));
}

// The script returns arrays of the lengths 4, 4, 0 and 6, then empty ones. Their slots are never
// filled: only the length matters as the click count.
void TestExpander::customExpanderStopsAfterPassesWithoutProgress()
{
    LogCapture log;
    CaptureHarness harness({customSettings(), QByteArray()});
    Vevovovir *engine = harness.engine();
    QList<int> retries;
    connect(engine, &Vevovovir::expanderRetriesChanged, this,
            [&retries, engine] { retries.append(engine->expanderRetries()); });
    QVERIFY(captureFirstStep(harness));
    // 4 is progress, the same 4 again is not, nor 0; 6 is progress and leaves
    // the count; the next pass without progress ends the expander.
    QCOMPARE(attribute(harness, QStringLiteral("data-passes")), QStringLiteral("5"));
    // The second 4 makes 1 and the 0 makes 2. The 6 does not reset the count, so the next 0, in
    // pass 5, is already the third without progress.
    QCOMPARE(retries, (QList<int>{1, 2, 0}));
    const QStringList counts =
        log.messagesContaining(QStringLiteral("expander dispatched click count"));
    // One message per pass, the one that ends the expander included.
    QCOMPARE(counts.size(), 5);
    // The leading space keeps a count such as 14 from passing as 4.
    QVERIFY(counts.at(0).endsWith(QStringLiteral(" 4")));
    QVERIFY(counts.at(3).endsWith(QStringLiteral(" 6")));
    // The domain's own expander has no pre-passes: both phases pass untouched.
    QVERIFY(log.messagesContaining(QStringLiteral("Autoscroll phase begin")).isEmpty());
    QVERIFY(!harness.waitForFinishes(2, 3000));
}

// The harness gets no settings, while captureFirstStep() still asks for the expander. The capture
// must then take its image without waiting for a pass.
void TestExpander::domainWithoutExpanderGoesStraightOn()
{
    LogCapture log;
    CaptureHarness harness;
    QVERIFY(captureFirstStep(harness));
    QVERIFY(log.messagesContaining(QStringLiteral("expander dispatched click count")).isEmpty());
    // Nothing opened.
    QVERIFY(matchCount(harness, QStringLiteral("[hidden]")) > 0);
    QCOMPARE(harness.images.size(), 1);
}

void TestExpander::pageCaptureExpandsBeforeItsShot()
{
    CaptureHarness harness({genericSettings(), QByteArray()});
    Vevovovir *engine = harness.engine();
    QStringList phasesAtShots;
    // The phases are noted at the moment of the image. Reading them after the finish would not
    // show that the expander ran first. The guard skips a change of the counter that comes before
    // any image has arrived.
    connect(engine, &Vevovovir::imagesTakenChanged, this, [&phasesAtShots, &harness] {
        if (!harness.images.isEmpty())
            phasesAtShots.append(attribute(harness, QStringLiteral("data-phases")));
    });
    // Runs to its natural end, unlike the element captures here, hence the status CompletedScroll
    // below.
    QVERIFY(FullPageCapture::run(harness, QUrl(m_server.url()), 240000, true));
    // A page shorter than one step: its only image after the expander's passes.
    QCOMPARE(harness.images.size(), 1);
    QCOMPARE(phasesAtShots.first(), QStringLiteral("BERBERBERBER"));
    QCOMPARE(matchCount(harness, QStringLiteral("[hidden]")), 0);
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
    // The count is back at 0 after the expander's end, so nothing of it is left over for a later
    // capture.
    QCOMPARE(engine->expanderRetries(), 0);
}

void TestExpander::phaseInterrupted_data()
{
    QTest::addColumn<bool>("closeView");
    // The status is held as an int, which QFETCH and QCOMPARE handle without registering the enum
    // as a type.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    // A cancellation leaves the stop reason empty; only a stop for a cause of its own, like the
    // closed view, names one.
    QTest::newRow("cancelled") << false << int(Vevovovir::UserCancellation) << QString();
    QTest::newRow("view closed") << true << int(Vevovovir::CaptureStopped)
                                 << QStringLiteral("view-destroyed");
}

void TestExpander::phaseInterrupted()
{
    QFETCH(bool, closeView);
    QFETCH(int, status);
    QFETCH(QString, reason);
    LogCapture log;
    CaptureHarness harness({genericSettings(), QByteArray()});
    // The slow page keeps the first phase open for three seconds, which gives the test time to
    // interrupt it.
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/slow")))));
    ElementCapture capture;
    capture.expand = true;
    QVERIFY(capture.start(harness));
    const auto phaseBegun = [&log] {
        return !log.messagesContaining(QStringLiteral("Autoscroll phase begin")).isEmpty();
    };
    // Waiting for the log message makes sure that a phase has really begun; an earlier
    // interruption would test another path.
    QVERIFY(QTest::qWaitFor(phaseBegun, 30000));
    Vevovovir *engine = harness.engine();
    // harness.left() must not be used after the deletion; the remaining checks look only at the
    // engine, the log and the harness's records.
    if (closeView)
        delete harness.left();
    else
        engine->setPageShotCancelled(true);
    // Ended at once, not when the page answers nor at the phase's bound.
    QVERIFY(harness.waitForFinishes(1, 2000));
    QCOMPARE(int(engine->endStatus()), status);
    QCOMPARE(engine->captureStopReason(), reason);
    // Besides catching a second finish, these five seconds outlast the page's busy loop, so a late
    // answer has had its chance before the log is checked.
    QVERIFY(!harness.waitForFinishes(2, 5000));
    QVERIFY(harness.images.isEmpty());
    // The page's late answer to the phase goes nowhere.
    QVERIFY(log.messagesContaining(QStringLiteral("Autoscroll phase complete")).isEmpty());
    // The E phase and any further pass must not start after the interruption.
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll phase begin")).size(), 1);
}

// A definition replaces the page's expand function. The custom column tells the pass which kind of
// expander it is dealing with, and this decides whether text is accepted as a result.
void TestExpander::passReportsTheClickCount_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("error");
    QTest::newRow("array") << "expand = function () { return [1, 2, 3]; };" << false << 3 << false;
    // A custom expander may return offsets as text separated by spaces. Here two numbers give a
    // count of 2; the spaces around and between them do not matter.
    QTest::newRow("custom offsets") << "expand = function () { return ' 120  340.5 '; };" << true
                                    << 2 << false;
    // Exponents and a missing leading digit are allowed, so these are the two offsets 1000 and
    // 0.5.
    QTest::newRow("custom exponent and fraction") << "expand = function () { return '1e3 .5'; };"
                                                  << true << 2 << false;
    // Empty text is a valid answer that means nothing was found, so it is no error.
    QTest::newRow("custom empty text") << "expand = function () { return ''; };" << true << 0
                                       << false;
    // One bad offset spoils the whole answer: the count is 0, not 1 for the valid 120.
    QTest::newRow("custom negative") << "expand = function () { return '120 -5'; };" << true
                                     << 0 << true;
    // Offsets have to be greater than zero.
    QTest::newRow("custom zero") << "expand = function () { return '0'; };" << true << 0 << true;
    QTest::newRow("custom word") << "expand = function () { return 'more'; };" << true << 0
                                 << true;
    // The same text would count as 2 from a custom expander; a generic one has to return an array.
    QTest::newRow("generic text") << "expand = function () { return '120 340.5'; };" << false
                                  << 0 << true;
    // A bare number is not taken as a count, so 3 is reported as 0 with an error.
    QTest::newRow("number") << "expand = function () { return 3; };" << false << 0 << true;
    QTest::newRow("throws") << "expand = function () { throw new Error('x'); };" << false << 0
                            << true;
    QTest::newRow("no expander") << "expand = undefined;" << true << 0 << true;
}

// Prepares the page with the definition and the recorders, runs the pass once and reads back what
// it reported and logged.
void TestExpander::passReportsTheClickCount()
{
    QFETCH(QString, definition);
    QFETCH(bool, custom);
    QFETCH(int, count);
    QFETCH(bool, error);
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url())));
    // The channel object and the console of the engine's world, recording.
    QVERIFY(harness
                .run(harness.left(),
                     QStringLiteral("window.norvaReports = []; window.norvaLogged = [];"
                                    " console.log = function (m) { norvaLogged.push(String(m)); };"
                                    " window.webChannel = {objects: {vevovovir: {expand:"
                                    " function (n) { norvaReports.push(n); }}}}; %1 true")
                         .arg(definition))
                .toBool());
    QFile file(QStringLiteral(":/expanderrun.js"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The two-argument form of arg() fills both placeholders in one go: the click limit and the
    // flag for a custom expander.
    const QString pass = QString::fromUtf8(file.readAll())
                             .arg(QStringLiteral("6000"),
                                  custom ? QStringLiteral("true") : QStringLiteral("false"));
    // The pass evaluates to true even in the rows with an error, so an exception in expand() must
    // be caught inside it.
    QCOMPARE(harness.run(harness.left(), pass), QVariant(true));
    // Fetched as a single JSON string, so that nested lists and the number arrive in one call and
    // can be parsed here.
    const QJsonArray seen =
        QJsonDocument::fromJson(harness
                                    .run(harness.left(),
                                         QStringLiteral("JSON.stringify([norvaReports,"
                                                        " norvaLogged, expandLimit])"))
                                    .toString()
                                    .toUtf8())
            .array();
    // Exactly one report, also after an error, where it is 0. The channel's expand() is how the
    // pass reports its result, so a pass without a report would leave its receiver without an
    // answer.
    QCOMPARE(seen.at(0).toArray(), QJsonArray{count});
    const QJsonArray logged = seen.at(1).toArray();
    // A pass without an error stays silent on the console.
    QCOMPARE(logged.size(), error ? 1 : 0);
    if (error)
        QCOMPARE(logged.first().toString(),
                 QStringLiteral("norva-expander phase=dispatch matched=0 dispatched=0"
                                " skippedScope=0 skippedHidden=0 skippedDuplicate=0 error=1"));
    // The limit is set even in the rows where expand() fails or is missing.
    QCOMPARE(seen.at(2).toInt(), 6000);
}

ENGINE_TEST_MAIN(TestExpander)
#include "tst_expander.moc"
