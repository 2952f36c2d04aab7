#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "controllerbrowserbed.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "desktoptestmain.h"
#include "screengrab.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "windowgrab.h"
#include "xvfbserver.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20261231-000000000UTC");
const QColor PageColour(0x3a, 0x7d, 0x44);
const QSize ScreenSize(1920, 1080);

} // namespace

// A web acquisition from the controller with the real sablonet-browser in a
// program folder of the test's own, on a display of the test's own that
// openbox manages: the start-up document, the IP service, the case page, the
// telemetry service and the time-stamp authority are servers of the test's
// own on 127.0.0.1. The browser's window is closed as a person closes it,
// through the window manager's close request, or the browser is killed; the
// case manager then seals the acquisition into its package.
class TestWebAcquisition : public QObject
{
    Q_OBJECT

public:
    explicit TestWebAcquisition(XvfbServer &server)
        : m_server(server),
          m_bed(server, QStringLiteral(PROGRAM_FOLDER_PARENT), QStringLiteral(SABLONET_BROWSER_PATH))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void acquiredAndPackaged_data();
    void acquiredAndPackaged();
    void cleanup();

private:
    XvfbServer &m_server;
    ControllerBrowserBed m_bed;
    LocalHttpServer m_site;
    QuillonController *m_controller = nullptr;
};

void TestWebAcquisition::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_site.listen());
    m_site.setResponse("/case", 200,
                       "<html><head><title>Case page</title></head>"
                       "<body style='background: #3a7d44'>evidence</body></html>",
                       {{"Content-Type", "text/html"}});
    QVERIFY(m_bed.start(CaseId,
                        {{"general", QJsonObject{{"initialpage", m_site.url("/case")}}}}));
    m_controller = m_bed.controller();
}

void TestWebAcquisition::cleanupTestCase()
{
    m_bed.stop();
}

void TestWebAcquisition::acquiredAndPackaged_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<QString>("netLogIncomplete");
    QTest::newRow("window closed") << false << "0";
    QTest::newRow("browser killed") << true << "1";
}

void TestWebAcquisition::acquiredAndPackaged()
{
    QFETCH(bool, killed);
    QFETCH(QString, netLogIncomplete);
    auto *acquisition = new Acquisition(m_controller);
    acquisition->setName(QStringLiteral("Case page"));
    acquisition->setType(0);
    LogCapture log;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);

    // READY through the browser's own route: the address the IP service gave.
    QTRY_COMPARE_WITH_TIMEOUT(acquisition->ip(), QStringLiteral("DE : 198.51.100.7"), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed.telemetryEvents("NewAcquisition").size(), 1, 15000);
    const LocalHttpServer::Request sent = m_bed.telemetryEvents("NewAcquisition").first();
    QVERIFY(sent.body.contains(
        QStringLiteral("caseID %1 acquisitionID %2").arg(CaseId, acquisition->uid()).toUtf8()));
    // After CONTINUE the case page shows in the browser's window.
    const quint32 window = m_bed.awaitBrowserWindow();
    QVERIFY(window != 0);
    const QString grab = killed ? QStringLiteral("web-acquisition-before-kill")
                                : QStringLiteral("web-acquisition");
    QVERIFY(SignalWait::polling(
        [&grab] {
            const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS), grab);
            return screen.size() == ScreenSize && screen.pixelColor(960, 540) == PageColour;
        },
        120000, 500));

    if (killed) {
        const qint64 pid = m_bed.windowProcess(window);
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    }
    else {
        QVERIFY(m_server.requestClose(window));
    }
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(log.messages(), "browser_finished").size(), 1, 180000);
    const QJsonObject finished = auditRecords(log.messages(), "browser_finished").first();
    QCOMPARE(finished.value("exitStatus").toInt(), killed ? 1 : 0);
    if (!killed)
        QCOMPARE(finished.value("exitCode").toInt(), 0);

    // Sealed, listed and selected; a review is offered.
    QTRY_COMPARE_WITH_TIMEOUT(m_controller->selectedAcquisition(), acquisition, 180000);
    QVERIFY(saveWindowGrab(m_bed.harness().mainWindow(), TEST_ARTIFACTS,
                           grab + QStringLiteral("-manager")));
    // Only a sound acquisition is offered for review.
    if (!killed) {
        QTRY_VERIFY_WITH_TIMEOUT(m_bed.reviewOffer(), 10000);
        QVERIFY(m_bed.reviewLater());
    }
    const QStringList faults = m_bed.packageFaults(acquisition->uid());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QCOMPARE(acquisition->metaValues.value("ChromiumNetLogIncomplete"), netLogIncomplete);
    const QString database = m_bed.harness().folder()->caseFolder(CaseId) + '/' + acquisition->uid()
                             + '/' + acquisition->uid() + Storage::dbSuffix;
    // The browser writes the acquisition's metadata row as its session ends.
    QEXPECT_FAIL("browser killed", "a killed browser leaves no metadata row to complete",
                 Continue);
    QCOMPARE(sqlite3Value(database, "SELECT ChromiumNetLogIncomplete FROM AcquisitionMeta"),
             netLogIncomplete);
    QEXPECT_FAIL("browser killed", "a killed browser leaves no metadata row to complete",
                 Continue);
    QVERIFY(!acquisition->corrupted());
}

// A case that failed half-way leaves no browser for the next one, nor for the
// controller's end.
void TestWebAcquisition::cleanup()
{
    m_bed.endLeftBrowser();
}

int main(int argc, char **argv)
{
    return runOnOwnDesktop<TestWebAcquisition, QApplication>(argc, argv, ScreenSize);
}

#include "tst_webacquisition.moc"
