#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpackaging.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "openboxsession.h"
#include "programfolder.h"
#include "screengrab.h"
#include "shownwindows.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"
#include "timestampservers.h"
#include "windowgrab.h"
#include "xvfbserver.h"

#include "database/case.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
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
        : m_server(server)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void acquiredAndPackaged_data();
    void acquiredAndPackaged();
    void cleanup();

private:
    QList<LocalHttpServer::Request> newAcquisitionEvents() const;
    // The browser's own home: its settings file names the start-up document,
    // its config.json the case page and the data folder.
    bool prepareBrowserHome();
    quint32 browserWindow() const;
    // The package as a reviewer checks it with the system's tools.
    void reviewPackage(const QString &id);

    XvfbServer &m_server;
    std::unique_ptr<ProgramFolder> m_program;
    TimestampServers m_timestamps;
    QTemporaryDir m_home;
    StartupServices m_services;
    LocalHttpServer m_site;
    LocalHttpServer m_telemetryService;
    std::unique_ptr<Telemetry> m_telemetry;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QuillonController *m_controller = nullptr;
};

void TestWebAcquisition::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_home.isValid());
    // The program folder, which the case manager's start-up makes the working
    // folder; its "ts" holds the time-stamp authority's tools.
    m_program = std::make_unique<ProgramFolder>(QStringLiteral(PROGRAM_FOLDER_PARENT),
                                                QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(m_program->isMade());
    QVERIFY(m_timestamps.setUp(m_program->path()));
    QVERIFY(m_services.isReady());
    QVERIFY(m_site.listen());
    m_site.setResponse("/case", 200,
                       "<html><head><title>Case page</title></head>"
                       "<body style='background: #3a7d44'>evidence</body></html>",
                       {{"Content-Type", "text/html"}});
    QVERIFY(m_telemetryService.listen());
    m_telemetryService.setResponse("/telemetry", 200, "{}");
    SystemVars::GetInstance()->telemetry = m_telemetryService.url("/telemetry");
    // The domain both programs name the application folder by.
    SystemVars::GetInstance()->domainName = QStringLiteral("startup.example");
    m_telemetry = std::make_unique<Telemetry>(true, "main", "browser", "launcher", "1.0",
                                              "hardware", "telemetry-session");
    CaseManagerHarness::Options options;
    options.telemetry = m_telemetry.get();
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "web", {}}));
    QVERIFY(prepareBrowserHome());
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
    m_controller->caseChanged(0);
    QVERIFY(m_controller->selectedCase());
}

void TestWebAcquisition::cleanupTestCase()
{
    m_harness.reset();
}

bool TestWebAcquisition::prepareBrowserHome()
{
    // What the manager's own environment hands on to the browser.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QSettings settings(m_home.filePath(".config/NORVA/sablonet-browser.conf"),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("Startup/domainInfoUrlTemplate"),
                      m_services.documentUrlTemplate());
    settings.setValue(QStringLiteral("Timestamp/authorityUrl"), m_timestamps.tsa().url());
    settings.setValue(QStringLiteral("Timestamp/toolDirectory"),
                      m_timestamps.tsa().toolDirectory());
    settings.sync();
    const QJsonObject configuration{
        {"general", QJsonObject{{"logEnabled", true}, {"datafolder", m_harness->dataFolder()}}},
        {"browser", QJsonObject{{"general", QJsonObject{{"initialpage", m_site.url("/case")}}}}}};
    return settings.status() == QSettings::NoError
           && putFile(m_home.filePath("startup.example/config/config.json"),
                      QJsonDocument(QJsonObject{{"configuration", configuration}}).toJson());
}

quint32 TestWebAcquisition::browserWindow() const
{
    return shownWindows(m_server, {QStringLiteral("--name"), QStringLiteral("^SABLONET$")})
        .value(0);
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
    QTRY_COMPARE_WITH_TIMEOUT(newAcquisitionEvents().size(), 1, 15000);
    const LocalHttpServer::Request sent = newAcquisitionEvents().first();
    QVERIFY(sent.body.contains(
        QStringLiteral("caseID %1 acquisitionID %2").arg(CaseId, acquisition->uid()).toUtf8()));
    // After CONTINUE the case page shows in the browser's window.
    QVERIFY(SignalWait::polling([this] { return browserWindow() != 0; }, 120000, 250));
    const quint32 window = browserWindow();
    const QString grab = killed ? QStringLiteral("web-acquisition-before-kill")
                                : QStringLiteral("web-acquisition");
    QVERIFY(SignalWait::polling(
        [&grab] {
            const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS), grab);
            return screen.size() == ScreenSize && screen.pixelColor(960, 540) == PageColour;
        },
        120000, 500));

    if (killed)
        QVERIFY(::kill(pid_t(m_server.property(window, "_NET_WM_PID").value(0)), SIGKILL) == 0);
    else
        QVERIFY(m_server.requestClose(window));
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(log.messages(), "browser_finished").size(), 1, 180000);
    const QJsonObject finished = auditRecords(log.messages(), "browser_finished").first();
    QCOMPARE(finished.value("exitStatus").toInt(), killed ? 1 : 0);
    if (!killed)
        QCOMPARE(finished.value("exitCode").toInt(), 0);

    // Sealed, listed and selected; a review is offered.
    QTRY_COMPARE_WITH_TIMEOUT(m_controller->selectedAcquisition(), acquisition, 180000);
    QVERIFY(saveWindowGrab(m_harness->mainWindow(), TEST_ARTIFACTS,
                           grab + QStringLiteral("-manager")));
    reviewPackage(acquisition->uid());
    QCOMPARE(acquisition->metaValues.value("ChromiumNetLogIncomplete"), netLogIncomplete);
    const QString database = m_harness->folder()->caseFolder(CaseId) + '/' + acquisition->uid()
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
    m_telemetryService.clearRequests();
    const quint32 window = browserWindow();
    if (window == 0)
        return;
    LogCapture log;
    ::kill(pid_t(m_server.property(window, "_NET_WM_PID").value(0)), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!auditRecords(log.messages(), "browser_finished").isEmpty(), 60000);
}

QList<LocalHttpServer::Request> TestWebAcquisition::newAcquisitionEvents() const
{
    QList<LocalHttpServer::Request> events;
    for (const LocalHttpServer::Request &request : m_telemetryService.requests())
        if (request.header("X-Action_type") == "NewAcquisition")
            events << request;
    return events;
}

void TestWebAcquisition::reviewPackage(const QString &id)
{
    const QString caseFolder = m_harness->folder()->caseFolder(CaseId);
    const QStringList faults = CaseManagerPackaging::packageFaults(
        caseFolder, id, caseFolder + '/' + id + Storage::archiveSuffix, m_home.path(),
        m_timestamps);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    OpenboxSession openbox;
    QString error;
    if (!server.start(ScreenSize, &error) || !openbox.start(server, &error)) {
        std::fprintf(stderr, "The display did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");
    QApplication application(argc, argv);
    TestWebAcquisition test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webacquisition.moc"
