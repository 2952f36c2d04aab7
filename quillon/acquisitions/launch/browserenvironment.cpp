/*
 * Builds the environment variables with which the manager starts the browser for one acquisition.
 * It copies the manager's environment, removes leftovers of earlier launches, and then lets each
 * write step add its part. The steps are not independent: some also change the acquisition or the
 * session, and later steps read those changes. The launch must therefore carry a valid acquisition
 * and a selected case, and the order in build must be kept.
 */
#include "acquisitions/launch/browserenvironment.h"

#include "platform/settings/configuration.h"

#include "database/case.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "screencapture/screencapturesettings.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int WebKind = 0;
constexpr int MobileKind = 1;
constexpr int MailKind = 2;
constexpr int ScreenKind = 3;

// False is written out as "0" instead of leaving the variable away, which also overwrites a value
// inherited from the manager.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Tor wins over I2P; a review and other kinds never take the I2P route.
bool usesI2pRoute(const BrowserLaunch &launch)
{
    const Acquisition &acquisition = *launch.acquisition;
    return !launch.review && acquisition.type() == WebKind && acquisition.i2pEnabled()
           && !acquisition.isTorEnabled();
}

// A review reopens an acquisition that already exists, so steps guarded by this leave its recorded
// values alone.
bool isFreshWebAcquisition(const BrowserLaunch &launch)
{
    return !launch.review && launch.acquisition->type() == WebKind;
}

} // namespace

BrowserEnvironment::BrowserEnvironment(const Configuration &configuration, SessionInfo &session)
    : m_configuration(configuration), m_session(session)
{
}

// The order matters. Cleaning comes first, as it would otherwise remove what the launch has just
// written. writeKindOptions and writeRoute switch off options in the acquisition, so both must run
// before writeCollectionFlags turns those options into variables.
QProcessEnvironment BrowserEnvironment::build(const QProcessEnvironment &managerEnvironment,
                                              const BrowserLaunch &launch) const
{
    QProcessEnvironment environment = withoutStaleVariables(managerEnvironment);
    // Runs after the cleaning, which clears the screen capture variables. The callback is optional
    // and is skipped when empty.
    if (!launch.review && launch.acquisition->type() == ScreenKind && launch.applyScreenCapture)
        launch.applyScreenCapture(environment);
    writeAcquisition(environment, launch);
    writeKindOptions(environment, launch);
    writeRoute(environment, launch);
    writeCollectionFlags(environment, launch);
    writeSession(environment, launch);
    writeWebSettings(environment, launch);
    return environment;
}

// Tries the window's own screen, then the screen under the window's centre, then the primary
// screen. Without any screen the result is -1, which writeAcquisition takes as "write no screen
// number".
int BrowserEnvironment::managerScreenIndex(const QWindow *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen && window)
        screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? int(QGuiApplication::screens().indexOf(screen)) : -1;
}

QProcessEnvironment
BrowserEnvironment::withoutStaleVariables(const QProcessEnvironment &environment)
{
    QProcessEnvironment cleaned = environment;
    // Walks the names of the unchanged original while removing from the copy, so the removal
    // cannot disturb the loop.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String(HandOverPrefix)))
            cleaned.remove(name);
    }
    // What a launch writes only when it decides so: a stale batch address
    // would start a batch nobody asked for, a stale mail account sign in to
    // it. The laboratory's mail root (NORVA_MAIL_CA_FILE) is not the
    // launch's and passes on.
    const SystemVars &vars = *SystemVars::GetInstance();
    // These are names that later steps write under a condition, such as the mail variables for a
    // mail acquisition. Without the removal, a launch that skips the condition would pass on the
    // manager's value. A new conditionally written variable belongs in this list too, unless its
    // name starts with HandOverPrefix.
    for (const QString &name :
         {vars.batchUrlEnv, vars.dumpImagesEnv, vars.dumpVideoEnv, vars.mailTypeEnv,
          vars.mailServerEnv, vars.mailPortEnv, vars.mailUserEnv, vars.mailPasswordEnv,
          vars.mobileEnv, vars.screenEnv, vars.dohServersEnv, vars.dohTypeEnv})
        cleaned.remove(name);
    // Written only from the checked capture target; never passed on from the
    // manager's own environment.
    ScreenCaptureSettings::clearEnvironment(cleaned);
    return cleaned;
}

void BrowserEnvironment::writeAcquisition(QProcessEnvironment &environment,
                                          const BrowserLaunch &launch) const
{
    const SystemVars &vars = *SystemVars::GetInstance();
    const Acquisition &acquisition = *launch.acquisition;
    environment.insert(vars.acqIdEnv, acquisition.uid());
    environment.insert(vars.acqTypeEnv, acquisition.typeAsString());
    environment.insert(vars.acqNameEnv, acquisition.name());
    environment.insert(vars.acqStartedAtEnv, acquisition.startedAtString());
    // With a negative index the variable stays absent, since the cleaning has already removed it.
    if (launch.screenIndex >= 0)
        environment.insert(vars.screenEnv, QString::number(launch.screenIndex));
}

// Changes the acquisition itself and not just the environment, so the options switched off here
// are also off for later readers of the object. A review returns at once and keeps the options as
// they were recorded.
void BrowserEnvironment::writeKindOptions(QProcessEnvironment &environment,
                                          const BrowserLaunch &launch)
{
    if (launch.review)
        return;
    Acquisition &acquisition = *launch.acquisition;
    const SystemVars &vars = *SystemVars::GetInstance();
    // Tor, WHOIS, automatic tests and the network captures are kept for web acquisitions only. A
    // mobile acquisition with doWhois set, for example, has it cleared here, and
    // writeCollectionFlags then writes "0".
    if (acquisition.type() != WebKind) {
        acquisition.setIsTorEnabled(false);
        acquisition.setDoWhois(false);
        acquisition.setDoAutomaticTests(false);
        acquisition.setDoNetworkTraffic(false);
        acquisition.setDoApplicationNetworkHar(false);
        acquisition.setDoChromiumNetLog(false);
    }
    if (acquisition.type() == MobileKind)
        environment.insert(vars.mobileEnv, launch.mobileDevice);
    // The account is written for mail acquisitions only; in other launches these five variables
    // stay absent after the cleaning. mailPassword() is dereferenced, so a mail acquisition must
    // have one.
    if (acquisition.type() == MailKind) {
        environment.insert(vars.mailPasswordEnv, acquisition.mailPassword()->plainPassword());
        environment.insert(vars.mailUserEnv, acquisition.mailUser());
        environment.insert(vars.mailServerEnv, acquisition.mailServer());
        environment.insert(vars.mailPortEnv, QString::number(acquisition.mailPort()));
        environment.insert(vars.mailTypeEnv, acquisition.mailType());
    }
}

// The I2P route is decided before the flags are written, so that the options
// it switches off are what the browser reads and the acquisition records.
void BrowserEnvironment::writeRoute(QProcessEnvironment &environment,
                                    const BrowserLaunch &launch) const
{
    Acquisition &acquisition = *launch.acquisition;
    // Read once, before the options change, so that the recorded route, the switched-off options
    // and the two variables below agree.
    const bool i2p = usesI2pRoute(launch);
    // The route is recorded for a new web acquisition only; a review must not replace the recorded
    // route with the present proxy settings.
    if (isFreshWebAcquisition(launch)) {
        const Proxy *proxy = m_configuration.proxy();
        // The proxy may be null, which counts as not enabled. With Tor on and a proxy enabled, the
        // recorded text is "Tor"; with neither Tor, I2P nor a proxy it is "Disabled".
        acquisition.metaValues.insert(
            QStringLiteral("ProxyRoute"),
            proxyRouteText(acquisition.isTorEnabled(), i2p, proxy && proxy->enabled(),
                           proxy ? proxy->ip() : QString()));
    }
    // Has to happen before writeCollectionFlags, which then writes "0" for both options.
    if (i2p) {
        acquisition.setDoAutomaticTests(false);
        acquisition.setDoWhois(false);
    }
    // Both variables are written whether or not I2P is used, so the manager's own values never
    // reach the browser.
    environment.insert(QStringLiteral("SABLONET_I2P"), flag(i2p));
    environment.insert(QStringLiteral("SABLONET_I2P_OUTPROXY"),
                       i2p ? acquisition.i2pOutproxy() : QString());
}

// Reads the options as the two earlier steps have left them. Most are passed on for a review as
// well; secure download and the Chromium net log are forced off there, whatever the acquisition
// says.
void BrowserEnvironment::writeCollectionFlags(QProcessEnvironment &environment,
                                              const BrowserLaunch &launch)
{
    const SystemVars &vars = *SystemVars::GetInstance();
    const Acquisition &acquisition = *launch.acquisition;
    const bool secureDownload = !launch.review && acquisition.secureDownload();
    const QList<std::pair<QString, bool>> flags{
        {vars.doWhoisEnv, acquisition.doWhois()},
        {vars.doVideoEnv, acquisition.doVideoRecording()},
        {vars.doNetworkEnv, acquisition.doNetworkTraffic()},
        {vars.isReviewEnv, launch.review},
        {vars.doAutoTestEnv, acquisition.doAutomaticTests()},
        {vars.doOnlineReportEnv, acquisition.doOnlineReports()},
        {vars.torEnabledEnv, acquisition.isTorEnabled()},
        {vars.doSysInfoEnv, acquisition.doSysInfo()},
        {vars.doCertificatesEnv, acquisition.doCertificates()},
        {vars.doRrEnv, acquisition.doRR()},
        {vars.doApplicationNetworkHarEnv, acquisition.doApplicationNetworkHar()},
        {vars.doChromiumNetLogEnv, !launch.review && acquisition.doChromiumNetLog()},
        {vars.doRealtimeEvidenceTimestampEnv, acquisition.doRealtimeEvidenceTimestamp()},
        {QStringLiteral("NORVA_SECURE_DOWNLOAD"), secureDownload},
        {QStringLiteral("NORVA_DO_DEEP_COOKIES_COLLECTION"),
         acquisition.doDeepCookiesCollection()},
        {vars.doSendReportByMailEnv, acquisition.sendReportViaMail()}};
    for (const auto &[name, value] : flags)
        environment.insert(name, flag(value));
    // Tied to the same condition as the flag above, so the stored password is handed over only
    // when secure download is on.
    environment.insert(QStringLiteral("NORVA_SECURE_DOWNLOAD_PASSWORD"),
                       secureDownload ? acquisition.secureDownloadPassword() : QString());
    environment.insert(QStringLiteral("NORVA_COOKIE_CONSENT_ACTION"),
                       QString::number(acquisition.cookieConsentAction()));
    environment.insert(vars.contentLanguageEnv, acquisition.contentLanguage());
}

// Fills the environment and also updates the manager's session, so that both describe the
// acquisition being launched.
void BrowserEnvironment::writeSession(QProcessEnvironment &environment,
                                      const BrowserLaunch &launch) const
{
    const SystemVars &vars = *SystemVars::GetInstance();
    const Acquisition &acquisition = *launch.acquisition;
    environment.insert(vars.caseIdEnv, launch.selectedCase->internalId());
    environment.insert(vars.userNameEnv, m_session.userName());
    environment.insert(vars.userSurnameEnv, m_session.userSurname());
    environment.insert(vars.userEmailEnv, m_session.userEmail());
    environment.insert(vars.tokenEnv, m_session.token());
    environment.insert(vars.domainNameEnv, launch.domainName);
    m_session.setAcquisitionId(acquisition.uid());
    m_session.setAcquisitionType(acquisition.typeAsString());
    const auto attribute = [&acquisition](const char *name) {
        return acquisition.metaValues.value(QLatin1String(name));
    };
    // The mode is taken for screen acquisitions only and is empty for other kinds, while the
    // remaining capture details are read from the attributes for any kind.
    const QString mode =
        acquisition.type() == ScreenKind ? attribute("ScreenCaptureMode") : QString();
    // Must come before the inserts below, because they read the process, title, monitor and
    // resolution back from the session. Reversed, the browser would get the details of the
    // previous launch.
    m_session.setScreenCaptureDetails(mode, attribute("ScreenCaptureProcessName"),
                                      attribute("ScreenCaptureWindowTitle"),
                                      attribute("ScreenCaptureMonitorName"),
                                      attribute("ScreenCaptureMonitorResolution"));
    environment.insert(QLatin1String(SessionInfo::CaptureModeEnvironment), mode);
    environment.insert(QLatin1String(SessionInfo::CaptureProcessEnvironment),
                       m_session.screenCaptureProcessName());
    environment.insert(QLatin1String(SessionInfo::CaptureTitleEnvironment),
                       m_session.screenCaptureWindowTitle());
    environment.insert(QLatin1String(SessionInfo::CaptureMonitorEnvironment),
                       m_session.screenCaptureMonitorName());
    environment.insert(QLatin1String(SessionInfo::CaptureResolutionEnvironment),
                       m_session.screenCaptureMonitorResolution());
    environment.insert(vars.automateEnv, launch.automate);
    environment.insert(vars.telemetrySessionIdEnv, launch.telemetrySessionId);
}

// Other kinds and reviews get none of these variables, as withoutStaleVariables has removed the
// manager's values.
void BrowserEnvironment::writeWebSettings(QProcessEnvironment &environment,
                                          const BrowserLaunch &launch) const
{
    if (!isFreshWebAcquisition(launch))
        return;
    const SystemVars &vars = *SystemVars::GetInstance();
    environment.insert(vars.dohServersEnv, m_configuration.dohServers());
    environment.insert(vars.dohTypeEnv, QString::number(m_configuration.dohType()));
    // Without a batch address the two dump settings are left out as well, even if the case has
    // them switched on.
    if (launch.batchUrl.isEmpty())
        return;
    environment.insert(vars.batchUrlEnv, launch.batchUrl);
    environment.insert(vars.dumpImagesEnv, flag(launch.selectedCase->dumpImages()));
    environment.insert(vars.dumpVideoEnv, flag(launch.selectedCase->dumpVideo()));
}

// The first match wins, in the order Tor, I2P, proxy. The address is returned unchanged, so an
// enabled proxy with no address gives an empty text, not "Disabled".
QString proxyRouteText(bool tor, bool i2p, bool proxyEnabled, const QString &proxyAddress)
{
    if (tor)
        return QStringLiteral("Tor");
    if (i2p)
        return QStringLiteral("I2P");
    if (proxyEnabled)
        return proxyAddress;
    return QStringLiteral("Disabled");
}
