/*
 * Drives the controller's capture calls on views or a plain window and checks what each call
 * leaves behind: files, evidence index rows, chain of custody rows and the busy state. The calls
 * return while the capture is still running, so a test reads the evidence id, lets the event loop
 * run until the controller is idle or an awaited callback has answered, and then inspects the
 * result. Tests of interrupted captures connect to a signal that fires inside the capture's wait
 * and from there stop the capture, start a newer one or end the session. Those connections, the
 * counters and the log capture therefore have to exist before the event they observe.
 */
#include "capturesession.h"
#include "downloadscene.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "mhtmlreader.h"
#include "platformhosts.h"
#include "scrapperprobe.h"
#include "sessionloop.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "controller/quillon.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "osint/scrapper.h"
#include "enginebridge/htmlsnapshotservice.h"
#include "foundation/enums.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

using Slot = std::function<void(CaptureSession &)>;
using DownloadSceneSlot = std::function<void(DownloadScene &)>;

// Colour blocks at known places, so that a blank or shifted image shows.
QByteArray blockPage(const char *background, const char *block)
{
    // The block covers x 20 to 139 and y 30 to 99, so a pixel at (60, 60) has the block's colour
    // and one at (300, 250) the background's. The paragraph starts below the block and holds
    // non-ASCII text, which shows whether a saved source kept its encoding.
    return QByteArray("<!DOCTYPE html><html><head><meta charset='utf-8'><title>Blocks</title>"
                      "</head><body style='margin:0;background:")
           + background
           + "'><div style='position:absolute;left:20px;top:30px;width:120px;height:70px;"
             "background:"
           + block + "'></div><p style='position:absolute;top:150px'>Grüße ✓</p></body></html>";
}

// The parameter type turns every view or item pointer into a plain QObject pointer before it is
// wrapped, so the variant holds that type and not the derived one. A null pointer would still give
// a valid variant that holds null, unlike the empty QVariant() that single-view calls pass.
QVariant objectOf(QObject *object)
{
    return QVariant::fromValue(object);
}

// The HTML snapshot of the view as the engine's snapshot service gives it.
QString htmlSnapshot(QQuickWebEngineView *view)
{
    // The service answers through a callback, so the event loop runs until the flag is set or 30
    // seconds are over. The flag is separate from the text because an empty snapshot is an answer
    // too. After a timeout the result is an empty string, which a caller notices by looking for
    // the page's text.
    QString html;
    bool answered = false;
    HtmlSnapshotService::forView(view)->fetchHtmlSnapshot(
        [&](const QString &text, const QString &) {
            html = text;
            answered = true;
        });
    CaptureSession::waitFor([&answered] { return answered; }, 30000);
    return html;
}

// The window as the test sees it, in device pixels.
QImage windowPart(QQuickWindow *window, const QRect &devicePixels)
{
    // QImage comparison takes the pixel format into account, so this side and the image read from
    // the evidence are both brought to RGB32 before they are compared.
    return window->grabWindow().copy(devicePixels).convertToFormat(QImage::Format_RGB32);
}

// A session whose views show the colour block pages.
struct BlockScene
{
    // The session is built in the member initialiser list, where options cannot be filled in by
    // statements; the lambda called on the spot does that and returns them.
    explicit BlockScene(int views)
        : session([views] {
            CaptureSession::Options options;
            options.views = views;
            return options;
        }())
    {
        // The chain stops at the first failure, and its order matters: a page is served, then
        // loaded, and its block colour is looked for after that, so that a capture does not start
        // on a blank view. With one view the right side is skipped. The result goes into a flag,
        // which a test has to check before it uses the views.
        loaded = session.isValid()
                 && session.load(session.left(),
                                 session.servePage(QStringLiteral("/left"),
                                                   blockPage("#ff0000", "#00ff00")))
                 && (views == 1
                     || session.load(session.right(),
                                     session.servePage(QStringLiteral("/right"),
                                                       blockPage("#0000ff", "#ffff00"))))
                 && CaptureSession::showsColour(session.left(), QColor(0, 255, 0))
                 && (views == 1 || CaptureSession::showsColour(session.right(), QColor(255, 255, 0)));
    }

    Quillon *quillon() const { return session.quillon(); }
    // Gives the session's current id, not that of a particular capture. Once a newer capture has
    // started, the older id can no longer be read here, so tests keep it right after the call.
    QString evidenceId() { return session.fixture().session()->evidenceId(); }
    // The default of -1 stands for a shot taken from the capture menu. An index of 0 makes it a
    // shot of an automatic test run, which asks for the next test once it is finalised.
    void screenshot(int testIndex = -1)
    {
        quillon()->screenshot(objectOf(session.grid()), objectOf(session.left()),
                              objectOf(session.right()), testIndex);
    }

    CaptureSession session;
    bool loaded = false;
};

// Counts the releases of the capture state: isBusy turning false.
struct ReleaseCounter
{
    // The signal reports both directions, so the handler reads the state and adds 1 for a change
    // to idle and 0 for a change to busy. A capture that starts and ends once thus leaves the
    // count at 1.
    explicit ReleaseCounter(Quillon *quillon)
    {
        QObject::connect(quillon, &Quillon::isBusyChanged, &context, [this, quillon] {
            releases += quillon->isBusy() ? 0 : 1;
        });
    }
    // Destroyed together with the counter, which cuts the connection, so the lambda cannot run
    // with a pointer to a counter that is gone.
    QObject context;
    // Some tests set this back to 0 inside their signal handler, so that only releases after the
    // interruption count.
    int releases = 0;
};

// An autoscroll capture, which takes a new evidence id while the controller is
// busy; its callback's answer is kept.
class NewerCapture
{
public:
    // Can be called from inside a signal handler of a capture that is still waiting, which is how
    // a test makes one capture take over from another.
    void start(CaptureSession &session)
    {
        // Builds a JavaScript function that stores its argument in an object and carries that same
        // object as its own property. Through the property, C++ can later read what the controller
        // passed, without a C++ object to receive the call.
        m_callback = session.fixture().engine()->evaluate(QStringLiteral(
            "(function () { var box = { done: null };"
            " var keep = function (ready) { box.done = ready; }; keep.box = box; return keep; })()"));
        session.quillon()->prepareAutoscrollCapture(QVariant::fromValue<QObject *>(session.left()),
                                                    QVariant(),
                                                    QVariant::fromValue<QObject *>(session.grid()),
                                                    m_callback);
        // Read directly after the call, which has to set the new id before it returns. Until then
        // started() is false.
        m_evidenceId = session.fixture().session()->evidenceId();
    }
    // Also serves as the guard in the signal handlers: the newer capture can raise the signal that
    // started it, and must not start yet another one.
    bool started() const { return !m_evidenceId.isEmpty(); }
    QString evidenceId() const { return m_evidenceId; }
    // Waits for the capture and its callback; true when it said ready.
    bool ready() const
    {
        // The stored value begins as null, so a boolean means that the callback was called. An
        // answer of false ends the wait as well, but the result is then false, just as after a
        // timeout.
        const auto answer = [this] { return m_callback.property("box").property("done"); };
        return CaptureSession::waitFor([&answer] { return answer().isBool(); })
               && answer().toBool();
    }

private:
    QJSValue m_callback;
    QString m_evidenceId;
};

// The evidence index rows of the capture's page sources, the MHTML included (sqlite3).
int pageSourceRows(CaptureSession &session, const QString &evidenceId)
{
    // Both places marked %1 take the id, while the last percent sign remains as the SQL wildcard.
    // The pattern matches names that go on after "-PageSource", so the text source and the MHTML
    // file are both counted.
    return sqlite3Value(session.fixture().databasePath(),
                        QStringLiteral("SELECT count(*) FROM Evidence WHERE Evidence_ID = '%1' "
                                       "AND FileName LIKE '%1-PageSource%';")
                            .arg(evidenceId))
        .toInt();
}

// The evidence index rows of the evidence (sqlite3).
int evidenceRows(CaptureSession &session, const QString &evidenceId)
{
    // Counts rows whatever their file name, so the baseline's image is included, unlike in the
    // count of page sources.
    return sqlite3Value(session.fixture().databasePath(),
                        QStringLiteral("SELECT count(*) FROM Evidence WHERE Evidence_ID = '%1';")
                            .arg(evidenceId))
        .toInt();
}

// The one file of the unpacked evidence whose name ends so.
QString fileEndingWith(const QString &folder, const QString &suffix)
{
    // No match and several matches both give an empty string, so a non-empty result also proves
    // that the file is unique. Only the end of the name counts: "x.png.pdf" is no match for
    // ".png". The paths found are relative to the folder, which is put in front again.
    QStringList found;
    for (const QString &file : CaptureSession::filesBelow(folder)) {
        if (file.endsWith(suffix))
            found << file;
    }
    return found.size() == 1 ? folder + QLatin1Char('/') + found.constFirst() : QString();
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration. A slot ending in
// _data fills the table for the test of the same name, and init runs again before each row of it.
class TestQuillonWebCaptures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void screenshotOfTheGrid();
    void sourceIsThePageSnapshot();
    void nextTestAfterAFinalisedTestShot_data();
    void nextTestAfterAFinalisedTestShot();
    void refusedCalls_data();
    void refusedCalls();
    void crawlTakesShotsWhileBusy_data();
    void crawlTakesShotsWhileBusy();
    void backToBackCapturesTakeIdsOfTheirOwn();
    void regionOfAWindowWithoutViews();
    void captureEndsWithoutEvidence_data();
    void captureEndsWithoutEvidence();
    void unstartedAutoscrollLeavesNoEvidence();
    void stopBeforeThePageSaveLands();
    void stopInTheSaveWaitOfOtherCaptures_data();
    void stopInTheSaveWaitOfOtherCaptures();
    void sessionEndDuringTheSnapshotWait();
    void newerCaptureDuringTheSnapshotWait();
    void newerCaptureInTheSaveWaitOfOtherCaptures_data();
    void newerCaptureInTheSaveWaitOfOtherCaptures();
    void newerCaptureDuringTheHiddenLoad();

private:
    // A refused call leaves the session as it was: the rows share one.
    std::unique_ptr<BlockScene> m_refusingScene;
};

// One controller at a time, as in the program.
void TestQuillonWebCaptures::init()
{
    // Because init runs before each row, the shared scene must survive while the current function
    // is refusedCalls. Any other test drops it first, before it builds a controller of its own.
    if (qstrcmp(QTest::currentTestFunction(), "refusedCalls") != 0)
        m_refusingScene.reset();
}

void TestQuillonWebCaptures::cleanupTestCase()
{
    // Needed when refusedCalls was the last test to run, for instance when it was chosen alone: no
    // later init would then drop the scene.
    m_refusingScene.reset();
}

void TestQuillonWebCaptures::screenshotOfTheGrid()
{
    BlockScene scene(2);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    ReleaseCounter counter(quillon);
    // The spaces at both ends are there to be trimmed: the comment stored with the evidence is
    // expected without them.
    quillon->setEvidenceComment(QStringLiteral("  Seen at 10:00  "));
    // The custody log already has rows from opening the session. Their number marks where the rows
    // of this capture begin.
    const QStringList rowsBefore = scene.session.custodyRows();

    // The call returns with the capture under way, so the busy state, the text and the evidence
    // type can be checked before the event loop runs again.
    scene.screenshot();
    const QString evidenceId = scene.evidenceId();
    QVERIFY(evidenceId.startsWith(QStringLiteral("E-")));
    QVERIFY(quillon->isBusy() && quillon->isScreenshot() && !quillon->canNavigate());
    QCOMPARE(quillon->busyText(), QStringLiteral("Taking\nScreenshot"));
    QCOMPARE(scene.session.fixture().session()->evidenceType(), Enums::EvidenceType::Screenshot);
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(!quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    // A single release shows that the window was not freed between the image and the page sources,
    // when another capture could have slipped in.
    QCOMPARE(counter.releases, 1);

    const QString unpacked = scene.session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString png = fileEndingWith(unpacked, QStringLiteral(".png"));
    QVERIFY2(!png.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    // Dropping four characters removes ".png", so "x.png" leads to "x-summary.json". The PDF and
    // the MHTML summary keep the whole file name and only add to it.
    QVERIFY(QFileInfo::exists(png.chopped(4) + QStringLiteral("-summary.json")));
    // The first capture of the session has its A4 page too.
    QVERIFY(readFile(png + QStringLiteral(".pdf")).startsWith("%PDF-"));
    const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
    // The grid's place in the scene is used directly as device pixels, which holds at a device
    // pixel ratio of 1.
    const QRect grid = scene.session.grid()->mapRectToScene(scene.session.grid()->boundingRect())
                           .toRect();
    QCOMPARE(shot.size(), grid.size());
    QCOMPARE(shot, windowPart(scene.session.window(), grid));
    // One point in the block and one on the background for each view. The right view is taken to
    // begin at x = 380, so its block point is at 440 and its background point at 680. A shifted or
    // swapped view would give another colour.
    QCOMPARE(shot.pixelColor(60, 60), QColor(0, 255, 0));
    QCOMPARE(shot.pixelColor(300, 250), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(380 + 60, 60), QColor(255, 255, 0));
    QCOMPARE(shot.pixelColor(380 + 300, 250), QColor(0, 0, 255));

    // The left view's page, saved as MHTML with its summary.
    const QString mhtml = fileEndingWith(unpacked, QStringLiteral("-PageSource-MHTML.mhtml"));
    QVERIFY2(!mhtml.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    QVERIFY(QFileInfo::exists(mhtml + QStringLiteral("-summary.json")));
    // The saved page must name the left view's address and contain its text. A save of the right
    // view would fail on the address.
    const QJsonObject savedPage = mhtmlHtmlPart(mhtml);
    QCOMPARE(savedPage.value(QStringLiteral("location")).toString(),
             scene.session.left()->url().toString());
    QVERIFY(savedPage.value(QStringLiteral("html")).toString().contains(QStringLiteral("Grüße ✓")));

    // The first six rows must come in exactly this order: image, MHTML and page source, each
    // followed by its summary. Other rows may come after them, so the archive is only looked for,
    // but the timestamp has to be the last row.
    const QStringList added = scene.session.custodyDescriptions().mid(rowsBefore.size());
    const QStringList expected = {QStringLiteral("ScreenShot taken (PNG)"),
                                  QStringLiteral("Evidence summary saved (JSON)"),
                                  QStringLiteral("Page source saved as MHTML"),
                                  QStringLiteral("Evidence summary saved (JSON)"),
                                  QStringLiteral("Page source saved"),
                                  QStringLiteral("Evidence summary saved (JSON)")};
    QCOMPARE(added.mid(0, expected.size()), expected);
    QVERIFY(added.contains(QStringLiteral("Evidence archive saved")));
    QCOMPARE(added.constLast(), QStringLiteral("Evidence timestamped"));
    QCOMPARE(scene.session.evidenceComment(evidenceId), QStringLiteral("Seen at 10:00"));
    // The comment belongs to one capture: once stored it is cleared, so that the next evidence
    // does not inherit it.
    QVERIFY(quillon->evidenceComment().isEmpty());
}

void TestQuillonWebCaptures::sourceIsThePageSnapshot()
{
    BlockScene scene(2);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    // Taken before the capture as the reference. The page has no script that changes it, so the
    // source saved later must equal this text byte for byte in UTF-8.
    const QString snapshot = htmlSnapshot(scene.session.left());
    QVERIFY(snapshot.contains(QStringLiteral("Grüße ✓")));

    quillon->source(objectOf(scene.session.grid()), objectOf(scene.session.left()),
                    objectOf(scene.session.right()), QString());
    const QString evidenceId = scene.evidenceId();
    QCOMPARE(quillon->busyText(), QStringLiteral("Taking\nSource Code"));
    QCOMPARE(scene.session.fixture().session()->evidenceType(), Enums::EvidenceType::PageSource);
    QVERIFY(scene.session.waitUntilIdle());

    const QString unpacked = scene.session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    // The suffix includes the extension, so the MHTML file, which also has "PageSource" in its
    // name, is no second match.
    const QString source = fileEndingWith(unpacked, QStringLiteral("PageSource.txt"));
    QVERIFY2(!source.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    QCOMPARE(readFile(source), snapshot.toUtf8());
    QVERIFY(QFileInfo::exists(source.chopped(4) + QStringLiteral("-summary.json")));
}

void TestQuillonWebCaptures::nextTestAfterAFinalisedTestShot_data()
{
    QTest::addColumn<int>("testIndex");
    QTest::addColumn<int>("nextTests");

    // With -1 the finalised shot must not ask for a next test; with 0 it must ask exactly once.
    QTest::newRow("capture menu") << -1 << 0;
    QTest::newRow("automatic test run") << 0 << 1;
}

void TestQuillonWebCaptures::nextTestAfterAFinalisedTestShot()
{
    QFETCH(int, testIndex);
    QFETCH(int, nextTests);
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    QObject *container = scene.session.fixture().engine()->rootObjects().value(0);
    QVERIFY(container);

    scene.screenshot(testIndex);
    const QString evidenceId = scene.evidenceId();
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(!scene.session.unpackEvidence(evidenceId).isEmpty());
    int calls = 0;
    // Each entry of the root object's list is itself a list with the name of the called function
    // first. value(0) gives an empty variant for an empty entry, so such an entry counts as 0.
    for (const QVariant &call : container->property("calls").toList())
        calls += call.toList().value(0).toString() == QStringLiteral("nextTest") ? 1 : 0;
    QCOMPARE(calls, nextTests);
}

void TestQuillonWebCaptures::refusedCalls_data()
{
    QTest::addColumn<Slot>("call");
    QTest::addColumn<bool>("busy");

    const auto screenshot = [](CaptureSession &s) {
        s.quillon()->screenshot(objectOf(s.grid()), objectOf(s.left()), QVariant(), -1);
    };
    const auto source = [](CaptureSession &s) {
        s.quillon()->source(objectOf(s.grid()), objectOf(s.left()), QVariant(), QString());
    };
    // Returns the call for one size. The inner lambda copies width and height, since it runs long
    // after this factory has returned.
    const auto region = [](int width, int height) {
        return Slot([width, height](CaptureSession &s) {
            s.quillon()->manualScreenshotWeb(objectOf(s.grid()), objectOf(s.left()), 5, 5, width,
                                             height);
        });
    };
    const auto windowRegion = [](int width, int height) {
        return Slot([width, height](CaptureSession &s) {
            s.quillon()->manualScreenshot(objectOf(s.grid()), 5, 5, width, height);
        });
    };
    // A test table checks the type of each value against its column, so a bare lambda has to be
    // converted to Slot. The region factories already return that type.
    QTest::newRow("screenshot while busy") << Slot(screenshot) << true;
    QTest::newRow("source while busy") << Slot(source) << true;
    QTest::newRow("region while busy") << region(10, 10) << true;
    QTest::newRow("window region while busy") << windowRegion(10, 10) << true;
    // These rows leave the controller idle, so the size alone has to cause the refusal. The rows
    // above use a valid size of 10 by 10, so there it is the busy state.
    QTest::newRow("region of no width") << region(0, 10) << false;
    QTest::newRow("region of no height") << region(10, 0) << false;
    QTest::newRow("region of negative size") << region(-10, -10) << false;
    QTest::newRow("window region of no width") << windowRegion(0, 10) << false;
    QTest::newRow("window region of no height") << windowRegion(10, 0) << false;
}

void TestQuillonWebCaptures::refusedCalls()
{
    QFETCH(Slot, call);
    QFETCH(bool, busy);
    // The first row that runs builds the scene, and the later ones reuse it. This works only as
    // long as every call is refused, since a started capture would leave an evidence id for the
    // next row.
    if (!m_refusingScene)
        m_refusingScene = std::make_unique<BlockScene>(1);
    BlockScene &scene = *m_refusingScene;
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    // Set on every row, because the shared controller still has the state of the row before. It
    // comes ahead of the signal spies, so that this change is not counted as one made by the call.
    quillon->setIsBusy(busy);
    const QString busyText = quillon->busyText();
    const QStringList rows = scene.session.custodyRows();
    QSignalSpy busySignals(quillon, &Quillon::isBusyChanged);
    QSignalSpy screenshotSignals(quillon, &Quillon::isScreenshotChanged);
    QSignalSpy navigationSignals(quillon, &Quillon::canNavigateChanged);

    call(scene.session);
    // Room for a capture that should not have started.
    EngineTestSupport::runEventLoop(500);

    // The shared session has never had an id, so an empty one proves that neither this row nor an
    // earlier one began a capture.
    QVERIFY(scene.evidenceId().isEmpty());
    QCOMPARE(busySignals.size(), 0);
    QCOMPARE(screenshotSignals.size(), 0);
    QCOMPARE(navigationSignals.size(), 0);
    QCOMPARE(quillon->busyText(), busyText);
    QCOMPARE(scene.session.custodyRows(), rows);
}

void TestQuillonWebCaptures::crawlTakesShotsWhileBusy_data()
{
    QTest::addColumn<bool>("source");
    QTest::newRow("screenshot") << false;
    QTest::newRow("source") << true;
}

void TestQuillonWebCaptures::crawlTakesShotsWhileBusy()
{
    QFETCH(bool, source);
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    // Busy alone would make both calls return without a capture. The crawl flag is what lets them
    // through, so the two are set together here.
    quillon->setIsBusy(true);
    quillon->crawler()->setIsCrawling(true);

    if (source)
        quillon->source(objectOf(scene.session.grid()), objectOf(scene.session.left()), QVariant(),
                        QString());
    else
        scene.screenshot();
    const QString evidenceId = scene.evidenceId();
    QVERIFY(!evidenceId.isEmpty());
    QVERIFY(scene.session.waitUntilIdle());
    QVERIFY(!scene.session.unpackEvidence(evidenceId).isEmpty());
    quillon->crawler()->setIsCrawling(false);
}

// A crawl asks for its next shot while the last is starting: within one
// millisecond, yet each capture has an id and a folder of its own, and the
// later one, which takes the state over, is sealed as evidence.
void TestQuillonWebCaptures::backToBackCapturesTakeIdsOfTheirOwn()
{
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    // Without the crawl flag the second call would be refused, as the first has already made the
    // controller busy.
    quillon->crawler()->setIsCrawling(true);
    QStringList ids;
    // Collects the id at each change, since the first one is replaced before the test could read
    // it between the waits.
    connect(scene.session.fixture().session().data(), &SessionInfo::evidenceIdChanged, this,
            [&] { ids << scene.evidenceId(); });

    scene.screenshot();
    scene.screenshot();

    QCOMPARE(ids.size(), 2);
    // Compared as strings: the later id must sort after the earlier one and so also differ from
    // it.
    QVERIFY2(ids.constFirst() < ids.constLast(), qPrintable(ids.join(u' ')));
    QVERIFY(scene.session.waitUntilIdle());
    QVERIFY(!scene.session.unpackEvidence(ids.constLast()).isEmpty());
    // The first capture lost the state to the second and must not be sealed, so it has no archive.
    QVERIFY(!QFileInfo::exists(scene.session.evidenceDirectory() + QLatin1Char('/')
                               + ids.constFirst() + QStringLiteral(".zip")));
    quillon->crawler()->setIsCrawling(false);
}

void TestQuillonWebCaptures::regionOfAWindowWithoutViews()
{
    CaptureSession::Options options;
    options.kind = QuillonFixture::Kind::Screen;
    CaptureSession session(options);
    QVERIFY(session.isValid());
    QQmlComponent block(session.fixture().engine());
    // The item itself has no background: the window's own colour would not
    // be in the grab of its content.
    block.setData("import QtQuick\nRectangle { anchors.fill: parent; color: 'white'\n"
                  " Rectangle { x: 20; y: 30; width: 50; height: 40; color: '#00c000' } }",
                  QUrl());
    auto *rectangle = qobject_cast<QQuickItem *>(block.create());
    QVERIFY(rectangle);
    // Two different parents: the first gives the grid ownership of the created object, the second
    // puts it into the visual tree. Without the second it would not be drawn, and "anchors.fill:
    // parent" would have nothing to fill.
    rectangle->setParent(session.grid());
    rectangle->setParentItem(session.grid());
    QVERIFY(CaptureSession::showsColour(session.grid(), QColor(0, 0xc0, 0)));
    Quillon *quillon = session.quillon();
    quillon->setEvidenceComment(QStringLiteral("Region"));
    ReleaseCounter counter(quillon);
    QSignalSpy navigation(quillon, &Quillon::canNavigateChanged);

    // The green block covers x 20 to 69 and y 30 to 69 and lies within the region. Pixel (20, 20)
    // of the shot is (31, 41) in the window, which is inside the block.
    quillon->manualScreenshot(objectOf(session.grid()), 11, 21, 101, 51);
    const QString evidenceId = session.fixture().session()->evidenceId();
    QCOMPARE(session.fixture().session()->evidenceType(), Enums::EvidenceType::Regionshot);
    QVERIFY(quillon->isBusy() && quillon->isScreenshot());
    QVERIFY(session.waitUntilIdle());

    QCOMPARE(counter.releases, 1);
    QVERIFY(!quillon->isScreenshot());
    // Without web views there is no navigation to lock, so the flag must not change even for a
    // moment, while the busy and screenshot states do.
    QCOMPARE(navigation.size(), 0);
    const QString unpacked = session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString png = fileEndingWith(unpacked, QStringLiteral(".png"));
    QVERIFY2(!png.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot, windowPart(session.window(), QRect(11, 21, 101, 51)));
    QCOMPARE(shot.pixelColor(20, 20), QColor(0, 0xc0, 0));
    // Only the image: no snapshot, page source or scrape without views.
    QVERIFY(fileEndingWith(unpacked, QStringLiteral("PageSource.txt")).isEmpty());
    QCOMPARE(session.evidenceComment(evidenceId), QStringLiteral("Region"));
}

void TestQuillonWebCaptures::captureEndsWithoutEvidence_data()
{
    QTest::addColumn<Slot>("capture");
    QTest::addColumn<Slot>("duringSnapshot");

    const Slot screenshot = [](CaptureSession &s) {
        s.quillon()->screenshot(objectOf(s.grid()), objectOf(s.left()), QVariant(), -1);
    };
    const Slot region = [](CaptureSession &s) {
        s.quillon()->manualScreenshotWeb(objectOf(s.grid()), objectOf(s.left()), 5, 5, 50, 50);
    };
    const Slot stop = [](CaptureSession &s) { s.quillon()->vevovovir()->setPageShotCancelled(true); };
    // Deletion is left to the event loop: this runs inside a signal handler of the capture, and
    // deleting the view there could destroy an object whose code is still on the call stack.
    const Slot closeView = [](CaptureSession &s) { s.left()->deleteLater(); };
    QTest::newRow("screenshot stopped") << screenshot << stop;
    QTest::newRow("region stopped") << region << stop;
    // The engine stops a capture whose view goes.
    QTest::newRow("region's view closed") << region << closeView;
}

// Stopped or left without its view, a capture is not finalised, but it does
// end: the window is released once. The page is saved as MHTML within the
// wait; a stop there takes that page source away again, file and index row,
// and no page source is taken after it. The chain of custody keeps its rows.
void TestQuillonWebCaptures::captureEndsWithoutEvidence()
{
    QFETCH(Slot, capture);
    QFETCH(Slot, duringSnapshot);
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    ReleaseCounter counter(quillon);
    bool interrupted = false;
    QStringList baselineFiles;
    connect(quillon->vevovovir(), &Vevovovir::mhtmlSourceSaved, this, [&] {
        // exchange sets the flag and gives its old value, so the interruption happens at the first
        // signal only. The flag later proves that it happened at all.
        if (std::exchange(interrupted, true))
            return;
        // Listed before the interruption, since the files are gone afterwards. The list shows that
        // the image had already been stored when the capture was cut off.
        baselineFiles = CaptureSession::filesBelow(scene.session.evidenceDirectory());
        duringSnapshot(scene.session);
    });
    // Started before the capture, because the check for leftovers also reads the messages logged
    // during the run.
    LogCapture log;

    capture(scene.session);
    const QString evidenceId = scene.evidenceId();
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(interrupted);
    // The rows take either a region or a whole screenshot, so an image of either kind is enough.
    QVERIFY2(!baselineFiles.filter(QStringLiteral("-Regionshot")).isEmpty()
                 || !baselineFiles.filter(QStringLiteral("-Screenshot")).isEmpty(),
             qPrintable(baselineFiles.join(u' ')));
    QCOMPARE(counter.releases, 1);
    QVERIFY(!quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    const QString folder = scene.session.evidenceDirectory() + QLatin1Char('/') + evidenceId;
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".zip")));
    const QStringList files = CaptureSession::filesBelow(folder);
    QVERIFY2(files.filter(QStringLiteral("-PageSource")).isEmpty(), qPrintable(files.join(u' ')));
    QCOMPARE(pageSourceRows(scene.session, evidenceId), 0);
    // Never sealed, so nothing of it stays: the baseline's image goes too.
    const QStringList left = scene.session.leftOfUnsealedEvidence(evidenceId, log.messages());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    QCOMPARE(scene.session.unsealedEvidenceRows(), 0);
    const QStringList descriptions = scene.session.custodyDescriptions();
    QVERIFY(descriptions.contains(QStringLiteral("Page source saved as MHTML")));
    // contains() on a string list compares whole entries, so the row "Page source saved as MHTML"
    // does not count here. The filter on the file names above looks for a part of the name
    // instead.
    QVERIFY(!descriptions.contains(QStringLiteral("Page source saved")));
    QVERIFY(!descriptions.contains(QStringLiteral("Evidence archive saved")));
}

// An autoscroll prepared and given up before the engine started leaves no
// unsealed evidence: its baseline's index rows and files go, each file through
// the audited removal, and the chain of custody keeps every row it had.
void TestQuillonWebCaptures::unstartedAutoscrollLeavesNoEvidence()
{
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    NewerCapture capture;
    capture.start(scene.session);
    QVERIFY(capture.started());
    // The callback has to answer first, so that the baseline is complete and there is something to
    // take away; the next checks make sure of rows and files.
    QVERIFY(capture.ready());
    const QString evidenceId = capture.evidenceId();
    const QString folder = scene.session.evidenceDirectory() + QLatin1Char('/') + evidenceId;
    QVERIFY(evidenceRows(scene.session, evidenceId) > 0);
    const QStringList baselineFiles = CaptureSession::filesBelow(folder);
    QVERIFY(!baselineFiles.isEmpty());
    const QStringList custody = scene.session.custodyRows();
    // Started only now, so the removal messages found below come from the release and not from
    // taking the baseline.
    LogCapture log;

    QVERIFY(quillon->releaseUnstartedCapture());
    QVERIFY(scene.session.waitUntilIdle());
    QCOMPARE(evidenceRows(scene.session, evidenceId), 0);
    QVERIFY2(!QFileInfo::exists(folder),
             qPrintable(CaptureSession::filesBelow(folder).join(u' ')));
    // Compares the old rows with the start of the new list: rows may be added at the end, but none
    // may be changed or lost.
    QCOMPARE(scene.session.custodyRows().mid(0, custody.size()), custody);
    const QStringList removals =
        log.messagesContaining(QStringLiteral("storage_remove_finished")).filter(evidenceId);
    QVERIFY2(!removals.isEmpty(), qPrintable(baselineFiles.join(u' ')));
    QVERIFY(quillon->canNavigate() && !quillon->isBusy());
}

// The investigator stops the capture while its page save is on its way: the
// wait ends at once, and the MHTML that lands after the capture was released
// is taken away again.
void TestQuillonWebCaptures::stopBeforeThePageSaveLands()
{
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    QSignalSpy saved(quillon->vevovovir(), &Vevovovir::mhtmlSourceSaved);
    bool stopped = false;
    // Connected after the controller's own handler, which takes the save.
    connect(scene.session.left()->profile(), &QQuickWebEngineProfile::downloadRequested, this,
            [&] {
                if (!std::exchange(stopped, true))
                    quillon->vevovovir()->setPageShotCancelled(true);
            });

    scene.screenshot();
    const QString evidenceId = scene.evidenceId();
    QVERIFY(scene.session.waitUntilIdle());
    QVERIFY(stopped);
    // The save may land before the controller is idle or after it. wait() only notices a new
    // signal, so one that has already arrived must be looked for first, or the test would sit out
    // the 30 seconds and fail.
    QVERIFY(!saved.isEmpty() || saved.wait(30000));

    const QString folder = scene.session.evidenceDirectory() + QLatin1Char('/') + evidenceId;
    const QStringList files = CaptureSession::filesBelow(folder);
    QVERIFY2(files.filter(QStringLiteral("-PageSource")).isEmpty(), qPrintable(files.join(u' ')));
    QCOMPARE(pageSourceRows(scene.session, evidenceId), 0);
    QVERIFY(!scene.session.custodyDescriptions().contains(QStringLiteral("Evidence archive saved")));
}

// The captures other than a screenshot that save their page within their
// evidence, the download aside.
void addPageSavingCaptureRows()
{
    // Adds the column along with the rows, so a data function calls this first and then appends
    // rows of its own.
    QTest::addColumn<DownloadSceneSlot>("capture");
    QTest::newRow("video") << DownloadSceneSlot([](DownloadScene &scene) {
        CaptureSession &s = scene.session();
        s.quillon()->downloadVideo(objectOf(s.grid()), objectOf(s.left()), QVariant());
    });
    QTest::newRow("printed page shot") << DownloadSceneSlot([](DownloadScene &scene) {
        CaptureSession &s = scene.session();
        const int printed = 1;
        s.quillon()->pageshot(objectOf(s.left()), objectOf(s.left()), objectOf(s.grid()), printed,
                              false);
    });
}

void TestQuillonWebCaptures::stopInTheSaveWaitOfOtherCaptures_data()
{
    addPageSavingCaptureRows();
    // Only the stop test has this row. Here the capture starts from a click on an offered link and
    // not from a call to the controller.
    QTest::newRow("download") << DownloadSceneSlot([](DownloadScene &scene) {
        scene.click(scene.offer("/report.bin", "report bytes", "report.bin"));
    });
}

// As for a screenshot, a stop in the MHTML wait of a video, a printed page
// shot or a download takes that page source away again, file and index row,
// and no page source is taken after it. Never sealed, the evidence leaves
// nothing behind.
void TestQuillonWebCaptures::stopInTheSaveWaitOfOtherCaptures()
{
    QFETCH(DownloadSceneSlot, capture);
    DownloadScene scene;
    QVERIFY(scene.isValid());
    Quillon *quillon = scene.quillon();
    bool stopped = false;
    connect(quillon->vevovovir(), &Vevovovir::mhtmlSourceSaved, this, [&] {
        if (!std::exchange(stopped, true))
            quillon->vevovovir()->setPageShotCancelled(true);
    });
    LogCapture log;

    capture(scene);
    // Waits for a release and not just for idle, because the controller is idle before a capture
    // has begun too.
    QVERIFY(scene.waitForReleases(1));
    QVERIFY(scene.session().waitUntilIdle());
    QVERIFY(stopped);

    // Can be read this late because no newer capture has replaced the id.
    const QString evidenceId = scene.evidenceId();
    QVERIFY(!evidenceId.isEmpty());
    const QString folder = scene.session().evidenceDirectory() + QLatin1Char('/') + evidenceId;
    const QStringList files = CaptureSession::filesBelow(folder);
    QVERIFY2(files.filter(QStringLiteral("-PageSource")).isEmpty(), qPrintable(files.join(u' ')));
    QCOMPARE(pageSourceRows(scene.session(), evidenceId), 0);
    const QStringList descriptions = scene.session().custodyDescriptions();
    QVERIFY(descriptions.contains(QStringLiteral("Page source saved as MHTML")));
    QVERIFY(!descriptions.contains(QStringLiteral("Page source saved")));
    QVERIFY(!descriptions.contains(QStringLiteral("Evidence archive saved")));
    const QStringList left = scene.session().leftOfUnsealedEvidence(evidenceId, log.messages());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    QCOMPARE(scene.session().unsealedEvidenceRows(), 0);
}

void TestQuillonWebCaptures::sessionEndDuringTheSnapshotWait()
{
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    QStringList filesAtEnd;
    // -1 means that the handler has not run. It also guards against a second run, and the check
    // after the loop requires a real count.
    int rowsAtEnd = -1;
    QString evidenceId;
    ReleaseCounter counter(quillon);
    // The MHTML wait ends on this signal; a connection made first runs inside it.
    connect(quillon->vevovovir(), &Vevovovir::mhtmlSourceSaved, this, [&] {
        if (rowsAtEnd >= 0)
            return;
        filesAtEnd = CaptureSession::filesBelow(scene.session.evidenceDirectory());
        rowsAtEnd = int(scene.session.custodyRows().size());
        // From here on the count must stay at 0. The session end has taken over the busy state,
        // and the interrupted capture must not free it when its wait returns.
        counter.releases = 0;
        quillon->endSession(0);
    });

    scene.screenshot();
    evidenceId = scene.evidenceId();
    // A wait for idle would not do here, since the controller is expected to be still busy once
    // the session has ended.
    QCOMPARE(runSessionLoop(120000), 0);

    QVERIFY(rowsAtEnd > 0);
    // Equal lists mean that the interrupted capture neither added nor removed a file after the
    // session end began.
    QCOMPARE(CaptureSession::filesBelow(scene.session.evidenceDirectory()), filesAtEnd);
    QVERIFY(filesAtEnd.contains(evidenceId + QLatin1Char('/') + evidenceId
                                + QStringLiteral("-Screenshot-A4.png")));
    // Only rows written after the end began are looked at. Rows about page sources or evidence
    // among them would mean that the capture went on writing.
    const QStringList added = scene.session.custodyDescriptions().mid(rowsAtEnd);
    for (const QString &description : added)
        QVERIFY2(!description.contains(QStringLiteral("Page source"))
                     && !description.contains(QStringLiteral("Evidence")),
                 qPrintable(description));
    QVERIFY(added.contains(QStringLiteral("Session Closed")));
    // The session end holds the capture state: the capture never released it.
    QCOMPARE(counter.releases, 0);
    QVERIFY(quillon->isBusy());
}

void TestQuillonWebCaptures::newerCaptureDuringTheSnapshotWait()
{
    BlockScene scene(1);
    QVERIFY(scene.loaded);
    Quillon *quillon = scene.quillon();
    NewerCapture newer;
    ReleaseCounter counter(quillon);
    QStringList olderFiles;
    connect(quillon->vevovovir(), &Vevovovir::mhtmlSourceSaved, this, [&] {
        if (newer.started())
            return;
        olderFiles = CaptureSession::filesBelow(scene.session.evidenceDirectory());
        counter.releases = 0;
        newer.start(scene.session);
    });
    quillon->setEvidenceComment(QStringLiteral("Older"));
    LogCapture log;

    scene.screenshot();
    // Kept before the loop runs again: the handler starts the newer capture during the wait below,
    // and the session then gives the newer id.
    const QString olderId = scene.evidenceId();
    // The older capture's continuation returns with the nested waits, before
    // the newer's callback.
    QVERIFY(newer.ready());
    QVERIFY(newer.evidenceId() != olderId);
    // The baseline's image was stored before the wait, the page saved as
    // MHTML within it; its source, taken after it, never was. Never sealed,
    // the older evidence leaves nothing behind.
    const QString shot = olderId + QLatin1Char('/') + olderId;
    QVERIFY2(olderFiles.contains(shot + QStringLiteral("-Screenshot-A4.png")),
             qPrintable(olderFiles.join(u' ')));
    QVERIFY(scene.session.custodyDescriptions().contains(
        QStringLiteral("Page source saved as MHTML")));
    QVERIFY(!scene.session.custodyDescriptions().contains(QStringLiteral("Page source saved")));
    const QStringList left = scene.session.leftOfUnsealedEvidence(olderId, log.messages());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    QVERIFY(!scene.session.custodyDescriptions()
                 .contains(QStringLiteral("Evidence archive saved")));
    // The older capture was never finalised, so its comment must not have been stored with its
    // evidence.
    QVERIFY(scene.session.evidenceComment(olderId).isEmpty());
    // The state belongs to the newer capture, which is prepared and still holds it. A release by
    // the older one would unlock the window under it.
    QCOMPARE(counter.releases, 0);
    QVERIFY(quillon->isBusy());
}

void TestQuillonWebCaptures::newerCaptureInTheSaveWaitOfOtherCaptures_data()
{
    addPageSavingCaptureRows();
}

// A video or printed page shot that a newer capture takes over in its MHTML
// wait is never sealed: it leaves nothing behind, and the newer one its own.
void TestQuillonWebCaptures::newerCaptureInTheSaveWaitOfOtherCaptures()
{
    QFETCH(DownloadSceneSlot, capture);
    DownloadScene scene;
    QVERIFY(scene.isValid());
    NewerCapture newer;
    connect(scene.quillon()->vevovovir(), &Vevovovir::mhtmlSourceSaved, this, [&] {
        if (!newer.started())
            newer.start(scene.session());
    });
    LogCapture log;

    capture(scene);
    const QString olderId = scene.session().fixture().session()->evidenceId();
    QVERIFY(!olderId.isEmpty());
    QVERIFY(newer.ready());
    QVERIFY(newer.evidenceId() != olderId);
    QStringList left;
    // The leftovers may go only after the newer capture's callback, so the check is repeated. The
    // last list is kept outside the lambda for the failure message.
    QVERIFY2(scene.session().waitFor([&] {
        left = scene.session().leftOfUnsealedEvidence(olderId, log.messages());
        return left.isEmpty();
    }),
             qPrintable(left.join(u' ')));
    QVERIFY(scene.session().custodyDescriptions().contains(
        QStringLiteral("Page source saved as MHTML")));
    // The clean-up must go by the evidence id: the older rows and files disappear, while those of
    // the newer capture stay.
    QVERIFY(scene.evidenceRows(newer.evidenceId()) > 0);
}

// The scraper's hidden load of a Facebook group's profile: the engine routes
// the host to a server of the test's own, which answers the profile late.
void TestQuillonWebCaptures::newerCaptureDuringTheHiddenLoad()
{
    const QByteArray groupPage = "/groups/walkingclub/members";
    const QByteArray profileRoot = "/walkingclub";
    LocalHttpServer facebook;
    QVERIFY(PlatformHosts::listen(facebook));
    facebook.setResponse(groupPage, 200, blockPage("#ff0000", "#00ff00"),
                         {{"Content-Type", "text/html; charset=utf-8"}});
    LocalHttpServer::Response late;
    late.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    late.body = "<html><body>profile</body></html>";
    // Three seconds keep the hidden load open after its request has arrived, so the newer capture
    // starts while the older one still waits for the answer.
    late.delayMs = 3000;
    facebook.setResponse(profileRoot, late);
    CaptureSession session;
    QVERIFY(session.isValid());
    QVERIFY(session.load(session.left(),
                         PlatformHosts::url(QStringLiteral("www.facebook.com"),
                                            QString::fromLatin1(groupPage))));
    QVERIFY(CaptureSession::showsColour(session.left(), QColor(0, 255, 0)));
    EngineTestSupport::View hidden;
    // Gives the scraper the view for its hidden load. This has to come before the screenshot,
    // which causes the profile request the test waits for.
    session.quillon()->scrapper()->initScrapperBrowser(objectOf(hidden.item()));
    Quillon *quillon = session.quillon();
    NewerCapture newer;
    ReleaseCounter counter(quillon);
    LogCapture log;
    connect(&facebook, &LocalHttpServer::requestReceived, this, [&] {
        // The newest request is the one being reported. Only the one for the profile counts;
        // requests for other paths must not start the newer capture too early.
        if (newer.started() || facebook.requests().constLast().target != profileRoot)
            return;
        counter.releases = 0;
        newer.start(session);
    });
    quillon->setEvidenceComment(QStringLiteral("Older"));

    quillon->screenshot(objectOf(session.grid()), objectOf(session.left()), QVariant(), -1);
    const QString olderId = session.fixture().session()->evidenceId();
    QVERIFY(newer.ready());
    QVERIFY(newer.evidenceId() != olderId);
    // The older capture goes on once the profile has come.
    QVERIFY(session.waitFor([&] { return facebook.sentResponses().size() >= 2; }));
    QVERIFY(session.waitFor([quillon] { return !ScrapperProbe::hasRequest(*quillon->scrapper()); }));
    EngineTestSupport::runEventLoop(500);
    const QStringList left = session.leftOfUnsealedEvidence(olderId, log.messages());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    QVERIFY(!session.custodyDescriptions().contains(QStringLiteral("Evidence archive saved")));
    QVERIFY(session.evidenceComment(olderId).isEmpty());
    // As in the wait for the page save, the older capture has to end quietly: no archive, no
    // stored comment and no release of the state that the newer one holds.
    QCOMPARE(counter.releases, 0);
    QVERIFY(quillon->isBusy());
}

// Provides the program's main function for this test class. The include after it is needed because
// a class with Q_OBJECT is declared in a .cpp file, so its generated code has to be compiled here,
// where the class is visible.
PLATFORM_ENGINE_TEST_MAIN(TestQuillonWebCaptures)
#include "tst_quillonwebcaptures.moc"
