/*
 * Each test builds a small HTML page, serves it from a local server, runs the collection script in
 * it and compares the JSON read back with what the layout must give. Several tests then change the
 * page, or leave it as it is, and run the filter script on the same page. The filter works on the
 * list the collection left in collectedDivs, so the page must not be reloaded between the two. The
 * capture harness is new for every test row, while the servers and their stored responses last for
 * the whole run.
 */
#include "captureharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The scrollable-element discovery scripts that the engine hands to the
// browser's QML, run the way the QML runs them: in the capture's script world
// of a real page, with the page globals read back as one JSON text. Facebook
// and Instagram pages come from a local https server that the engine reaches
// under those names (host mapping and certificate switch of this test alone).
class tst_DivScripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for data-driven tests, before each row, so
    // no row sees the globals or the scroll position of another.
    void init();
    void cleanup();

    void collectsScrollContainersInFramesAndRecordsReasons();
    void filterRejectsCandidatesTheUserCannotSee();
    void filterBeforeAnyCollectionLeavesThePageAlone();
    void modalProbeIsInactiveOutsideTheSocialSites();
    // A slot ending in _data supplies the rows for the test of the same name; the row's columns
    // reach the test through QFETCH.
    void openPostDialogOffersItsScrollContainersSmallestFirst_data();
    void openPostDialogOffersItsScrollContainersSmallestFirst();
    void modalOpenedOrClosedAfterCollectionRejectsEveryCandidate_data();
    void modalOpenedOrClosedAfterCollectionRejectsEveryCandidate();
    void reelCommentPaneIsOfferedBeforeItScrolls_data();
    void reelCommentPaneIsOfferedBeforeItScrolls();
    void diagnosticsKeepEightSamplesAndTwoRejections();

private:
    QVariant run(const QString &script);
    QJsonObject collect();
    QJsonObject filter();
    // Runs the script and reads the globals in the same evaluation. When no valid JSON text comes
    // back the result is an empty object, so a test that expects an empty list also has to check
    // the diagnostics.
    QJsonObject readGlobals(const QString &script);
    bool loadSocialPage(const QString &host, const QString &path, const QByteArray &body);
    // Live viewport rectangle of the element with the id, in the top document.
    QJsonObject liveRect(const QString &id, const QString &frameId = QString());

    std::unique_ptr<CaptureHarness> m_harness;
    LocalHttpServer m_server;
    LocalHttpServer m_otherOrigin;
    LocalHttpServer m_social;
};

namespace {

// Appended to a script so that its text becomes the value of the whole evaluation in place of the
// script's own result. The newline and semicolon in front end whatever the script's last line
// leaves open. JSON.stringify leaves out a property that is undefined, which the C++ side then
// reads as an empty or zero value.
const char *const ReadGlobals =
    "\n;JSON.stringify({divs: retDivs, diagnostics: getDivs.diagnostics,"
    " modal: getDivs.facebookModal})";

const LocalHttpServer::Headers Html = {{"Content-Type", "text/html; charset=utf-8"}};

// Candidates, rejections and two frames: scrollable containers are accepted
// (the inner one of a nested pair first), the others say why not.
const char *const PlainPage = R"(<!doctype html><html><head><style>
body { margin: 0 }
.box { position: absolute; width: 300px; height: 150px; overflow: auto; margin: 0 }
.tall { height: 600px; margin: 0 }
</style></head><body>
<div id="outer" class="box outer" style="left: 0; top: 0; height: 200px">
  <div id="inner" class="box inner" style="left: 10px; top: 10px; height: 100px">
    <div class="tall"></div></div>
  <div class="tall"></div></div>
<ul id="list" class="box list" style="left: 0; top: 220px"><li class="tall">item</li></ul>
<section id="sec" class="box" style="left: 0; top: 400px"><div class="tall"></div></section>
<div id="clipped" class="box" style="left: 320px; top: 0; overflow: hidden">
  <div class="tall"></div></div>
<div id="fits" class="box" style="left: 320px; top: 200px"><p>short</p></div>
<iframe id="same" src="/frame" style="position: absolute; left: 650px; top: 20px;
  width: 300px; height: 300px; border: 5px solid black"></iframe>
<iframe id="cross" src="CROSS" style="position: absolute; left: 650px; top: 400px;
  width: 200px; height: 200px"></iframe>
</body></html>)";

// The inner offsets of 20 and 30 px differ from each other and from the frame borders and
// positions, so a coordinate that forgets one of the terms cannot match by chance. One server
// delivers this page as the readable frame, the other as the cross-origin one.
const char *const FramePage = R"(<!doctype html><html><body style="margin: 0">
<div id="framed" class="framed" style="position: absolute; left: 20px; top: 30px;
  width: 200px; height: 100px; overflow-y: scroll"><div style="height: 400px"></div></div>
</body></html>)";

// After the collection the page scrolls by 1000 px: the first candidate leaves
// the viewport, one is covered, one made invisible, one stays visible, the
// framed one stays visible through its frame, and the one framed near the top
// of a frame now half out of view is cut off by it.
const char *const FilterPage = R"(<!doctype html><html><head><style>
body { margin: 0; height: 4000px }
.box { position: absolute; left: 0; width: 300px; height: 150px; overflow: auto }
.tall { height: 600px }
</style></head><body>
<div id="first" class="box" style="top: 10px"><div class="tall"></div></div>
<div id="covered" class="box" style="top: 1100px"><div class="tall"></div></div>
<div id="unseen" class="box" style="top: 1300px"><div class="tall"></div></div>
<div id="kept" class="box kept" style="top: 1500px"><div class="tall"></div></div>
<iframe id="same" src="/frame" style="position: absolute; left: 500px; top: 1200px;
  width: 300px; height: 300px; border: 0"></iframe>
<iframe id="cut" src="/topframe" style="position: absolute; left: 500px; top: 900px;
  width: 300px; height: 300px; border: 0"></iframe>
</body></html>)";

// The box ends 80 px below the top of its frame. With the frame at 900 px and the page scrolled to
// 1000, the frame's first 100 px are out of view, and the whole box with them.
const char *const TopFramePage = R"(<!doctype html><html><body style="margin: 0">
<div class="near-top" style="position: absolute; left: 20px; top: 20px; width: 200px;
  height: 60px; overflow-y: scroll"><div style="height: 400px"></div></div>
</body></html>)";

// Positions after the scroll: the covered box spans 100 to 250 px of the viewport, inside the
// cover's 80 to 280; the box at 1500 moves to 500 and stays free. The cover is fixed, so its place
// does not depend on the scroll, and its width of 400 px ends before the frames that start at 500.
const char *const AfterCollection = R"(
window.scrollTo(0, 1000);
var cover = document.createElement('div');
cover.style.cssText = 'position: fixed; left: 0; top: 80px; width: 400px; height: 200px;'
    + ' background: red';
document.body.appendChild(cover);
document.getElementById('unseen').style.visibility = 'hidden';
)";

// A post opened in a dialog over a scrolling feed.
const char *const ModalPage = R"(<!doctype html><html><body style="margin: 0">
<div id="feed" class="feed" style="height: 300px; overflow: auto">
  <div style="height: 900px"></div></div>
<div id="dialog" role="dialog" aria-modal="true" class="post"
  style="position: fixed; left: 100px; top: 50px; width: 600px; height: 600px;
         background: white; DIALOGSTYLE">
  CONTENT
</div></body></html>)";

// Listed with the largest first, so the expected order of replies before comments can only come
// from sorting. The 50 px high box and the editable one scroll as well, yet must not be offered
// for an open post.
const char *const ModalScrollers = R"(
  <div id="big" class="comments" style="height: 400px; overflow-y: auto">
    <div style="height: 2000px"></div></div>
  <div id="small" class="replies" style="height: 120px; width: 200px; overflow-y: auto">
    <div style="height: 500px"></div></div>
  <div id="tiny" style="height: 50px; overflow: auto"><div style="height: 500px"></div></div>
  <div id="editor" contenteditable="true" style="height: 100px; overflow: auto">
    <div style="height: 500px"></div></div>)";

} // namespace

void tst_DivScripts::init()
{
    // Built before the servers are touched, with a fixed size, because the pages above place their
    // elements in pixels and rely on what is in or out of view.
    m_harness = std::make_unique<CaptureHarness>(CaptureHarness::Files{}, QSize(1024, 768));
    QVERIFY(m_harness->left());
    // The port is zero until the first listen, so the servers start once and later rows reuse
    // them.
    if (!m_server.port()) {
        QVERIFY(m_server.listen());
        QVERIFY(m_otherOrigin.listen());
        QVERIFY(m_social.listenTls());
    }
    // Stored again for each row; a response for the same path replaces the earlier one, which is
    // also how the tests reuse "/".
    m_server.setResponse("/frame", 200, FramePage, Html);
    m_server.setResponse("/topframe", 200, TopFramePage, Html);
    m_otherOrigin.setResponse("/frame", 200, FramePage, Html);
}

void tst_DivScripts::cleanup()
{
    // Frees the harness here rather than in the next init, where make_unique would build the new
    // one before the assignment released the old. It also runs after a test that returned early
    // from a failed check.
    m_harness.reset();
}

QVariant tst_DivScripts::run(const QString &script)
{
    return m_harness->run(m_harness->left(), script);
}

QJsonObject tst_DivScripts::readGlobals(const QString &script)
{
    const QString json = run(script + QString::fromLatin1(ReadGlobals)).toString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QJsonObject tst_DivScripts::collect()
{
    return readGlobals(m_harness->engine()->getDivsScript());
}

QJsonObject tst_DivScripts::filter()
{
    return readGlobals(m_harness->engine()->getScrollableDivFilterScript());
}

QJsonObject tst_DivScripts::liveRect(const QString &id, const QString &frameId)
{
    // An empty frame id makes the condition false, so the offsets stay 0 and the top document is
    // searched. With a frame id, getBoundingClientRect gives a position within the frame, and the
    // frame's own position plus clientLeft and clientTop, its border, turn that into top-level
    // coordinates. This needs contentDocument, so it works only for same-origin frames.
    const QString script = QStringLiteral(R"((function () {
        var doc = document, x = 0, y = 0;
        if ('%2') {
            var frame = document.getElementById('%2'), f = frame.getBoundingClientRect();
            x = f.left + frame.clientLeft; y = f.top + frame.clientTop;
            doc = frame.contentDocument;
        }
        var r = doc.getElementById('%1').getBoundingClientRect();
        return JSON.stringify({x: r.left + x, y: r.top + y, width: r.width, height: r.height});
    })())")
                               .arg(id, frameId);
    return QJsonDocument::fromJson(run(script).toString().toUtf8()).object();
}

bool tst_DivScripts::loadSocialPage(const QString &host, const QString &path,
                                    const QByteArray &body)
{
    // The response must be stored under the same path that is then loaded; the host matters only
    // to the scripts, which see it as the page's address.
    m_social.setResponse(path.toUtf8(), 200, body, Html);
    return m_harness->load(m_harness->left(), QUrl(m_social.url(path, host)));
}

void tst_DivScripts::collectsScrollContainersInFramesAndRecordsReasons()
{
    QByteArray page(PlainPage);
    // The page itself is loaded from a.localhost, so this frame has another origin and its
    // document cannot be read by the script.
    page.replace("CROSS", m_otherOrigin.url("/frame", "b.localhost").toUtf8());
    m_server.setResponse("/", 200, page, Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "a.localhost"))));

    const QJsonObject globals = collect();
    const QJsonArray divs = globals.value("divs").toArray();
    // The order is part of the check: a nested scroller comes before the one around it, and
    // content of frames follows here after the top document's.
    const QStringList expected{"inner", "outer", "list", "sec", "framed"};
    // The sizes are compared first because a failed QCOMPARE leaves the function, which keeps the
    // at() calls below within range.
    QCOMPARE(divs.size(), expected.size());
    for (int i = 0; i < divs.size(); ++i) {
        const QJsonObject record = divs.at(i).toObject();
        QCOMPARE(record.value("index").toInt(), i);
        // Only the last entry lives in a frame, so only there is the frame id needed.
        const QJsonObject live = liveRect(expected.at(i), i == 4 ? "same" : QString());
        for (const char *key : {"x", "y", "width", "height"})
            QCOMPARE(record.value(key).toDouble(), live.value(key).toDouble());
    }
    QCOMPARE(divs.at(0).toObject().value("className").toString(), QString("box inner"));
    QCOMPARE(divs.at(2).toObject().value("className").toString(), QString("box list"));
    // The framed element sits at the frame's offset plus its border.
    QCOMPARE(divs.at(4).toObject().value("x").toDouble(), 650.0 + 5 + 20);
    // Across, 650 + 5 + 20 gives 675; down, 20 + 5 + 30 gives 55.
    QCOMPARE(divs.at(4).toObject().value("y").toDouble(), 20.0 + 5 + 30);

    const QJsonObject diagnostics = globals.value("diagnostics").toObject();
    QCOMPARE(diagnostics.value("version").toInt(), 1);
    QCOMPARE(diagnostics.value("phase").toString(), QString("raw"));
    QCOMPARE(diagnostics.value("counts").toObject().value("raw").toInt(), 5);
    const QJsonObject rejected = diagnostics.value("rejected").toObject();
    // This is the box with hidden overflow: its content is taller than the box, but the user
    // cannot scroll it.
    QCOMPARE(rejected.value("unsupported-overflow").toInt(), 1);
    // "fits" and the five contents that do not scroll themselves.
    QCOMPARE(rejected.value("no-overflow").toInt(), 6);
    // The frame that cannot be read adds one rejection and nothing else; its scroller is missing
    // from the list and from the other counts.
    QCOMPARE(rejected.value("frame-access").toInt(), 1);
    // Only a lower bound, so markup can be added to the page without changing this line.
    QVERIFY(rejected.value("unsupported-tag").toInt() > 0);
    QVERIFY(diagnostics.value("metrics").toObject().value("viewportWidth").toDouble() > 0);
    QCOMPARE(globals.value("modal").toBool(), false);
    // The collection leaves its list behind in this global, from which the filter later starts.
    QCOMPARE(run("collectedDivs.length").toInt(), expected.size());
}

void tst_DivScripts::filterRejectsCandidatesTheUserCannotSee()
{
    m_server.setResponse("/", 200, FilterPage, Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "a.localhost"))));
    const QJsonArray collected = collect().value("divs").toArray();
    // Being out of view is no obstacle at this stage: boxes from 1100 px downwards are collected
    // while the page is still at the top.
    QCOMPARE(collected.size(), 6); // first, covered, unseen, kept, framed, near-top
    run(AfterCollection);

    const QJsonObject globals = filter();
    const QJsonArray survivors = globals.value("divs").toArray();
    QCOMPARE(survivors.size(), 2);
    // Survivors keep their collected records and are numbered again.
    QJsonObject kept = collected.at(3).toObject();
    // Index 3 becomes 0 and nothing else may differ. The record therefore still holds the y of
    // 1500 from the collection, although the element now stands at 500.
    kept.insert("index", 0);
    QCOMPARE(survivors.at(0).toObject(), kept);
    QCOMPARE(survivors.at(1).toObject().value("index").toInt(), 1);
    QCOMPARE(survivors.at(1).toObject().value("className").toString(), QString("framed"));

    const QJsonObject diagnostics = globals.value("diagnostics").toObject();
    QCOMPARE(diagnostics.value("phase").toString(), QString("filter"));
    QCOMPARE(diagnostics.value("counts").toObject(),
             QJsonObject({{"input", 6}, {"accepted", 2}}));
    // Each lost candidate has exactly one reason, and 2 accepted plus 4 rejected make up the 6 of
    // the input. The box in the half-hidden frame is above the viewport too, but counts as clipped
    // by its frame, not as offscreen.
    QCOMPARE(diagnostics.value("rejected").toObject(),
             QJsonObject({{"offscreen", 1}, {"occluded", 1}, {"visibility", 1},
                          {"frame-clipped", 1}}));
    bool framedSample = false;
    for (const QJsonValue &sample : diagnostics.value("samples").toArray())
        framedSample |= sample.toObject().value("frameDepth").toInt() == 1;
    // At least one sample must come from an element one frame deep, which shows that the samples
    // also cover framed candidates.
    QVERIFY(framedSample);
    // The filter shortens the stored list as well, so another filter run would start from the
    // survivors.
    QCOMPARE(run("collectedDivs.length").toInt(), 2);
}

void tst_DivScripts::filterBeforeAnyCollectionLeavesThePageAlone()
{
    m_server.setResponse("/", 200, FilterPage, Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "a.localhost"))));
    // The typeof operator gives "undefined" for a name that was never declared instead of
    // throwing, so the check itself cannot fail on the missing global.
    const QString json = run(m_harness->engine()->getScrollableDivFilterScript()
                             + "\n;JSON.stringify({result: [], defined: typeof collectedDivs})")
                             .toString();
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object().value("defined").toString(),
             QString("undefined"));
    QCOMPARE(run(m_harness->engine()->getScrollableDivFilterScript()).toList(), QVariantList());
}

void tst_DivScripts::modalProbeIsInactiveOutsideTheSocialSites()
{
    QByteArray page(ModalPage);
    // Both placeholders must go before the page is served. The replacement is case-sensitive, so
    // the contenteditable attribute in the inserted markup is not taken for the placeholder.
    page.replace("CONTENT", ModalScrollers).replace("DIALOGSTYLE", "");
    m_server.setResponse("/", 200, page, Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "a.localhost"))));
    QCOMPARE(run(m_harness->engine()->getFacebookModalContextScript()).toString(),
             QString(R"({"active":false})"));
    // Off those sites the whole page is scanned, dialog or not: the feed and the
    // four scrolling elements in the dialog.
    QCOMPARE(collect().value("divs").toArray().size(), 5);
}

void tst_DivScripts::openPostDialogOffersItsScrollContainersSmallestFirst_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("facebook") << "www.facebook.com" << QString(ModalScrollers)
                              << QStringList{"replies", "comments"};
    QTest::newRow("instagram") << "www.instagram.com" << QString(ModalScrollers)
                               << QStringList{"replies", "comments"};
    // When nothing inside the dialog scrolls, the dialog itself is the one candidate, recognised
    // by its class.
    QTest::newRow("dialog without scroll containers")
        << "www.facebook.com" << "<p>A post without comments</p>" << QStringList{"post"};
}

void tst_DivScripts::openPostDialogOffersItsScrollContainersSmallestFirst()
{
    QFETCH(QString, host);
    QFETCH(QString, content);
    QFETCH(QStringList, expected);
    QByteArray page(ModalPage);
    page.replace("CONTENT", content.toUtf8()).replace("DIALOGSTYLE", "");
    QVERIFY(loadSocialPage(host, "/post/1", page));
    // Checked before the collection, so a dialog that is not recognised fails here and not as a
    // puzzling list of candidates.
    QCOMPARE(run(m_harness->engine()->getFacebookModalContextScript()).toString(),
             QString(R"({"active":true})"));

    const QJsonObject globals = collect();
    QCOMPARE(globals.value("modal").toBool(), true);
    const QJsonArray divs = globals.value("divs").toArray();
    // The scrolling feed behind the dialog must be absent; one extra entry already fails here.
    QCOMPARE(divs.size(), expected.size());
    for (int i = 0; i < divs.size(); ++i) {
        QCOMPARE(divs.at(i).toObject().value("className").toString(), expected.at(i));
        QCOMPARE(divs.at(i).toObject().value("index").toInt(), i);
    }
    // Offered as they are right before the choice: the filter keeps them all.
    QCOMPARE(filter().value("divs").toArray().size(), expected.size());
}

void tst_DivScripts::modalOpenedOrClosedAfterCollectionRejectsEveryCandidate_data()
{
    QTest::addColumn<QString>("styleAtCollection");
    QTest::addColumn<QString>("change");
    // The dialog is in the markup from the start but not displayed, so the collection runs without
    // an open post and the change only makes it appear.
    QTest::newRow("opened") << "display: none"
                            << "document.getElementById('dialog').style.display = 'block'";
    QTest::newRow("closed") << ""
                            << "document.getElementById('dialog').remove()";
}

void tst_DivScripts::modalOpenedOrClosedAfterCollectionRejectsEveryCandidate()
{
    QFETCH(QString, styleAtCollection);
    QFETCH(QString, change);
    QByteArray page(ModalPage);
    page.replace("CONTENT", ModalScrollers).replace("DIALOGSTYLE", styleAtCollection.toUtf8());
    QVERIFY(loadSocialPage("www.facebook.com", "/post/2", page));
    const int collected = collect().value("divs").toArray().size();
    // Without this, an empty collection would give an empty filter result and prove nothing.
    QVERIFY(collected > 0);
    run(change);

    const QJsonObject globals = filter();
    QVERIFY(globals.value("divs").toArray().isEmpty());
    // The number equals that of the collected candidates, so all of them fell to the changed
    // dialog state and none to another reason. In the closed row, for example, the dialog's own
    // scrollers are gone from the page, yet still count under this one.
    QCOMPARE(globals.value("diagnostics").toObject().value("rejected").toObject(),
             QJsonObject({{"modal-context-changed", collected}}));
}

void tst_DivScripts::reelCommentPaneIsOfferedBeforeItScrolls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("offered");
    // All rows serve the same markup, so the address alone decides: a number after reel or reels
    // is accepted, with or without the closing slash, while a word or another section of the site
    // is not.
    QTest::newRow("reel") << "/reel/1234567/" << true;
    QTest::newRow("reels without slash") << "/reels/42" << true;
    QTest::newRow("not a reel number") << "/reel/abc/" << false;
    QTest::newRow("watch page") << "/watch/1234567/" << false;
}

void tst_DivScripts::reelCommentPaneIsOfferedBeforeItScrolls()
{
    QFETCH(QString, path);
    QFETCH(bool, offered);
    // The single comment is far shorter than the 400 px pane, so nothing overflows yet and the
    // ordinary rule would turn the pane down, as the rows with false show.
    const QByteArray page = R"(<!doctype html><html><body style="margin: 0">
<div id="pane" class="comments" style="width: 300px; height: 400px; overflow-y: auto">
  <div role="article"><a href="/reel/1?comment_id=77">first comment</a></div>
</div></body></html>)";
    QVERIFY(loadSocialPage("www.facebook.com", path, page));
    const QJsonArray divs = collect().value("divs").toArray();
    QCOMPARE(divs.size(), offered ? 1 : 0);
    // The exception has to hold in the filter too, or the pane would be offered and then dropped
    // at once.
    if (offered)
        QCOMPARE(filter().value("divs").toArray().size(), 1);
}

void tst_DivScripts::diagnosticsKeepEightSamplesAndTwoRejections()
{
    QByteArray body;
    // Three boxes of the same rejected kind, one more than the samples may keep. They stand first
    // in the body, so the limit is tried before the scrollable boxes fill the remaining places.
    for (int i = 0; i < 3; ++i)
        body += R"(<div style="width: 300px; height: 150px; overflow: hidden">
                   <div style="height: 600px"></div></div>)";
    for (int i = 0; i < 12; ++i)
        body += R"(<div style="width: 300px; height: 100px; overflow: auto">
                   <div style="height: 600px"></div></div>)";
    m_server.setResponse("/", 200, "<!doctype html><html><body>" + body + "</body></html>", Html);
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server.url("/", "a.localhost"))));

    const QJsonObject diagnostics = collect().value("diagnostics").toObject();
    const QJsonArray samples = diagnostics.value("samples").toArray();
    QCOMPARE(samples.size(), 8);
    // Every supported element is noted once; what does not fit is counted.
    QCOMPARE(diagnostics.value("counts").toObject().value("supported").toInt(), 30);
    // The 30 are 15 boxes and the 15 blocks inside them, all div elements; 8 are kept as samples,
    // which leaves 22.
    QCOMPARE(diagnostics.value("dropped").toInt(), 30 - 8);
    int rejections = 0;
    for (const QJsonValue &sample : samples)
        rejections += sample.toObject().value("reason").toString() == "unsupported-overflow";
    // The comparison adds 1 for each sample with this reason, so the third hidden box must be
    // missing from the samples.
    QCOMPARE(rejections, 2);
}

// The social sites' names lead to the local https server.
CAPTURE_TEST_MAIN_MAPPING_HOSTS(tst_DivScripts, "www.facebook.com", "www.instagram.com")
#include "tst_divscripts.moc"
