/*
 * Runs QtDownload against a local HTTP server and checks what it leaves behind: the body in
 * memory, the local file, the error with its text, and the number of done() signals. Each test
 * gets a new server and a new temporary folder from init, so neither responses nor files carry
 * over. A typical test registers a response, sets target and destination, announces the warnings
 * it expects and then calls runToEnd, which must return 1. The abort test drives the download
 * itself, as it has to step in before the end.
 */
#include "foundation/qtdownload.h"

#include "filesizelimit.h"
#include "localhttpserver.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Must not be empty, since QtDownload reports an empty body as an error.
const QByteArray Page = "<html><body>page</body></html>";

// Runs the download to its end and gives the number of done() signals, counted
// a little after the first one so that a late second one shows up.
int runToEnd(QtDownload &download)
{
    QSignalSpy done(&download, &QtDownload::done);
    download.download();
    // Waits for a signal that comes after this point, so done() has to come from the event loop.
    // One emitted inside download() itself would let the wait run its full 10 seconds and give 0.
    if (!done.wait(10000))
        return 0;
    QTest::qWait(100);
    return int(done.count());
}

void expectFailureLog()
{
    // Covers one message and must be called before the download runs. The test fails if the
    // message does not come, so this also checks that a failure is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QtDownload failed")));
}

} // namespace

class TestQtDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestsTheResolvedUrl_data();
    void requestsTheResolvedUrl();
    void storesBodyInMemoryAndFile();
    void reportsProgressUnderTheGivenTarget();
    void failureReportsErrorAndKeepsDestination_data();
    void failureReportsErrorAndKeepsDestination();
    void unreachableServerReportsError();
    void unwritableDestinationReportsError_data();
    void unwritableDestinationReportsError();
    void fullDiskReportsError();
    void abortReportsCancellation();
    void secondDownloadReportsItsOwnOutcome();
    void goesThroughItsOwnProxy();

private:
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQtDownload::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestQtDownload::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

// "%1" in target and domain stands for the server's base URL.
void TestQtDownload::requestsTheResolvedUrl_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("requested");

    QTest::newRow("relative path joins the domain")
        << "files/page.html" << "%1" << QByteArray("/files/page.html");
    // Targets come as written in HTML, so "&amp;" has to become "&" before the request is sent.
    QTest::newRow("relative path with a query")
        << "search?q=a&amp;page=2" << "%1" << QByteArray("/search?q=a&page=2");
    // The domain uses the reserved .invalid ending, so a download that wrongly used it could not
    // succeed.
    QTest::newRow("own host ignores the domain")
        << "%1/q?a=1&amp;b=2" << "http://unused.invalid" << QByteArray("/q?a=1&b=2");
    QTest::newRow("entity in upper case")
        << "%1/q?a=1&AMP;b=2" << "http://unused.invalid" << QByteArray("/q?a=1&b=2");
    // "&amp;lt;" must become "&lt;" and stop there. A second pass would turn it into "<" and ask
    // for another address.
    QTest::newRow("escaped ampersand is undone once")
        << "%1/q?t=&amp;lt;" << "http://unused.invalid" << QByteArray("/q?t=&lt;");
}

void TestQtDownload::requestsTheResolvedUrl()
{
    QFETCH(QString, target);
    QFETCH(QString, domain);
    QFETCH(QByteArray, requested);
    const QString base = m_server->url(QString());
    // Registered under the exact path and query expected, so a request resolved differently does
    // not get this page.
    m_server->setResponse(requested, 200, Page);

    QtDownload download;
    download.setTarget(target.arg(base));
    download.setDomain(domain.arg(base));
    QCOMPARE(runToEnd(download), 1);

    QCOMPARE(download.error, QNetworkReply::NoError);
    QCOMPARE(download.data, Page);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, requested);
    // The target keeps the text it was given, entities included; resolving it must not change what
    // callers read back.
    QCOMPARE(download.target(), target.arg(base));
}

void TestQtDownload::storesBodyInMemoryAndFile()
{
    QByteArray body(300000, '\0');
    // The factor 7 is odd, so the low byte runs through all 256 values before it repeats: 0, 7, 14
    // and so on, with i = 37 giving 259 - 256 = 3. Zero bytes and line ends are among them, so
    // treating the body as text would show.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    m_server->setResponse("/blob.bin", 200, body);
    const QString local = m_dir->filePath(QStringLiteral("blob.bin"));

    QtDownload download;
    download.setTarget(m_server->url(QStringLiteral("/blob.bin")));
    download.setLocal(local);
    QCOMPARE(runToEnd(download), 1);

    QCOMPARE(download.error, QNetworkReply::NoError);
    QCOMPARE(download.data, body);
    QCOMPARE(readFile(local), body);
}

void TestQtDownload::reportsProgressUnderTheGivenTarget()
{
    const QByteArray body(2 * 1024 * 1024, 'x');
    m_server->setResponse("/big?a=1&b=2", 200, body);
    // Holds the "&amp;" form while the server sees "&". The reports must carry this form, so that
    // a listener can match them to the target it set.
    const QString target = m_server->url(QStringLiteral("/big?a=1&amp;b=2"));

    QtDownload download;
    download.setTarget(target);
    QSignalSpy progress(&download, &QtDownload::progress);
    QCOMPARE(runToEnd(download), 1);

    QVERIFY(!progress.isEmpty());
    // Starts below zero so that a first report of 0 bytes is accepted.
    qlonglong previous = -1;
    for (const QList<QVariant> &report : qAsConst(progress)) {
        QCOMPARE(report.at(0).toString(), target);
        QVERIFY(report.at(1).toLongLong() >= previous);
        previous = report.at(1).toLongLong();
    }
    // The last report must give the full size, 2097152 bytes, both as received and as total.
    QCOMPARE(progress.last().at(1).toLongLong(), qlonglong(body.size()));
    QCOMPARE(progress.last().at(2).toLongLong(), qlonglong(body.size()));
}

// The destination already holds a file; no failure may replace or truncate it.
void TestQtDownload::failureReportsErrorAndKeepsDestination_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("announcedLength");
    QTest::addColumn<bool>("dropConnection");
    QTest::addColumn<int>("expectedError");

    QTest::newRow("not found") << 404 << QByteArray("missing") << QByteArray() << false
                               << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("server error") << 500 << QByteArray("boom") << QByteArray() << false
                                  << int(QNetworkReply::InternalServerError);
    // The header announces 1000 bytes but the body has 15, so the status alone looks like success
    // and only the length shows the loss.
    QTest::newRow("cut off before the announced length")
        << 200 << QByteArray("only part of it") << QByteArray("1000") << false
        << int(QNetworkReply::RemoteHostClosedError);
    QTest::newRow("connection dropped without answer")
        << 200 << QByteArray() << QByteArray() << true
        << int(QNetworkReply::RemoteHostClosedError);
    // The server's answer is a valid 200 without content; the error comes from QtDownload, which
    // does not accept an empty page as a result.
    QTest::newRow("empty body") << 200 << QByteArray() << QByteArray() << false
                                << int(QNetworkReply::UnknownContentError);
}

void TestQtDownload::failureReportsErrorAndKeepsDestination()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, announcedLength);
    QFETCH(bool, dropConnection);
    QFETCH(int, expectedError);
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    response.closeWithoutAnswer = dropConnection;
    if (!announcedLength.isEmpty())
        response.headers.append({"Content-Length", announcedLength});
    m_server->setResponse("/file", response);
    // Gives the destination known content, so that replacing, emptying or deleting it would be
    // noticed.
    const QString local = writeTestFile(*m_dir, QStringLiteral("kept.html"), "earlier file");

    QtDownload download;
    download.setTarget(m_server->url(QStringLiteral("/file")));
    download.setLocal(local);
    expectFailureLog();
    QCOMPARE(runToEnd(download), 1);

    QCOMPARE(int(download.error), expectedError);
    QVERIFY(!download.errorString.isEmpty());
    QCOMPARE(readFile(local), QByteArray("earlier file"));
    // A partial file left next to the kept one under a visible name would show up in this list.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.html"});
}

void TestQtDownload::unreachableServerReportsError()
{
    QtDownload download;
    download.setTarget(
        QStringLiteral("http://127.0.0.1:%1/page").arg(LocalHttpServer::unusedPort()));
    download.setLocal(m_dir->filePath(QStringLiteral("page.html")));
    expectFailureLog();
    QCOMPARE(runToEnd(download), 1);

    QCOMPARE(download.error, QNetworkReply::ConnectionRefusedError);
    // With no earlier file at the destination, a failed download must not create one either.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("page.html"))));
}

// The body stays available in memory when only the local copy failed.
void TestQtDownload::unwritableDestinationReportsError_data()
{
    QTest::addColumn<QString>("local");

    // Neither destination can be opened as a file: in one case the parent folder is missing, in
    // the other the name belongs to a folder.
    QTest::newRow("missing folder") << "no/such/folder/page.html";
    QTest::newRow("destination is a folder") << "folder";
}

void TestQtDownload::unwritableDestinationReportsError()
{
    QFETCH(QString, local);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    m_server->setResponse("/page", 200, Page);

    QtDownload download;
    download.setTarget(m_server->url(QStringLiteral("/page")));
    download.setLocal(m_dir->filePath(local));
    // Two warnings are expected, one about the file that cannot be written and one about the
    // download failing because of it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^QtDownload cannot write")));
    expectFailureLog();
    QCOMPARE(runToEnd(download), 1);

    QCOMPARE(download.error, QNetworkReply::UnknownContentError);
    // The text names the full destination path, so a user can tell which file could not be
    // written.
    QVERIFY(download.errorString.contains(m_dir->filePath(local)));
    QCOMPARE(download.data, Page);
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("folder"))).isDir());
}

// The file-size limit makes the write fail as on a full disk; the body is smaller than
// the file buffer, so only its flush can fail.
void TestQtDownload::fullDiskReportsError()
{
    // With 8000 bytes the body is larger than the limit of 4096 set below, so it cannot be stored
    // in full.
    const QByteArray body(8000, 'x');
    m_server->setResponse("/page", 200, body);
    const QString local = m_dir->filePath(QStringLiteral("page.html"));

    QtDownload download;
    download.setTarget(m_server->url(QStringLiteral("/page")));
    download.setLocal(local);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^QtDownload cannot write")));
    expectFailureLog();
    int outcomes = 0;
    {
        // The inner block ends the limit's lifetime before the results are checked, which is why
        // outcomes is declared outside it.
        FileSizeLimit limit(4096);
        // Without a working limit the download would succeed, so the test stops here rather than
        // fail later for an unclear reason.
        QVERIFY(limit.active());
        outcomes = runToEnd(download);
    }

    QCOMPARE(outcomes, 1);
    QCOMPARE(download.error, QNetworkReply::UnknownContentError);
    // The part that fitted under the limit must not remain as a file that looks complete.
    QVERIFY(!QFileInfo::exists(local));
}

void TestQtDownload::abortReportsCancellation()
{
    LocalHttpServer::Response never;
    never.delayMs = -1;
    m_server->setResponse("/slow", never);
    const QString local = m_dir->filePath(QStringLiteral("slow.html"));

    QtDownload download;
    download.setTarget(m_server->url(QStringLiteral("/slow")));
    download.setLocal(local);
    QSignalSpy done(&download, &QtDownload::done);
    download.download();
    // Runs the event loop until the request has arrived, so that abort() meets a download that is
    // under way.
    QTRY_VERIFY(!m_server->requests().isEmpty());
    expectFailureLog();
    download.abort();
    QTest::qWait(100);

    // Counts the signals instead of waiting for one, which works whether done() is emitted inside
    // abort() or shortly after it.
    QCOMPARE(done.count(), 1);
    QCOMPARE(download.error, QNetworkReply::OperationCanceledError);
    QVERIFY(!QFileInfo::exists(local));
}

void TestQtDownload::secondDownloadReportsItsOwnOutcome()
{
    // The server hands these out in order, so the same address first fails and then succeeds.
    m_server->setResponses("/page", {{404, {}, "missing"}, {200, {}, Page}});
    const QString local = m_dir->filePath(QStringLiteral("page.html"));

    QtDownload download;
    download.setTarget(m_server->url(QStringLiteral("/page")));
    download.setLocal(local);
    // Registered for the first run only; the second one is meant to succeed.
    expectFailureLog();
    QCOMPARE(runToEnd(download), 1);
    QCOMPARE(download.error, QNetworkReply::ContentNotFoundError);

    QCOMPARE(runToEnd(download), 1);
    QCOMPARE(download.error, QNetworkReply::NoError);
    // The object is used again without a reset, so the second run has to clear the error text left
    // by the first.
    QVERIFY(download.errorString.isEmpty());
    QCOMPARE(readFile(local), Page);
}

void TestQtDownload::goesThroughItsOwnProxy()
{
    m_server->setResponse("http://pages.example/a.html", 200, Page);

    QtDownload download;
    // Set on this one download and not for the application. The local server acts as the proxy and
    // sees the full URL in the request line, so the response above is registered under it and
    // pages.example is not contacted.
    download.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                    m_server->port()));
    download.setTarget(QStringLiteral("a.html"));
    download.setDomain(QStringLiteral("http://pages.example"));
    QCOMPARE(runToEnd(download), 1);

    QCOMPARE(download.error, QNetworkReply::NoError);
    QCOMPARE(download.data, Page);
    QCOMPARE(m_server->requests().first().target, QByteArray("http://pages.example/a.html"));
}

QTEST_GUILESS_MAIN(TestQtDownload)
#include "tst_qtdownload.moc"
