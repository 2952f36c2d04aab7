// The route of a web acquisition seen from outside the program: on a route
// through a proxy the visited names stay with the proxy. The program runs in
// a mount namespace of its own whose resolv.conf names a resolver of the
// test's own, which records every query and answers none.
#include "browserlaunch.h"
#include "localhttpserver.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

const char VisitedName[] = "visited.test";

// The names asked of 127.0.0.1:53, in order; nothing is answered, so a
// lookup that is made waits for its time-out.
class RecordingResolver
{
public:
    RecordingResolver()
    {
        m_listening = m_socket.bind(QHostAddress::LocalHost, 53);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { take(); });
    }
    bool isListening() const { return m_listening; }
    QStringList names() const { return m_names; }

private:
    void take()
    {
        while (m_socket.hasPendingDatagrams())
            m_names << questionName(m_socket.receiveDatagram().data());
    }
    // The first question's name: length-prefixed labels after the 12-byte header.
    static QString questionName(const QByteArray &packet)
    {
        QStringList labels;
        for (qsizetype at = 12; at < packet.size() && packet.at(at) != 0;) {
            const int length = quint8(packet.at(at));
            labels << QString::fromLatin1(packet.mid(at + 1, length));
            at += length + 1;
        }
        return labels.join(QLatin1Char('.'));
    }

    QUdpSocket m_socket;
    QStringList m_names;
    bool m_listening = false;
};

// The program under unshare -m, with the private resolv.conf bound over the
// system's one before it starts.
class NamespacedLaunch : public BrowserLaunch
{
public:
    NamespacedLaunch() : BrowserLaunch(QStringLiteral("unshare")) {}

    bool startWith(const QString &resolvConf)
    {
        return start({QStringLiteral("-m"), QStringLiteral("--"), QStringLiteral("sh"),
                      QStringLiteral("-c"),
                      QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec \"$1\""),
                      resolvConf, QStringLiteral(SABLONET_BROWSER_PATH)});
    }
    QString database() const
    {
        return acquisitionFolder() + '/' + QString::fromLatin1(AcquisitionId)
               + QStringLiteral("-DB.sqlite");
    }
};

bool privateMountsPermitted()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("--"), QStringLiteral("true")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
           && probe.exitCode() == 0;
}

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
    if (!privateMountsPermitted())
        QSKIP("unshare -m is not permitted here: no private resolv.conf");
    RecordingResolver resolver;
    if (!resolver.isListening())
        QSKIP("127.0.0.1:53 is taken: the test's resolver cannot listen");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString resolvConf = folder.filePath(QStringLiteral("resolv.conf"));
    QVERIFY(putFile(resolvConf, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n"));

    StartupServices services;
    NamespacedLaunch launch;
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
    QVERIFY(launch.startWith(resolvConf));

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

QTEST_GUILESS_MAIN(TestBrowserRoute)
#include "tst_browserroute.moc"
