#include "process/i2p/i2psession.h"

#include "i2prouterstandin.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

const QString packagedRouter = QStringLiteral("/usr/sbin/i2pd");

// Runs the packaged router kept off the I2P network: it reseeds only from a
// closed local port (and so knows no peer to reach), and binds its transports
// to the loopback address.
QString offlineRouter(const QString &folder)
{
    const QString path = folder + QStringLiteral("/offline-i2pd.sh");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QStringLiteral("#!/bin/sh\nexec %1 \"$@\" --reseed.threshold=0 "
                                "--reseed.urls=https://127.0.0.1:%2/ --address4=127.0.0.1\n")
                     .arg(packagedRouter)
                     .arg(LocalHttpServer::unusedPort())
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// The session on the real i2pd of the distribution, kept off the network: the
// configuration is accepted, its I2PControl answers over TLS with its own
// certificate in the reply form the session expects, and offline it never
// becomes ready.
class tst_I2pSessionRouter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realRouterAnswersButStaysOffline_data();
    void realRouterAnswersButStaysOffline();
};

void tst_I2pSessionRouter::initTestCase()
{
    if (!QFileInfo(packagedRouter).isExecutable())
        QSKIP("the i2pd package is not installed (scripts/install-deps.sh)");
}

void tst_I2pSessionRouter::realRouterAnswersButStaysOffline_data()
{
    QTest::addColumn<QString>("expectedVersion");
    QTest::addColumn<QString>("reason");
    // The router's answers pass the checks: only the readiness limit ends the run.
    QTest::newRow("packaged version")
        << I2pRouterSettings::packagedVersion()
        << "I2P tunnels and the address book did not become ready within 5 minutes. Check "
           "network access and retry.";
    // Proves that RouterInfo really was answered over the pinned TLS connection.
    QTest::newRow("another version") << QStringLiteral("9.9.9")
                                     << "The I2P router version does not match the bundled "
                                        "version.";
}

void tst_I2pSessionRouter::realRouterAnswersButStaysOffline()
{
    QFETCH(QString, expectedVersion);
    QFETCH(QString, reason);
    I2pRouterStandIn standIn;
    I2pRouterSettings settings = standIn.settings(15000);
    settings.program = offlineRouter(standIn.root());
    settings.certificatesDir = QStringLiteral("/usr/share/i2pd/certificates");
    settings.version = expectedVersion;

    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    session.setRouterSettings(settings);
    QStringList texts;
    connect(&session, &I2pSession::changed, this, [&] { texts.append(session.statusText); });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    session.start();
    const QString folder = standIn.sessionFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(I2pRouterStandIn::waitUntil(session, [&] { return session.failed; }, 60000));
    QCOMPARE(session.statusText, reason);
    QCOMPARE(texts.mid(0, 2), QStringList({"I2P: starting...", "I2P: connecting to the network..."}));
    QVERIFY(!texts.contains(QStringLiteral("Preparing the I2P address book...")));
    QVERIFY(!QFileInfo::exists(folder));
}

QTEST_MAIN(tst_I2pSessionRouter)
#include "tst_i2psessionrouter.moc"
