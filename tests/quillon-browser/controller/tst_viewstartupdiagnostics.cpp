#include "controller/profiles/redactedorigin.h"
#include "controller/profiles/viewstartupdiagnostics.h"

#include "enginebridge/loaddownloadflag.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"
#include "startuprecords.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

namespace {

constexpr char kAcquisitionId[] = "A-20261217-101500123UTC";

QList<QJsonObject> recordsOfStage(const QList<QJsonObject> &records, const QString &stage)
{
    QList<QJsonObject> matching;
    for (const QJsonObject &record : records) {
        if (record.value(QStringLiteral("stage")).toString() == stage)
            matching.append(record);
    }
    return matching;
}

// A web view whose loads are traced as the controller traces them.
struct TracedView
{
    explicit TracedView(QObject *receiver)
        : context(QSharedPointer<ViewStartupDiagnostics>::create(
            QString::fromLatin1(kAcquisitionId), 1, false))
    {
        if (view.item())
            ViewStartupDiagnostics::connectLoadRecords(context, view.item(), receiver);
    }

    EngineTestSupport::View view;
    QSharedPointer<ViewStartupDiagnostics> context;
};

} // namespace

class TestViewStartupDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void redactedOrigin_data();
    void redactedOrigin();
    void recordCarriesTheStandardKeys();
    void sixtyFourthRecordIsTheLimit();
    void disabledCategoryStillCounts();
    void loadsOfTheFirstNavigationsAndFailuresAreTraced();
    void loadThatBecameADownloadIsMarked();
};

void TestViewStartupDiagnostics::redactedOrigin_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QUrl() << "(empty)";
    QTest::newRow("invalid") << QUrl(QStringLiteral("http://exa mple.com/")) << "(invalid)";
    QTest::newRow("deep page, user and password")
        << QUrl(QStringLiteral("https://ann:secret@www.example.com/a/b.html?q=term#part"))
        << "https://www.example.com";
    QTest::newRow("port kept") << QUrl(QStringLiteral("http://example.com:8080/x?y=1"))
                               << "http://example.com:8080";
    QTest::newRow("upper-case scheme and host")
        << QUrl(QStringLiteral("HTTPS://Example.COM/Path")) << "https://example.com";
    QTest::newRow("secure web socket")
        << QUrl(QStringLiteral("wss://chat.example.org:4443/socket?token=abc"))
        << "wss://chat.example.org:4443";
    QTest::newRow("web socket") << QUrl(QStringLiteral("ws://127.0.0.1:9/live"))
                                << "ws://127.0.0.1:9";
    QTest::newRow("international host fully encoded")
        << QUrl(QStringLiteral("https://b\u00fccher.example/kaufen"))
        << "https://xn--bcher-kva.example";
    QTest::newRow("IPv6 host") << QUrl(QStringLiteral("http://[::1]:8080/admin"))
                               << "http://[::1]:8080";
    QTest::newRow("https without host") << QUrl(QStringLiteral("https:/only/a/path"))
                                        << "https:(no-host)";
    QTest::newRow("about:blank") << QUrl(QStringLiteral("about:blank")) << "about:blank";
    QTest::newRow("other about page") << QUrl(QStringLiteral("about:srcdoc"))
                                      << "about:(redacted)";
    QTest::newRow("mail link") << QUrl(QStringLiteral("mailto:ann@example.com?subject=case"))
                               << "mailto:(redacted)";
    QTest::newRow("relative reference")
        << QUrl(QStringLiteral("folder/secret.html?id=7#top")) << "(relative-url-redacted)";
    QTest::newRow("local file") << QUrl(QStringLiteral("file:///home/ann/case.pdf"))
                                << "file:(redacted)";
    QTest::newRow("data address") << QUrl(QStringLiteral("data:text/html,<b>secret</b>"))
                                  << "data:(redacted)";
    QTest::newRow("ftp with password") << QUrl(QStringLiteral("ftp://ann:pw@files.example/x"))
                                       << "ftp:(redacted)";
}

void TestViewStartupDiagnostics::redactedOrigin()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QCOMPARE(::redactedOrigin(url), expected);
}

void TestViewStartupDiagnostics::recordCarriesTheStandardKeys()
{
    ViewStartupDiagnostics context(QString::fromLatin1(kAcquisitionId), 3, true);
    context.profile = QStringLiteral("split");
    context.navigationCount = 2;
    const LogCapture capture;
    // Stage fields named like standard keys give way to them.
    context.logStage(nullptr, QStringLiteral("profile-before"),
                     {{QStringLiteral("reusing_profile"), true},
                      {QStringLiteral("sequence"), 99},
                      {QStringLiteral("view"), 0},
                      {QStringLiteral("stage"), QStringLiteral("forged")}});

    const QList<QJsonObject> records = startupRecords(capture);
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.first();
    QCOMPARE(record.value("event").toString(), QStringLiteral("browser_startup"));
    QCOMPARE(record.value("stage").toString(), QStringLiteral("profile-before"));
    QCOMPARE(record.value("pid").toInteger(), QCoreApplication::applicationPid());
    QCOMPARE(record.value("acquisition").toString(), QString::fromLatin1(kAcquisitionId));
    QCOMPARE(record.value("review").toBool(), true);
    QCOMPARE(record.value("view").toInt(), 3);
    QCOMPARE(record.value("profile").toString(), QStringLiteral("split"));
    QCOMPARE(record.value("sequence").toInt(), 1);
    QVERIFY(record.value("elapsed_ms").isDouble());
    QVERIFY(record.value("elapsed_ms").toInteger() >= 0);
    QCOMPARE(record.value("navigation").toInt(), 2);
    QCOMPARE(record.value("reusing_profile").toBool(), true);
    // Written without a view: no current origin at all.
    QVERIFY(!record.contains("current_origin"));
}

void TestViewStartupDiagnostics::sixtyFourthRecordIsTheLimit()
{
    ViewStartupDiagnostics context(QString::fromLatin1(kAcquisitionId), 1, false);
    const LogCapture capture;
    for (int i = 0; i < 70; ++i) {
        context.logStage(nullptr, QStringLiteral("navigation-requested"),
                         {{QStringLiteral("requested_origin"),
                           QStringLiteral("https://a.example")}});
    }

    const QList<QJsonObject> records = startupRecords(capture);
    QCOMPARE(records.size(), ViewStartupDiagnostics::MaximumRecords);
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(records.at(i).value("sequence").toInt(), i + 1);
    QCOMPARE(records.at(62).value("stage").toString(), QStringLiteral("navigation-requested"));
    QVERIFY(records.at(62).contains("requested_origin"));
    const QJsonObject last = records.last();
    QCOMPARE(last.value("stage").toString(), QStringLiteral("logging-limit-reached"));
    QVERIFY(!last.contains("requested_origin"));
    QCOMPARE(context.recordCount, ViewStartupDiagnostics::MaximumRecords);
}

void TestViewStartupDiagnostics::disabledCategoryStillCounts()
{
    ViewStartupDiagnostics context(QString::fromLatin1(kAcquisitionId), 1, false);
    const LogCapture capture;
    QLoggingCategory::setFilterRules(QStringLiteral("sablonet.browser.startup.info=false"));
    for (int i = 0; i < 5; ++i)
        context.logStage(nullptr, QStringLiteral("view-component-completed"));
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(startupRecords(capture).isEmpty());

    context.logStage(nullptr, QStringLiteral("view-destroyed"));
    const QList<QJsonObject> records = startupRecords(capture);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("sequence").toInt(), 6);
}

// Requests and loads of the first three navigations are traced, later ones
// only when they fail; no record carries more of an address than its origin.
void TestViewStartupDiagnostics::loadsOfTheFirstNavigationsAndFailuresAreTraced()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    for (const char *page : {"/one?account=secret", "/two", "/three", "/four"})
        server.setResponse(page, 200, "<html><body>page</body></html>",
                           {{"Content-Type", "text/html"}});
    TracedView traced(this);
    EngineTestSupport::View &view = traced.view;
    QVERIFY(view.item());

    const LogCapture capture;
    QVERIFY(view.load(QUrl(server.url(QStringLiteral("/one?account=secret")) + "#fragment")));
    QVERIFY(view.load(QUrl(server.url(QStringLiteral("/two")))));
    QVERIFY(view.load(QUrl(server.url(QStringLiteral("/three")))));
    QVERIFY(view.load(QUrl(server.url(QStringLiteral("/four")))));
    const QString refusedOrigin =
        QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::unusedPort());
    QVERIFY(!view.load(QUrl(refusedOrigin + QStringLiteral("/five?q=hidden"))));

    const QString origin = server.url(QStringLiteral("/")).chopped(1);
    const QList<QJsonObject> records = startupRecords(capture);
    const QList<QJsonObject> loads = recordsOfStage(records, QStringLiteral("loading-changed"));
    QStringList seen;
    for (const QJsonObject &load : loads) {
        seen << QStringLiteral("%1:%2").arg(load.value("navigation").toInt())
                    .arg(load.value("status").toString());
    }
    QCOMPARE(seen, QStringList({"1:started", "1:succeeded", "2:started", "2:succeeded",
                                "3:started", "3:succeeded", "5:failed"}));
    const QJsonObject first = loads.first();
    QCOMPARE(first.value("requested_origin").toString(), origin);
    QCOMPARE(first.value("status_code").toInt(), 0);
    QCOMPARE(first.value("is_download").toBool(), false);
    QCOMPARE(first.value("tls_info_available").toBool(), false);
    QVERIFY(!first.contains("tls_version"));
    QVERIFY(first.value("navigation_elapsed_ms").isDouble());
    const QJsonObject failed = loads.last();
    QCOMPARE(failed.value("status_code").toInt(), 3);
    QCOMPARE(failed.value("requested_origin").toString(), refusedOrigin);
    QVERIFY(failed.value("error_code").toInt() != 0);
    QVERIFY(failed.contains("error_domain"));
    QVERIFY(failed.contains("error_page"));

    const QList<QJsonObject> requests =
        recordsOfStage(records, QStringLiteral("navigation-requested"));
    QVERIFY(!requests.isEmpty());
    for (const QJsonObject &request : requests) {
        QVERIFY(request.value("navigation").toInt() <= ViewStartupDiagnostics::TracedNavigations);
        QVERIFY(request.contains("navigation_type"));
    }
    QCOMPARE(requests.first().value("requested_origin").toString(), origin);
    for (const QJsonObject &record : records) {
        QVERIFY(record.contains("current_origin"));
        const QString text = QString::fromUtf8(QJsonDocument(record).toJson());
        QVERIFY2(!text.contains("secret") && !text.contains("fragment")
                     && !text.contains("hidden") && !text.contains("/two"),
                 qPrintable(text));
    }
}

// The engine ends such a load before it announces the download.
void TestViewStartupDiagnostics::loadThatBecameADownloadIsMarked()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/report.bin", 200, QByteArray(4096, 'x'),
                       {{"Content-Type", "application/octet-stream"},
                        {"Content-Disposition", "attachment; filename=\"report.bin\""}});
    TracedView traced(this);
    EngineTestSupport::View &view = traced.view;
    QVERIFY(view.item());
    const LogCapture capture;

    view.load(QUrl(server.url(QStringLiteral("/report.bin"))));
    const auto markedDownloads = [&capture] {
        QList<QJsonObject> marked;
        for (const QJsonObject &record : startupRecords(capture)) {
            if (record.value("is_download").toBool())
                marked.append(record);
        }
        return marked;
    };
    QVERIFY(SignalWait::until(traced.context->downloadFlag(view.item()),
                              &LoadDownloadFlag::loadBecameDownload,
                              [&] { return !markedDownloads().isEmpty(); }, 30000));
    const QJsonObject marked = markedDownloads().first();
    QCOMPARE(marked.value("stage").toString(), QStringLiteral("loading-changed"));
    QCOMPARE(marked.value("navigation").toInt(), 1);
    QVERIFY(marked.value("status").toString() != QLatin1String("started"));
    QCOMPARE(marked.value("requested_origin").toString(),
             server.url(QStringLiteral("/")).chopped(1));
}

ENGINE_TEST_MAIN(TestViewStartupDiagnostics)

#include "tst_viewstartupdiagnostics.moc"
