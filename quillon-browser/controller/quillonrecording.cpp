// The start of every acquisition window: the session header in the chain of
// custody, the machine's facts, the screen recorder (screenrecorder.cpp) and, for a
// screen acquisition, the confirmation to the case manager that it records.
#include "controller/quillon.h"
#include "controller/screen/screenrecorder.h"
#include "controller/screen/desktopscreenshot.h"
#include "controller/end/sessionend.h"

#include "acquisitionkinds/mailcontroller.h"
#include "evidence/hostfacts/rootcertificates.h"
#include "evidence/hostfacts/systeminformation.h"
#include "process/startup/configuration.h"
#include "process/startup/startupdnsmode.h"

#include "database/acquisitiondatabase.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QTimer>

#include <optional>

namespace {

// Opens an acquisition once per session: it checks the window, starts the screen recorder if video
// is on, writes the session header as events and then adds the optional system facts and the
// delayed mail login. The free functions turn the configuration into header rows, whose order is
// fixed by identityRows, then optionRows, then the DNS row. The DNS methods compare the mode asked
// for through the environment with the one in force. m_recordingStarted keeps a second request
// from repeating any of this.
constexpr int MailLoginDelayMs = 1000;

// Goes through Quillon::tr because a free function has no translation context of its own; the
// header rows therefore follow the language in use.
QString yesNo(bool value)
{
    return value ? Quillon::tr("true") : Quillon::tr("false");
}

QString enabledText(bool value)
{
    return value ? Quillon::tr("Enabled") : Quillon::tr("Disabled");
}

// An empty setting appears in the header as the word for default, not as a blank after the colon.
QString orDefault(const QString &value)
{
    return value.isEmpty() ? Quillon::tr("Default") : value;
}

// The first match wins, so with Tor and a proxy both enabled the row names only Tor. The proxy may
// be null, which reads as disabled unless Tor or I2P is on.
QString routeLabel(const Configuration &configuration, const Proxy *proxy)
{
    if (configuration.torEnabled)
        return QStringLiteral("Tor");
    if (configuration.i2pEnabled)
        return QStringLiteral("I2P");
    if (proxy && proxy->enabled())
        return proxy->ip();
    return Quillon::tr("Disabled");
}

QString dnsModeName(DnsMode::SecureDnsMode mode)
{
    // There is no default label, so compilers that check enum switches can point out a new mode
    // left out here. SystemOnly breaks out to the shared return, which also takes values outside
    // the three.
    switch (mode) {
    case DnsMode::SecureDnsMode::SecureOnly:
        return Quillon::tr("Secure Only");
    case DnsMode::SecureDnsMode::SecureWithFallback:
        return Quillon::tr("Secure With Fallback");
    case DnsMode::SecureDnsMode::SystemOnly:
        break;
    }
    return Quillon::tr("System");
}

// The mode in force with its resolvers; when the case manager asked for
// secure DNS that the engine could not apply, the row says so rather than
// letting the system resolver pass for what was asked.
QString dnsLabel(const DnsMode &inForce, const std::optional<DnsMode> &asked)
{
    QString label = dnsModeName(inForce.secureMode);
    if (inForce.secureMode != DnsMode::SecureDnsMode::SystemOnly) {
        // This break ends the mode's line and each resolver brings its own, so a blank line
        // separates them: "Secure Only", an empty line, then one resolver per line.
        label += QLatin1Char('\n');
        for (const QString &resolver : inForce.serverTemplates)
            label += QLatin1Char('\n') + resolver;
    }
    // Only the modes are compared, not the resolvers. SecureOnly asked with SystemOnly in force
    // gives "System" and, on the next line, "Secure Only was requested; secure DNS could not be
    // applied". Without a request no note is added.
    if (asked && asked->secureMode != inForce.secureMode) {
        label += QLatin1Char('\n')
                 + Quillon::tr("%1 was requested; secure DNS could not be applied")
                       .arg(dnsModeName(asked->secureMode));
    }
    return label;
}

// Rows 1 to 8 of the header: who and what is acquired, over which route.
QStringList identityRows(const Configuration &configuration, const SessionInfo &session,
                         const Proxy *proxy)
{
    // Eight rows appear only when both optional ones do, the device and the screen description.
    // Otherwise the later rows move up, so a row is not to be found by a fixed position.
    QStringList rows;
    if (configuration.isMobile)
        rows << Quillon::tr("Device %1 connected").arg(configuration.mobileDevice);
    rows << Quillon::tr("Acquisition ID: %1").arg(session.acquisitionId())
         << Quillon::tr("Acquisition Name: %1").arg(session.acquisitionName())
         << Quillon::tr("Acquisition Type: %1").arg(session.acquisitionType());
    if (configuration.isScreenCapture && !session.screenCaptureDescription().isEmpty())
        rows << session.screenCaptureDescription();
    // Both names go into one arg call: with two chained calls, a "%2" inside the first name would
    // be taken for a placeholder.
    rows << Quillon::tr("Investigator: %1 %2").arg(session.userName(), session.userSurname());
    // Exactly one of the two route rows is written. The Tor row says just enabled or disabled; the
    // proxy row of a local, non-automated web session names the route through routeLabel.
    const bool torRow = !configuration.isWeb() || SystemVars::GetInstance()->cloudSession
                        || configuration.automated;
    if (torRow)
        rows << Quillon::tr("TOR: %1").arg(enabledText(configuration.torEnabled));
    else
        rows << QStringLiteral("Proxy: ") + routeLabel(configuration, proxy);
    rows << Quillon::tr("Started At: %1").arg(session.acquisitionStart());
    return rows;
}

// Rows 9 to 24: the browser's settings and the collection options.
QStringList optionRows(const Configuration &configuration)
{
    QStringList rows;
    // These three rows describe the browser, so for other kinds of acquisition the options begin
    // with the video row.
    if (configuration.isWeb()) {
        rows << Quillon::tr("User Agent: %1").arg(orDefault(configuration.defaultAgent()))
             << Quillon::tr("Content Language: %1").arg(orDefault(configuration.contentLanguage))
             << Quillon::tr("Secure download (manual downloads only): %1")
                    .arg(enabledText(configuration.secureDownload));
    }
    // These thirteen rows are written for every kind of acquisition, making sixteen with the web
    // rows. The certificates row and the TLS timeline row read the same setting and therefore
    // always agree.
    rows << Quillon::tr("Video Recording: %1").arg(yesNo(configuration.isVideoEnabled))
         << Quillon::tr("System Network Traffic Dump (PCAP): %1")
                .arg(yesNo(configuration.networkTraffic))
         << Quillon::tr("Application Network Traffic Dump (HAR): %1")
                .arg(yesNo(configuration.applicationNetworkHar))
         << Quillon::tr("Chromium Network Audit (NetLog): %1")
                .arg(yesNo(configuration.chromiumNetLog))
         << Quillon::tr("Realtime Evidence Timestamp: %1")
                .arg(yesNo(configuration.realtimeEvidenceTimestamp))
         << Quillon::tr("Save Each Evidence Report Online: %1")
                .arg(yesNo(configuration.saveEachEvidenceReportOnline))
         << Quillon::tr("Automatic Tests: %1").arg(yesNo(configuration.isAutoTestEnabled))
         << Quillon::tr("Fetch WHOIS Data: %1").arg(yesNo(configuration.fetchWhois))
         << Quillon::tr("Save System Info %1").arg(yesNo(configuration.saveSysInfo))
         << Quillon::tr("Save Certificates %1")
                .arg(yesNo(configuration.certificatesCollectionEnabled))
         << Quillon::tr("TLS certificate timeline %1")
                .arg(yesNo(configuration.certificatesCollectionEnabled))
         << Quillon::tr("Advanced Resources Collection %1")
                .arg(yesNo(configuration.deepCollection))
         << Quillon::tr("Advanced Cookies Collection %1")
                .arg(yesNo(configuration.deepCookiesCollectionEnabled));
    return rows;
}

} // namespace

void Quillon::startRecording(QVariant window, int left, int top)
{
    // A repeated call must not start the recorder again or put a second header into the chain of
    // custody.
    if (m_recordingStarted) {
        qWarning() << "Recording was already started for this session; the request changes "
                      "nothing";
        return;
    }
    QQuickWindow *quickWindow = qobject_cast<QQuickWindow *>(qvariant_cast<QObject *>(window));
    // A window is required only when video is on; without video a null one passes. This comes
    // before m_recordingStarted is set, so a call without a window does not block a later one.
    if (m_services.configuration()->isVideoEnabled && !quickWindow) {
        // Nothing to record: a screen acquisition has no purpose left.
        if (m_services.configuration()->isScreenCapture)
            endScreenAcquisition(1);
        return;
    }
    // Set before the recorder and the header, so that a call arriving while they are at work is
    // already turned away.
    m_recordingStarted = true;
    if (m_services.configuration()->isVideoEnabled)
        m_screenRecorder->start(quickWindow, left, top);
    writeSessionHeader();
    // Complete when this returns, so that nothing packs a half-written file;
    // a failure is logged by the writer.
    if (m_services.configuration()->saveSysInfo) {
        writeSystemInformation(QDir(m_services.storage()->AcquisitionDirecotry())
                                   .filePath(QStringLiteral("systeminfo.txt")));
    }
    if (m_services.configuration()->isMail && m_windowControllers.mail()) {
        // The variant does not keep the window: a window closed meanwhile has no login.
        const QPointer<QQuickWindow> alive(quickWindow);
        // If the window closes within the 1000 ms, alive becomes null, no longer equals
        // quickWindow and the login is skipped. If there was no window from the start, both are
        // null and the login goes ahead. quickWindow is only compared here, never dereferenced,
        // and the mail controller is looked up again because it may have gone.
        QTimer::singleShot(MailLoginDelayMs, this, [this, window, alive, quickWindow] {
            if (m_windowControllers.mail() && alive == quickWindow)
                m_windowControllers.mail()->login(window);
        });
    }
}

void Quillon::writeSessionHeader()
{
    const QStringList rows =
        identityRows(*m_services.configuration(), *m_services.session(), m_services.proxy())
        + optionRows(*m_services.configuration());
    // Each row becomes a System event of its own, in list order, so a change to the row lists
    // changes the sequence in the record.
    for (const QString &row : rows)
        recordEvent(Enums::EventType::System, row);
    if (m_services.configuration()->certificatesCollectionEnabled) {
        // A failure is logged by the dump.
        dumpRootCertificates(QDir(m_services.storage()->AcquisitionDirecotry())
                                 .filePath(QStringLiteral("certificates.txt")));
    }
    // Kept out of optionRows because it needs the mode in force and the requested one, which that
    // function's configuration argument does not give.
    recordEvent(Enums::EventType::System,
                tr("DNS Over HTTPS: %1").arg(dnsLabel(m_services.dnsMode(), requestedDnsMode())));
}

std::optional<DnsMode> Quillon::requestedDnsMode() const
{
    // Worked out anew from the process environment at each call, so the header row and the stored
    // outcome agree only while those variables and the I2P setting stay unchanged.
    return StartupDnsMode::fromEnvironment(QProcessEnvironment::systemEnvironment(),
                                           m_services.configuration()->i2pEnabled);
}

// The engine applied the mode when the start-up kept it in force.
void Quillon::recordDnsOverHttpsOutcome()
{
    // Nothing is stored when no mode was asked for. Otherwise the value is true only if the modes
    // match: SecureWithFallback asked with SystemOnly in force stores false.
    if (const std::optional<DnsMode> asked = requestedDnsMode())
        m_services.database()->SetDnsOverHttpsApplied(m_services.session()->acquisitionId(),
                                                      asked->secureMode
                                                          == m_services.dnsMode().secureMode);
}

void Quillon::pauseRecording()
{
    m_screenRecorder->pause();
}

void Quillon::resumeRecording()
{
    m_screenRecorder->resume();
}

void Quillon::recordSystemEvent(const QString &description)
{
    recordEvent(Enums::EventType::System, description);
}

void Quillon::callWindow(const char *function)
{
    invokeOnRoot(function, {});
}

void Quillon::endScreenAcquisition(int reason)
{
    // The reason is passed on unread; startRecording gives 1 when video is on but there is no
    // window to record.
    m_desktopScreenshot->endAcquisition(reason);
}
