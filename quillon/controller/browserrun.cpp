#include "controller/browserrun.h"

#include "acquisitions/launch/acquisitionstartupserver.h"
#include "acquisitions/launch/startupdocumenthandoff.h"
#include "acquisitions/launch/torrunner.h"

#include "session/acquisition.h"

#include <QDebug>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

BrowserRun::BrowserRun(QObject *parent)
    : QObject(parent)
{
    connect(&m_process, &QProcess::started, this, [this] {
        m_browserSession = m_process.processId();
        emit started();
    });
    connect(&m_process, &QProcess::finished, this, &BrowserRun::finished);
    connect(&m_process, &QProcess::errorOccurred, this, &BrowserRun::failed);
}

// A browser still running is killed with its process object; its end reaches
// nobody.
BrowserRun::~BrowserRun()
{
    m_process.disconnect(this);
}

Acquisition *BrowserRun::acquisition() const
{
    return m_acquisition;
}

void BrowserRun::setAcquisition(Acquisition *acquisition)
{
    m_acquisition = acquisition;
}

Acquisition *BrowserRun::takeAcquisition()
{
    Acquisition *acquisition = m_acquisition;
    m_acquisition = nullptr;
    return acquisition;
}

bool BrowserRun::handOffStartupDocument(bool online, QProcessEnvironment &environment)
{
    m_startupDocument = std::make_unique<StartupDocumentHandOff>();
    return m_startupDocument->prepare(StartupDocumentHandOff::managerDocumentPath(), online,
                                      environment);
}

void BrowserRun::startTor(const TorSettings &settings)
{
    m_tor = new TorRunner(settings, TorRunner::defaultFolder(), this);
    m_tor->start();
}

void BrowserRun::stopTor()
{
    if (!m_tor)
        return;
    m_tor->stop();
    m_tor->deleteLater();
    m_tor = nullptr;
}

bool BrowserRun::readyAccepted() const
{
    return m_stage == Stage::StartingCapture || m_stage == Stage::ExitHeld
           || m_stage == Stage::Running;
}

bool BrowserRun::captureStarting() const
{
    return m_stage == Stage::StartingCapture || m_stage == Stage::ExitHeld;
}

bool BrowserRun::move(std::initializer_list<Stage> from, Stage to)
{
    if (std::find(from.begin(), from.end(), m_stage) == from.end()) {
        qCritical() << "Browser launch: refused change of stage from" << m_stage << "to" << to;
        return false;
    }
    m_stage = to;
    return true;
}

bool BrowserRun::waitForWindow()
{
    return move({Stage::Idle, Stage::Reviewing, Stage::AwaitingReady, Stage::Running,
                 Stage::Cancelled, Stage::Ended},
                Stage::WindowWait);
}

bool BrowserRun::windowWaitOver()
{
    return move({Stage::WindowWait}, Stage::Idle);
}

bool BrowserRun::begin(bool review)
{
    if (!move({Stage::Idle, Stage::Reviewing, Stage::AwaitingReady, Stage::Running,
               Stage::Cancelled, Stage::Ended},
              review ? Stage::Reviewing : Stage::AwaitingReady))
        return false;
    closeChannel();
    return true;
}

bool BrowserRun::acceptReady()
{
    return move({Stage::AwaitingReady}, Stage::Running);
}

bool BrowserRun::startCapture()
{
    return move({Stage::Running}, Stage::StartingCapture);
}

bool BrowserRun::captureStarted()
{
    const bool held = m_stage == Stage::ExitHeld;
    if (!move({Stage::StartingCapture, Stage::ExitHeld}, Stage::Running) || !held)
        return false;
    emit heldExitReleased(m_heldExitCode, m_heldExitStatus);
    return true;
}

bool BrowserRun::holdExit(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (m_stage != Stage::StartingCapture)
        return false;
    m_stage = Stage::ExitHeld;
    m_heldExitCode = exitCode;
    m_heldExitStatus = exitStatus;
    return true;
}

bool BrowserRun::cancel()
{
    if (m_stage == Stage::Cancelled)
        return false;
    m_stage = Stage::Cancelled;
    return true;
}

bool BrowserRun::end()
{
    return move({Stage::Idle, Stage::Reviewing, Stage::AwaitingReady, Stage::Running,
                 Stage::Ended},
                Stage::Ended);
}

bool BrowserRun::listen(QProcessEnvironment &environment, std::function<bool()> screenLaunch)
{
    const qint64 launch = m_launch;
    auto *server = new AcquisitionStartupServer(
        [this, launch,
         screenLaunch = std::move(screenLaunch)](const AcquisitionStartupServer &asking) {
            return launch == m_launch && &asking == m_server
                   && (m_stage == Stage::AwaitingReady || (readyAccepted() && screenLaunch()));
        },
        this);
    if (!server->listen()) {
        delete server;
        return false;
    }
    m_server = server;
    environment.insert(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), server->name());
    connect(server, &AcquisitionStartupServer::readyReceived, this,
            [this, launch](QLocalSocket *socket, const QString &country, const QString &address) {
                emit readyReceived(launch, socket, country + QStringLiteral(" : ") + address);
            });
    connect(server, &AcquisitionStartupServer::recordingReceived, this,
            &BrowserRun::recordingReceived);
    return true;
}

void BrowserRun::stopListening()
{
    if (m_server)
        m_server->close();
}

void BrowserRun::closeChannel()
{
    ++m_launch;
    if (!m_server)
        return;
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
}

void BrowserRun::markChannelReady()
{
    if (m_server)
        m_server->setReadyAccepted();
}

void BrowserRun::awaitRecording()
{
    if (!m_server)
        return;
    QTimer::singleShot(m_recordingTimeoutMs, m_server, [this, launch = m_launch] {
        if (launch == m_launch)
            emit recordingTimedOut();
    });
}
