#include "startup/i2pstartupattempt.h"

#include "i2p/i2psession.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"

#include <QTemporaryDir>
#include <QTest>

// The I2P route's attempt waits for the owned router first; a router that
// cannot run ends the attempt with the session's own text, and nothing is
// asked of the start-up services.
class TestI2pStartupAttempt : public QObject
{
    Q_OBJECT

private slots:
    void failedRouterEndsAttemptWithoutRequests();
    void cancelledStartupLaunchesNoRouter();

private:
    // A stand-in that ends at once: no test joins the I2P network.
    static I2pRouterSettings standInRouter(const QString &folder);
};

I2pRouterSettings TestI2pStartupAttempt::standInRouter(const QString &folder)
{
    I2pRouterSettings settings;
    settings.program = QStringLiteral("/bin/false");
    settings.certificatesDir = folder;
    return settings;
}

void TestI2pStartupAttempt::failedRouterEndsAttemptWithoutRequests()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    FileSystemUtil::UserDataDir = home.path();
    LocalHttpServer services;
    QVERIFY(services.listen());
    // Points the domain lookup at the local server, so that a request made despite the failed
    // router would show up in services.requests().
    SystemVars::GetInstance()->domainInfoUrlTemplate = services.url(QStringLiteral("/%1/info.json"));
    I2pSession session;
    session.setRouterSettings(standInRouter(home.path()));
    StartupEndpointCheck::Cancellation cancellation;
    const I2pStartupAttempt attempt(&session, nullptr, &cancellation,
                                    QStringLiteral("startup.example"), Enums::AppTypes::Sablonet);
    const StartupEndpointCheck::Result result = attempt();
    QVERIFY(session.failed);
    QVERIFY(!result.succeeded());
    // Checked before the comparison, because two empty texts would also compare equal.
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.error, session.statusText);
    QVERIFY(services.requests().isEmpty());
}

void TestI2pStartupAttempt::cancelledStartupLaunchesNoRouter()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    I2pSession session;
    session.setRouterSettings(standInRouter(home.path()));
    StartupEndpointCheck::Cancellation cancellation;
    // Cancelled before the attempt is even built, so it meets the cancellation at its first step.
    cancellation.cancel();
    const I2pStartupAttempt attempt(&session, nullptr, &cancellation,
                                    QStringLiteral("startup.example"), Enums::AppTypes::Sablonet);
    const StartupEndpointCheck::Result result = attempt();
    QVERIFY(!result.succeeded());
    QVERIFY(!result.ok);
    QVERIFY(result.configuration.isNull());
    QVERIFY(!session.busy && !session.failed && !session.ready);
}

QTEST_MAIN(TestI2pStartupAttempt)
#include "tst_i2pstartupattempt.moc"
