/*
 * Drives HtmlSnapshotService with real pages from a local HTTP server and checks that a request is
 * answered once, with the markup of the current document or with the reason it failed, and that a
 * cancelled one stays silent. Each test function gets a fresh server and view. It loads a page,
 * asks the service of that view for a snapshot and lets the event loop run until the callback has
 * filled a shared Answer. The tests of failure need a request that is still pending, so they
 * either destroy the view straight after asking or first block the renderer with a busy script.
 */
#include "enginebridge/htmlsnapshotservice.h"

#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {

// What a callback delivered. The counter is there because a second delivery would overwrite the
// strings unnoticed; calls then reads 2 and the comparison with 1 fails.
struct Answer
{
    int calls = 0;
    QString html;
    QString error;
};

// The callback shares ownership of the Answer, so one that arrives after a failed check has left
// the test function still writes to live memory.
HtmlSnapshotService::Callback recordInto(std::shared_ptr<Answer> answer)
{
    return [answer](const QString &html, const QString &error) {
        ++answer->calls;
        answer->html = html;
        answer->error = error;
    };
}

// Spelled the way a document is serialized, with explicit head and body, quoted attributes and the
// ampersand still escaped, so the expected snapshot is the text that was served. A line break
// after the closing body tag would already make the two differ, since the parser moves it into the
// body.
const QByteArray PlainPage = "<!DOCTYPE html><html lang=\"en\"><head><title>Plain</title></head>"
                             "<body><p class=\"x\">Evidence &amp; more</p></body></html>";

} // namespace

class TestHtmlSnapshotService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void snapshotIsTheLiveDocument_data();
    void snapshotIsTheLiveDocument();
    void cancelledSnapshotNeverCallsBack();
    void destroyedViewEndsPendingSnapshots();
    void rendererDeathEndsPendingSnapshots();
    void navigationEndsSnapshotsOfTheOldDocument();

private:
    void serve(const QByteArray &path, const QByteArray &body);
    // "/busy" keeps its renderer busy for the time given, from a moment the
    // test can wait for: a snapshot asked for before it, on a starved machine,
    // would be answered at once.
    void serveBusyPage(int milliseconds);
    bool busyPageStarted() const;

    std::unique_ptr<LocalHttpServer> m_server;
    // Declared after the server, so that destruction of the members follows the order of cleanup()
    // too: view first.
    std::unique_ptr<EngineTestSupport::View> m_host;
};

void TestHtmlSnapshotService::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    // A failed check returns from init() with m_host still null. Qt Test then skips the test
    // function, so the tests may use both members unchecked.
    QVERIFY(m_server->listen());
    m_host = std::make_unique<EngineTestSupport::View>();
}

void TestHtmlSnapshotService::cleanup()
{
    // The view goes before the server, so no page is left that still talks to a server already
    // gone.
    m_host.reset();
    m_server.reset();
}

void TestHtmlSnapshotService::serve(const QByteArray &path, const QByteArray &body)
{
    m_server->setResponse(path, 200, body, {{"Content-Type", "text/html; charset=utf-8"}});
}

void TestHtmlSnapshotService::serveBusyPage(int milliseconds)
{
    // The timer runs the loop in a task of its own, not while the parser waits for the script
    // element. The request is synchronous, so it has been answered before the loop begins: once
    // the server has seen "/busy-started", only the loop is left to run.
    serve("/busy", "<!DOCTYPE html><html><body><script>setTimeout(function () {"
                   " var started = new XMLHttpRequest();"
                   " started.open('GET', '/busy-started', false); started.send();"
                   " var end = Date.now() + " + QByteArray::number(milliseconds) + ";"
                   " while (Date.now() < end) {} }, 0);"
                   "</script></body></html>");
    serve("/busy-started", "");
}

// Reads the server's log because the page itself cannot be asked: its script thread is stuck in
// the loop.
bool TestHtmlSnapshotService::busyPageStarted() const
{
    const QList<LocalHttpServer::Request> requests = m_server->requests();
    return std::any_of(requests.cbegin(), requests.cend(), [](const auto &request) {
        return request.target == "/busy-started";
    });
}

void TestHtmlSnapshotService::snapshotIsTheLiveDocument_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("expected");

    QTest::newRow("static page") << PlainPage << QString::fromUtf8(PlainPage);
    const QByteArray nonAscii = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                "<body>Zürich – 東京 – 🙂</body></html>";
    // Holds characters of two, three and four UTF-8 bytes. The last is a surrogate pair in a
    // QString, so a path that cuts or recodes the text between code units shows up here.
    QTest::newRow("non-ASCII text") << nonAscii << QString::fromUtf8(nonAscii);
    const QByteArray legacy =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><!-- before the root -->"
        "<html><head></head><body>Legacy</body></html>";
    QTest::newRow("public doctype and a comment before the root")
        << legacy << QString::fromUtf8(legacy);
    // The snapshot must not invent a doctype where the document has none.
    const QByteArray noDoctype = "<html><head></head><body>Quirks</body></html>";
    QTest::newRow("no doctype") << noDoctype << QString::fromUtf8(noDoctype);
    // The page's own world may redefine accessors; the snapshot does not use them.
    const QByteArray forging =
        "<!DOCTYPE html><html><head><script>Object.defineProperty(Element.prototype,"
        " 'outerHTML', { get: function () { return 'forged'; } });</script></head>"
        "<body>Real</body></html>";
    QTest::newRow("page redefines outerHTML") << forging << QString::fromUtf8(forging);
    // Lines are added until the size reaches 8388608 bytes, so the page ends slightly above that.
    // Every line has one two-byte character, which makes the byte count differ from the QString
    // length and exposes a mix-up of the two.
    QByteArray large = "<!DOCTYPE html><html><head></head><body><pre>";
    for (int line = 0; large.size() < 8 * 1024 * 1024; ++line)
        large += "line " + QByteArray::number(line) + " \xc3\xa9vidence\n";
    large += "</pre></body></html>";
    QTest::newRow("8 MiB page") << large << QString::fromUtf8(large);
    // The document as it is now, not as it was sent.
    QTest::newRow("changed by a script")
        << QByteArray("<!DOCTYPE html><html><head></head><body><script>"
                      "document.body.setAttribute('data-state', 'ready');</script></body></html>")
        << QStringLiteral("<!DOCTYPE html><html><head></head><body data-state=\"ready\"><script>"
                          "document.body.setAttribute('data-state', 'ready');</script></body>"
                          "</html>");
}

void TestHtmlSnapshotService::snapshotIsTheLiveDocument()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, expected);
    serve("/page", page);
    QVERIFY(m_host->load(QUrl(m_server->url(QStringLiteral("/page")))));

    auto answer = std::make_shared<Answer>();
    const quint64 ticket =
        HtmlSnapshotService::forView(m_host->item())->fetchHtmlSnapshot(recordInto(answer));
    // Tickets start above 0, which leaves 0 free to mean no request.
    QVERIFY(ticket > 0);
    QTRY_COMPARE_WITH_TIMEOUT(answer->calls, 1, 10000);
    // Compared before the markup, so that a failed snapshot reports its reason and not just a
    // missing text.
    QCOMPARE(answer->error, QString());
    QCOMPARE(answer->html, expected);
}

void TestHtmlSnapshotService::cancelledSnapshotNeverCallsBack()
{
    serve("/page", PlainPage);
    QVERIFY(m_host->load(QUrl(m_server->url(QStringLiteral("/page")))));
    HtmlSnapshotService *service = HtmlSnapshotService::forView(m_host->item());

    auto cancelled = std::make_shared<Answer>();
    auto kept = std::make_shared<Answer>();
    const quint64 first = service->fetchHtmlSnapshot(recordInto(cancelled));
    const quint64 second = service->fetchHtmlSnapshot(recordInto(kept));
    QVERIFY(first != second);
    // Cancelled without returning to the event loop, while both requests are open; the second must
    // not be touched by it.
    service->cancelHtmlSnapshot(first);
    service->cancelHtmlSnapshot(first); // twice: still nothing
    service->cancelHtmlSnapshot(0);

    QTRY_COMPARE_WITH_TIMEOUT(kept->calls, 1, 10000);
    QCOMPARE(kept->html, QString::fromUtf8(PlainPage));
    // The kept answer shows that the service has done its work; the extra half second gives a
    // wrong answer to the cancelled request time to arrive. Checking for 0 at once could pass
    // merely by being early.
    QTest::qWait(500);
    QCOMPARE(cancelled->calls, 0);
    QCOMPARE(kept->calls, 1);
}

void TestHtmlSnapshotService::destroyedViewEndsPendingSnapshots()
{
    serve("/page", PlainPage);
    QVERIFY(m_host->load(QUrl(m_server->url(QStringLiteral("/page")))));
    auto answer = std::make_shared<Answer>();
    HtmlSnapshotService::forView(m_host->item())->fetchHtmlSnapshot(recordInto(answer));
    // No event loop runs between the request and this, so the page has had no chance to send its
    // markup back through it.
    m_host->destroyView();

    QTRY_COMPARE_WITH_TIMEOUT(answer->calls, 1, 5000);
    QCOMPARE(answer->error, QStringLiteral("view destroyed"));
    QCOMPARE(answer->html, QString());
    QTest::qWait(500);
    QCOMPARE(answer->calls, 1);
}

void TestHtmlSnapshotService::rendererDeathEndsPendingSnapshots()
{
    // The page keeps its renderer busy, so the snapshot is still waiting when
    // the renderer dies.
    serveBusyPage(20000);
    QVERIFY(m_host->load(QUrl(m_server->url(QStringLiteral("/busy")))));
    QTRY_VERIFY_WITH_TIMEOUT(busyPageStarted(), 10000);
    auto answer = std::make_shared<Answer>();
    HtmlSnapshotService::forView(m_host->item())->fetchHtmlSnapshot(recordInto(answer));
    QTest::qWait(300);
    // Shows that the request really is pending. Without this, an early snapshot would also bring
    // the count to 1 and hide that the death was never reported.
    QCOMPARE(answer->calls, 0);

    const qint64 pid = WebViewAdapter::forView(m_host->item())->renderProcessPid();
    // Must hold before the kill: for kill(), 0 addresses the test's own process group and -1 every
    // process it may signal.
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(answer->calls, 1, 10000);
    QCOMPARE(answer->error, QStringLiteral("render process terminated"));
    QTest::qWait(500);
    QCOMPARE(answer->calls, 1);
}

void TestHtmlSnapshotService::navigationEndsSnapshotsOfTheOldDocument()
{
    // The old document keeps its renderer busy; the new one is of another site,
    // so the engine swaps the document out with the script still queued.
    serveBusyPage(5000);
    serve("/page", PlainPage);
    QVERIFY(m_host->load(QUrl(m_server->url(QStringLiteral("/busy")))));
    QTRY_VERIFY_WITH_TIMEOUT(busyPageStarted(), 10000);
    HtmlSnapshotService *service = HtmlSnapshotService::forView(m_host->item());
    auto old = std::make_shared<Answer>();
    service->fetchHtmlSnapshot(recordInto(old));
    QTest::qWait(300);

    // The same server under another host name, so the path "/page" is answered while the engine
    // sees a different site.
    QVERIFY(m_host->load(
        QUrl(QStringLiteral("http://other.localhost:%1/page").arg(m_server->port()))));
    QTRY_COMPARE_WITH_TIMEOUT(old->calls, 1, 5000);
    QCOMPARE(old->error, QStringLiteral("document replaced"));

    // Requests made after the navigation are answered from the new document.
    auto current = std::make_shared<Answer>();
    service->fetchHtmlSnapshot(recordInto(current));
    QTRY_COMPARE_WITH_TIMEOUT(current->calls, 1, 10000);
    QCOMPARE(current->html, QString::fromUtf8(PlainPage));
    // The old request must not be answered again when the new document delivers its snapshot.
    QCOMPARE(old->calls, 1);
}

ENGINE_TEST_MAIN(TestHtmlSnapshotService)

#include "tst_htmlsnapshotservice.moc"
