#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "controllerbrowserbed.h"
#include "desktoptestmain.h"
#include "dnsresponder.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "screengrab.h"
#include "signalwait.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include "session/acquisition.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QTest>

#include <cstdio>

namespace {

const QString CaseId = QStringLiteral("C-20261231-010000000UTC");
const QSize ScreenSize(1920, 1080);
// Why the process has no resolver of its own; empty when it has.
QString resolverError;

} // namespace

// A web acquisition of a case manager in its default mode, offline, with the
// real sablonet-browser: the start-up document services serve none, the
// page is a server of the test's own on 127.0.0.1, and every name looked up
// through DNS by the test, the case manager or anything it starts goes to a
// resolver of the test's own that records it. The browser starts on the case
// manager's document, the acquisition is sealed, and neither asks a service.
class TestOfflineAcquisition : public QObject
{
    Q_OBJECT

public:
    explicit TestOfflineAcquisition(XvfbServer &server)
        : m_server(server),
          m_bed(server, QStringLiteral(PROGRAM_FOLDER_PARENT), QStringLiteral(SABLONET_BROWSER_PATH))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void acquiredWithoutAnyRequest();

private:
    // Everything the browser runs logged in its home.
    QByteArray browserLogs() const;

    XvfbServer &m_server;
    ControllerBrowserBed m_bed;
    LocalHttpServer m_site;
    DnsResponder m_resolver;
};

void TestOfflineAcquisition::initTestCase()
{
    if (!resolverError.isEmpty())
        QSKIP(qPrintable("no resolver of the test's own: " + resolverError));
    QVERIFY2(m_resolver.listen(), qPrintable(m_resolver.errorString()));
    QVERIFY(m_resolver.hearsStartedPrograms());
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_site.listen());
    m_site.setResponse("/case", 200,
                       "<html><head><title>Offline page</title></head>"
                       "<body style='background: #8f3a2d'>evidence</body></html>",
                       {{"Content-Type", "text/html"}});
    QVERIFY(m_bed.start(CaseId, {{"general", QJsonObject{{"initialpage", m_site.url("/case")}}}},
                        false));
}

void TestOfflineAcquisition::cleanupTestCase()
{
    m_bed.endLeftBrowser();
    m_bed.stop();
}

QByteArray TestOfflineAcquisition::browserLogs() const
{
    QByteArray logs;
    const QDir folder(m_bed.home() + QStringLiteral("/startup.example/log"));
    for (const QString &name : folder.entryList(QDir::Files))
        logs += readFile(folder.filePath(name));
    return logs;
}

void TestOfflineAcquisition::acquiredWithoutAnyRequest()
{
    QuillonController *controller = m_bed.controller();
    auto *acquisition = new Acquisition(controller);
    acquisition->setName(QStringLiteral("Offline page"));
    acquisition->setType(0);
    LogCapture log;

    controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);

    // READY without an exit-node lookup.
    QTRY_COMPARE_WITH_TIMEOUT(acquisition->ip(), QStringLiteral("Unknown : Not reachable"), 120000);
    const quint32 window = m_bed.awaitBrowserWindow();
    QVERIFY(window != 0);
    // The first page came from the site.
    QTRY_VERIFY_WITH_TIMEOUT(!m_site.requests().isEmpty(), 120000);
    grabScreenTo(QStringLiteral(TEST_ARTIFACTS), QStringLiteral("offline-acquisition"));
    QVERIFY(m_server.requestClose(window));
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(log.messages(), "browser_finished").size(), 1, 180000);
    QTRY_COMPARE_WITH_TIMEOUT(controller->selectedAcquisition(), acquisition, 180000);
    QVERIFY(!acquisition->corrupted());

    // The review the package asks for: another browser, on the same document.
    QTRY_VERIFY_WITH_TIMEOUT(m_bed.reviewOffer(), 10000);
    QVERIFY(m_bed.reviewNow());
    // Past its start-up, then closed as the review spinner's button does.
    QTRY_VERIFY_WITH_TIMEOUT(browserLogs().contains("\"review\":true"), 120000);
    grabScreenTo(QStringLiteral(TEST_ARTIFACTS), QStringLiteral("offline-review"));
    QMetaObject::invokeMethod(controller->reviewWindowControl(), "requestClose");
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(log.messages(), "browser_finished").size(), 2, 180000);

    QCOMPARE(m_bed.services().targets(), QList<QByteArray>());
    QCOMPARE(m_resolver.names(), QStringList());
}

int main(int argc, char **argv)
{
    // Before any thread: the mount namespace is the whole process's.
    if (!enterNetworkWithOwnResolver(&resolverError))
        std::fprintf(stderr, "%s\n", qPrintable(resolverError));
    return runOnOwnDesktop<TestOfflineAcquisition, QApplication>(argc, argv, ScreenSize);
}

#include "tst_offlineacquisition.moc"
