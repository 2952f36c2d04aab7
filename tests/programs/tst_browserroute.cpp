// The route of a web acquisition seen from outside the program: on a route
// through a proxy the visited names stay with the proxy. The test and the
// program run in a network and mount namespace of their own whose
// resolv.conf names a resolver of the test's own, which records every query
// and answers none.
#include "browserlaunch.h"
#include "dnsresponder.h"
#include "localhttpserver.h"
#include "sqlite3program.h"
#include "startupservices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <cstdio>

namespace {

const char VisitedName[] = "visited.test";
// Why the process has no resolver of its own; empty when it has.
QString resolverError;

} // namespace

class TestBrowserRoute : public QObject
{
    Q_OBJECT

private slots:
    void proxiedRouteAsksNoResolverForVisitedNames();
};

// The page's rows name it but no remote address: on this route the address
// is not known to the program.
void TestBrowserRoute::proxiedRouteAsksNoResolverForVisitedNames()
{
    if (!resolverError.isEmpty())
        QSKIP(qPrintable("no resolver of the test's own: " + resolverError));
    // Unanswered, a lookup that is made waits for its time-out.
    DnsResponder resolver(DnsResponder::Unscripted::Ignore);
    QVERIFY2(resolver.listen(), qPrintable(resolver.errorString()));
    // Else the names the program asks for would go by unseen.
    QVERIFY(resolver.hearsStartedPrograms());

    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(launch.prepare(services));
    const QString page = QStringLiteral("http://%1/").arg(QLatin1String(VisitedName));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.setResponse(services.ipServiceUrl().toUtf8(), 200,
                      "{\"ip\": \"203.0.113.9\", \"ciso2\": \"IT\"}");
    proxy.setResponse(page.toUtf8(), 200, "<!doctype html><title>Visited</title>",
                      {{"Content-Type", "text/html"}});
    const QJsonObject configuration{
        {"proxy", QJsonObject{{"enabled", true}, {"type", "HTTP"}, {"ip", "127.0.0.1"},
                              {"port", QString::number(proxy.port())}}},
        {"browser", QJsonObject{{"general", QJsonObject{{"initialpage", page}}}}}};
    QVERIFY(launch.writeConfig(
        QJsonDocument(QJsonObject{{"configuration", configuration}}).toJson()));
    QVERIFY(launch.start());

    const QString rowsOfPage =
        QStringLiteral("SELECT Event_Description || '|' || quote(Remote_IP) FROM ChainOfCustody "
                       "WHERE URL = '%1' ORDER BY ID;")
            .arg(page);
    QStringList rows;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && launch.isRunning()
           && !rows.contains(QStringLiteral("Page load succeeded|NULL"))) {
        QTest::qWait(250);
        if (QFileInfo::exists(launch.database()))
            rows = runSqlite3(launch.database(), rowsOfPage);
    }
    VERIFY_LAUNCH(launch.isRunning(), launch);
    launch.terminate();
    launch.finish(10000);

    bool proxied = false;
    for (const LocalHttpServer::Request &request : proxy.requests())
        proxied = proxied || request.target == page.toUtf8();
    QVERIFY(proxied);
    const QString seen = rows.join(QLatin1Char(' '));
    QVERIFY2(rows.contains(QStringLiteral("Browser Navigation Requested|NULL")), qPrintable(seen));
    QVERIFY2(rows.contains(QStringLiteral("Page load succeeded|NULL")), qPrintable(seen));
    for (const QString &row : rows)
        QVERIFY2(row.endsWith(QLatin1String("|NULL")), qPrintable(seen));
    for (const QString &name : resolver.names())
        QVERIFY2(!name.contains(QLatin1String(VisitedName), Qt::CaseInsensitive),
                 qPrintable(resolver.names().join(QLatin1Char(' '))));
}

int main(int argc, char **argv)
{
    // Before any thread: the namespaces are the whole process's.
    if (!enterNetworkWithOwnResolver(&resolverError))
        std::fprintf(stderr, "%s\n", qPrintable(resolverError));
    QCoreApplication app(argc, argv);
    TestBrowserRoute test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserroute.moc"
