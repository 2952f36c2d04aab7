/*
 * Runs the case manager in the test process, set up so that the browser it launches finds its own
 * home, settings and local services. start() builds this in dependent steps: the program folder,
 * the services, telemetry, then the harness with its case and the browser's files. The browser is
 * a separate process, so tests watch it from outside, through its X11 window, the telemetry
 * requests it sends and the manager's audit log. stop() ends the harness and restores the working
 * folder.
 */
#include "controllerbrowserbed.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpackaging.h"
#include "logcapture.h"
#include "programfolder.h"
#include "quickitemsearch.h"
#include "shownwindows.h"
#include "signalwait.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include "controller/quilloncontroller.h"

#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

#include <csignal>

namespace {

constexpr int BrowserEndMs = 60000;

} // namespace

ControllerBrowserBed::ControllerBrowserBed(XvfbServer &server, const QString &programFolderParent,
                                           const QString &browserPath)
    : m_server(server), m_programFolderParent(programFolderParent), m_browserPath(browserPath)
{
}

ControllerBrowserBed::~ControllerBrowserBed()
{
    stop();
}

// An empty caseId starts the manager with no case selected. A false return can leave some parts
// already up; stop(), which the destructor also calls, takes down the harness and restores the
// folder.
bool ControllerBrowserBed::start(const QString &caseId, const QJsonObject &browser,
                                 const Options &options)
{
    // Kept because prepareBrowserHome() reads the options later.
    m_options = options;
    // The program folder, which the case manager's start-up makes the working
    // folder; its "ts" holds the time-stamp authority's tools.
    m_program = std::make_unique<ProgramFolder>(m_programFolderParent, m_browserPath);
    // The checks run left to right, and both ways of starting use the program folder's path, so it
    // must be made first.
    if (!m_home.isValid() || !m_program->isMade() || !m_services.isReady()
        || !(options.services ? startServices() : startWithoutServices())) {
        qWarning() << "The browser's folders or services did not come up";
        return false;
    }
    // The domain both programs name the application folder by.
    SystemVars::GetInstance()->domainName = QStringLiteral("startup.example");
    // Made after startServices(), which has by then set the telemetry address in SystemVars. The
    // harness gets a plain pointer to it, so it must outlive the harness.
    m_telemetry = std::make_unique<Telemetry>(options.services, "main", "browser", "launcher",
                                              "1.0", "hardware", "telemetry-session");
    CaseManagerHarness::Options harness;
    harness.telemetry = m_telemetry.get();
    if (options.online) {
        harness.root = QJsonObject{{"online", true}};
        harness.startupDocument = m_services.document();
    } else {
        // An offline start must not find the start-up document, so it is taken off the server.
        m_services.withdrawDocument();
    }
    m_harness = std::make_unique<CaseManagerHarness>(harness);
    // The order matters: prepare() comes before the harness's folder and data folder are used, and
    // the case and the browser's configuration are in place before the manager starts.
    if (!m_harness->prepare()
        || (!caseId.isEmpty()
            && !m_harness->folder()->addCase({caseId, "EXT-1", "Open", "e2e", {}}))
        || !prepareBrowserHome(browser) || !m_harness->start())
        return false;
    if (caseId.isEmpty())
        return true;
    controller()->caseChanged(0);
    // Selecting reports no result itself, so success is read from the selected case.
    return controller()->selectedCase() != nullptr;
}

bool ControllerBrowserBed::startServices()
{
    if (!m_timestamps.setUp(m_program->path()) || !m_telemetryService.listen())
        return false;
    m_telemetryService.setResponse("/telemetry", 200, "{}");
    SystemVars::GetInstance()->telemetry = m_telemetryService.url("/telemetry");
    return true;
}

bool ControllerBrowserBed::startWithoutServices()
{
    // Only this path remembers a folder. With services m_previousFolder stays empty, and stop()
    // then leaves the working folder alone.
    m_previousFolder = QDir::currentPath();
    return QDir::setCurrent(m_program->path());
}

void ControllerBrowserBed::stop()
{
    // The manager goes first, while the working folder is still the one it ran in.
    m_harness.reset();
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    // Cleared so that a second stop(), such as the destructor's after a test's own call, does not
    // change the folder again.
    m_previousFolder.clear();
}

QuillonController *ControllerBrowserBed::controller() const
{
    // Null before start() has made the harness and after stop().
    return m_harness ? m_harness->controller() : nullptr;
}

// What the manager's own environment hands on to the browser.
void ControllerBrowserBed::exportHome() const
{
    // These change the test process's own environment, which child processes inherit, and they
    // stay set after stop().
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
}

bool ControllerBrowserBed::prepareBrowserHome(const QJsonObject &browser)
{
    exportHome();
    // The browser must open real X11 windows, as browserWindow() and windowProcess() find it
    // through the X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QSettings settings(m_home.filePath(".config/NORVA/sablonet-browser.conf"),
                       QSettings::IniFormat);
    if (m_options.services) {
        settings.setValue(QStringLiteral("Startup/domainInfoUrlTemplate"),
                          m_services.documentUrlTemplate());
        settings.setValue(QStringLiteral("Timestamp/authorityUrl"), m_timestamps.tsa().url());
        settings.setValue(QStringLiteral("Timestamp/toolDirectory"),
                          m_timestamps.tsa().toolDirectory());
    }
    // Writes the file now, so that the browser can read it and the status checked below covers the
    // writing too.
    settings.sync();
    QJsonObject configuration{
        {"general", QJsonObject{{"logEnabled", true}, {"datafolder", m_harness->dataFolder()}}}};
    // Without browser settings the key is left out altogether, rather than written as an empty
    // object.
    if (!browser.isEmpty())
        configuration.insert("browser", browser);
    // As installed, both programs keep their settings in the one home: what
    // the settings window stores, the browser reads.
    if (!m_options.services)
        FileSystemUtil::AppDataDir = m_home.filePath(QStringLiteral("startup.example"));
    return settings.status() == QSettings::NoError
           && putFile(m_home.filePath("startup.example/config/config.json"),
                      QJsonDocument(QJsonObject{{"configuration", configuration}}).toJson());
}

QList<LocalHttpServer::Request>
ControllerBrowserBed::telemetryEvents(const QByteArray &actionType) const
{
    // Matches the action type in the request's header, in the order the service lists the
    // requests. endLeftBrowser() empties that list, so only events since then are found.
    QList<LocalHttpServer::Request> events;
    for (const LocalHttpServer::Request &request : m_telemetryService.requests())
        if (request.header("X-Action_type") == actionType)
            events << request;
    return events;
}

quint32 ControllerBrowserBed::browserWindow() const
{
    // The anchored pattern takes only a window with exactly this title. No match gives 0, which
    // the callers treat as no window.
    return shownWindows(m_server, {QStringLiteral("--name"), QStringLiteral("^SABLONET$")})
        .value(0);
}

quint32 ControllerBrowserBed::awaitBrowserWindow() const
{
    quint32 window = 0;
    // Looks every 250 ms for up to two minutes; on time-out window is still 0, and that is
    // returned.
    SignalWait::polling(
        [&] {
            window = browserWindow();
            return window != 0;
        },
        120000, 250);
    return window;
}

qint64 ControllerBrowserBed::windowProcess(quint32 window) const
{
    // The process id is the one the window itself states in _NET_WM_PID; a window without that
    // property gives 0.
    return m_server.property(window, "_NET_WM_PID").value(0);
}

// Needs a started bed, since it uses the controller without a check. The archive is expected
// beside the acquisition's folder: for acquisition "A1", the case folder, then "A1" with the
// archive suffix.
QStringList ControllerBrowserBed::packageFaults(const QString &acquisitionId) const
{
    const Case *selected = controller()->selectedCase();
    if (!selected)
        return {QStringLiteral("no case is selected")};
    const QString caseFolder = m_harness->folder()->caseFolder(selected->internalId());
    return CaseManagerPackaging::packageFaults(caseFolder, acquisitionId,
                                               caseFolder + '/' + acquisitionId
                                                   + Storage::archiveSuffix,
                                               m_home.path(), m_timestamps);
}

QObject *ControllerBrowserBed::reviewOffer() const
{
    return openPopup(m_harness->mainWindow(), QStringLiteral("reviewOffer"));
}

bool ControllerBrowserBed::answerReviewOffer(const QString &text)
{
    QObject *offer = reviewOffer();
    QQuickItem *button = popupButton(offer, text);
    if (!button)
        return false;
    // The click takes window coordinates, so the button's centre is mapped from the item to the
    // scene first.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(m_harness->mainWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // A click alone is not success: the offer must be gone within 10 s.
    return SignalWait::polling([this] { return reviewOffer() == nullptr; }, 10000, 50);
}

void ControllerBrowserBed::endLeftBrowser()
{
    // Done even when no browser is left, so the next test counts only its own telemetry events.
    m_telemetryService.clearRequests();
    const quint32 window = browserWindow();
    if (window == 0)
        return;
    // No pid read means no kill: kill(0) would end the test's own group.
    const qint64 pid = windowProcess(window);
    if (pid <= 0)
        return;
    // Capturing starts before the kill; otherwise the manager's record of the browser's end could
    // be logged before anyone listens.
    LogCapture log;
    ::kill(pid_t(pid), SIGKILL);
    // Waits until the manager has noticed the end, not just until the process is gone, so that its
    // handling does not run into the next test. After 60 s it gives up without reporting it.
    SignalWait::polling(
        [&log] { return !auditRecords(log.messages(), "browser_finished").isEmpty(); },
        BrowserEndMs, 100);
}
