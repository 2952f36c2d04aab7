#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class Acquisition;
class Case;
class Configuration;
class QWindow;
class SessionInfo;

// What one launch of the browser hands over besides the acquisition's own
// options and the settings.
struct BrowserLaunch
{
    // Its options are changed for the launch (kinds other than web lose Tor,
    // WHOIS, tests, traffic, HAR and NetLog; the I2P route loses WHOIS and
    // tests) and a web acquisition records its "ProxyRoute" attribute.
    Acquisition *acquisition = nullptr;
    const Case *selectedCase = nullptr;
    bool review = false;
    // Index of the manager window's screen in QGuiApplication::screens();
    // negative leaves NORVA_SCREEN out.
    int screenIndex = -1;
    QString mobileDevice; // name of the device chosen in the device manager
    QString batchUrl;     // the batch queue's head address; empty: no batch
    QString automate;
    QString telemetrySessionId;
    QString domainName; // the domain SystemVars was loaded for
    // The screen-capture hook: writes the five screen-capture variables of the
    // target the launch-time check found usable (the screen capture
    // selection's applyToEnvironment). Called for a screen acquisition that is
    // not a review; unset writes none.
    std::function<void(QProcessEnvironment &)> applyScreenCapture;
};

// The environment the browser starts with: the case manager's own
// environment, without any hand-over variable an earlier launch or the
// manager's parent left in it, with every variable of the hand-over contract
// written for this launch. Also brings the session's acquisition and capture
// details up to date, which the capture-information variables carry. The
// start-up and review-close server names are added by their servers.
// Main thread only.
class BrowserEnvironment
{
public:
    // Every "SABLONET_" variable is the manager's own hand-over (the channel
    // names, I2P) or the browser's to its recorder: none passes on stale.
    static constexpr char HandOverPrefix[] = "SABLONET_";

    BrowserEnvironment(const Configuration &configuration, SessionInfo &session);

    QProcessEnvironment build(const QProcessEnvironment &managerEnvironment,
                              const BrowserLaunch &launch) const;

    // The index of the screen showing the window (its screen, else the one at
    // the centre of its geometry, else the primary screen); -1 when none is
    // in QGuiApplication::screens().
    static int managerScreenIndex(const QWindow *window);

private:
    static QProcessEnvironment withoutStaleVariables(const QProcessEnvironment &environment);
    void writeAcquisition(QProcessEnvironment &environment, const BrowserLaunch &launch) const;
    static void writeKindOptions(QProcessEnvironment &environment, const BrowserLaunch &launch);
    void writeRoute(QProcessEnvironment &environment, const BrowserLaunch &launch) const;
    static void writeCollectionFlags(QProcessEnvironment &environment,
                                     const BrowserLaunch &launch);
    void writeSession(QProcessEnvironment &environment, const BrowserLaunch &launch) const;
    void writeWebSettings(QProcessEnvironment &environment, const BrowserLaunch &launch) const;

    const Configuration &m_configuration;
    SessionInfo &m_session;
};

// How a web acquisition leaves: "Tor", else "I2P", else the configured
// proxy's address when it is enabled, else "Disabled". Never translated.
QString proxyRouteText(bool tor, bool i2p, bool proxyEnabled, const QString &proxyAddress);
