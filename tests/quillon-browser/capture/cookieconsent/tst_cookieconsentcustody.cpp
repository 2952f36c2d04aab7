/*
 * Loads test pages from a local server in an opened browser session, then reads the session's
 * database to see which consent clicks were recorded. The init slot prepares the server and the
 * bridge once; each data row gets a fixture of its own. The order matters: the rule package is on
 * disk before the session opens, and the database is queried after the page has reported its end.
 */
#include "controller/quillon.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "enginebridge/frametree.h"
#include "foundation/filesystemutil.h"

#include "consenttestsite.h"
#include "consentviewfixture.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "platformhosts.h"
#include "quillonfixture.h"
#include "sqlite3program.h"

#include <QTest>

// A session's consent clicks in its chain of custody: the browser's controller
// builds the consent controller from the session's folders and records each
// verified click; a page's forged click report leaves no event.
class TestCookieConsentCustody : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clicksBecomeCustodyEvents_data();
    void clicksBecomeCustodyEvents();

private:
    LocalHttpServer m_server;
};

void TestCookieConsentCustody::initTestCase()
{
    QVERIFY(PlatformHosts::listen(m_server));
    ConsentTestSite::serve(m_server);
    FrameTree::startTracking();
    QVERIFY(EngineTestSupport::waitForBridge());
}

void TestCookieConsentCustody::clicksBecomeCustodyEvents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("events");
    // The expected text has the shape the query builds, description, bar, URL. A list of one entry
    // also demands that the click is recorded once, not twice.
    QTest::newRow("click") << "/consent/main" << true
                           << QStringList{QStringLiteral(
                                  "Automatic cookie consent click; requested action: Accept all; "
                                  "rule: TestCMP; control: #accept-all|"
                                  "https://site-a.test/consent/main")};
    QTest::newRow("forged reports") << "/consent/forged" << false << QStringList();
}

void TestCookieConsentCustody::clicksBecomeCustodyEvents()
{
    QFETCH(QString, path);
    QFETCH(bool, success);
    QFETCH(QStringList, events);
    QuillonFixture fixture(QuillonFixture::Kind::Web,
                           {{QStringLiteral("NORVA_COOKIE_CONSENT_ACTION"), QStringLiteral("1")}});
    QVERIFY(fixture.isValid());
    // The session's own cache folder holds the package.
    QVERIFY(ConsentTestSite::writePackage(FileSystemUtil::AppDataDir
                                          + QStringLiteral("/cookie-consent")));
    // Opening builds the consent controller from the session's folders, so the package has to be
    // in place by now.
    Quillon *quillon = fixture.open();
    auto *controller = quillon->findChild<CookieConsentController *>();
    // findChild returns null when there is no such child; stopping here keeps the null pointer out
    // of the view fixture.
    QVERIFY(controller);
    ConsentViewFixture page(controller);
    QVERIFY(page.load(QStringLiteral("site-a.test"), path));
    QVERIFY(page.waitForFinished());
    // The last argument of the first finished report is the success flag.
    QCOMPARE(page.finished.constFirst().constLast().toBool(), success);
    // Leaves time for a late write. For the forged row the expected result is an absence, which a
    // query straight after the finish could report too early.
    EngineTestSupport::runEventLoop(500);
    QCOMPARE(runSqlite3(fixture.databasePath(),
                        QStringLiteral("SELECT Event_Description || '|' || URL FROM ChainOfCustody "
                                       "WHERE Event_Description LIKE '%cookie consent click%' "
                                       "ORDER BY ID;")),
             events);
    fixture.destroy();
}

PLATFORM_ENGINE_TEST_MAIN(TestCookieConsentCustody)

#include "tst_cookieconsentcustody.moc"
