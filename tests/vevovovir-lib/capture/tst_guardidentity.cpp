/*
 * Loads small stand-alone pages under social site host names from a local TLS server, changes one
 * thing in them by script and checks whether AutoscrollGuard lets the capture go on. The data rows
 * give the address, the mode, the change and the expected stop reason. The test body runs them
 * through one fixed order: load, begin, change, evaluate. The guard has to begin before the
 * change, because what it finds at that moment is what later states are held against.
 */
#include "capture/autoscrollguard.h"

#include "captureharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"

#include <QTest>

namespace {

// Gives null instead of throwing when the page has no guard object.
const QString Status =
    QStringLiteral("window.__zkqAutoscrollGuard ? window.__zkqAutoscrollGuard.status() : null");

// The parts the rows alter are the heading, the permalink of the post and the comments box. The
// box is 100px high with 900px of content, so it really scrolls.
const QByteArray PostDialog = R"(<!DOCTYPE html><html><body>
<div id="feed">feed</div>
<div role="dialog" id="dialog">
  <h2 id="heading">Post by Ann</h2>
  <a id="link" href="/groups/7/posts/123/">permalink</a>
  <a href="/ann">profile</a>
  <div id="comments" style="height:100px;overflow:auto"><div style="height:900px">c</div></div>
</div></body></html>)";

const QByteArray Watch = R"(<!DOCTYPE html><html><body>
<ytd-watch-flexy id="player" video-id="abc" style="display:block;height:50px">video</ytd-watch-flexy>
</body></html>)";

} // namespace

// The page guard on the social sites it knows: the post in an open dialog and
// the active video are part of what the capture started on.
class TestGuardIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void identityOfThePost_data();
    void identityOfThePost();

private:
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestGuardIdentity::initTestCase()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listenTls());
    const LocalHttpServer::Headers html{{"Content-Type", "text/html"}};
    m_server->setResponse("/groups/7", 200, PostDialog, html);
    // The key holds the query too, as the address column of the rows does.
    m_server->setResponse("/posts/123?ref=feed", 200, "<html><body>post</body></html>", html);
    m_server->setResponse("/watch?v=abc", 200, Watch, html);
}

void TestGuardIdentity::cleanupTestCase()
{
    m_server.reset();
}

void TestGuardIdentity::identityOfThePost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("elementMode");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // empty: the capture may go on

    // The change is the bare expression 1, which leaves the page as it was: the baseline for the
    // rows below.
    QTest::newRow("dialog unchanged") << "/groups/7" << false << "1" << "";
    QTest::newRow("another post's heading")
        << "/groups/7" << false << "document.getElementById('heading').textContent = 'Bob'"
        << "post-heading-changed";
    // The script gets \n as a line break. With runs of white space collapsed and the ends trimmed,
    // the text is "Post by Ann" again.
    QTest::newRow("heading in other white space")
        << "/groups/7" << false
        << "document.getElementById('heading').textContent = '  Post \\n by   Ann '" << "";
    QTest::newRow("another post's link")
        << "/groups/7" << false
        << "document.getElementById('link').setAttribute('href', '/groups/7/posts/456/')"
        << "post-identity-changed";
    QTest::newRow("dialog closed") << "/groups/7" << false
                                   << "document.getElementById('dialog').remove()"
                                   << "post-dialog-lost";
    QTest::newRow("dialog hidden") << "/groups/7" << false
                                   << "document.getElementById('dialog').hidden = true"
                                   << "post-dialog-lost";
    // The dialog itself stays open here; what is lost is the scrolled element's place inside it.
    QTest::newRow("element moved out of the dialog")
        << "/groups/7" << true
        << "document.body.appendChild(document.getElementById('comments'))"
        << "post-dialog-lost";
    QTest::newRow("same post, other query")
        << "/posts/123?ref=feed" << false << "history.replaceState({}, '', '/posts/123?ref=x')"
        << "";
    QTest::newRow("another post's address")
        << "/posts/123?ref=feed" << false << "history.replaceState({}, '', '/posts/124')"
        << "target-url-changed";
    QTest::newRow("same video, other time") << "/watch?v=abc" << false
                                            << "history.replaceState({}, '', '/watch?v=abc&t=9')"
                                            << "";
    // The address still says v=abc, so the stop can come only from the player's attribute.
    QTest::newRow("another video in the player")
        << "/watch?v=abc" << false
        << "document.getElementById('player').setAttribute('video-id', 'def')"
        << "video-identity-changed";
}

void TestGuardIdentity::identityOfThePost()
{
    QFETCH(QString, address);
    QFETCH(bool, elementMode);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    // Both names also stand in the main macro at the end of the file; a row for another site needs
    // its host there as well.
    const QString host = address.startsWith(QStringLiteral("/watch"))
        ? QStringLiteral("www.youtube.com")
        : QStringLiteral("www.facebook.com");
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server->url(address, host))));
    // The page must name its scrolled element before begin() runs in element mode. The closing 1
    // makes the script's result a plain number instead of a DOM node.
    if (elementMode)
        harness.run(harness.left(),
                    QStringLiteral("window.scrolledDiv = document.getElementById('comments'); 1"));
    AutoscrollGuard guard;
    QStringList stops;
    QVERIFY(guard.begin(harness.left(), elementMode,
                        [&stops](QString stopReason) { stops.append(stopReason); }));
    harness.run(harness.left(), change + QStringLiteral("; 1"), 0);
    // The return value and the callback must agree: true with no stop, or false with the reason
    // reported exactly once.
    QCOMPARE(guard.evaluate(Status, QStringLiteral("status")), reason.isEmpty());
    QCOMPARE(stops, reason.isEmpty() ? QStringList() : QStringList{reason});
}

CAPTURE_TEST_MAIN_MAPPING_HOSTS(TestGuardIdentity, "www.facebook.com", "www.youtube.com")
#include "tst_guardidentity.moc"
