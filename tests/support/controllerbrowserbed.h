#pragma once

#include "localhttpserver.h"
#include "startupservices.h"
#include "timestampservers.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class CaseManagerHarness;
class ProgramFolder;
class QObject;
class QuillonController;
class Telemetry;
class XvfbServer;

// The real controller launching the real sablonet-browser from a program
// folder of the test's own, on a display of the test's own: the start-up
// document, the IP service, the telemetry service and the time-stamp
// authority are servers of the test's own on 127.0.0.1, the browser's home
// (settings file and config.json) a folder of its own. One case, selected,
// unless the test makes its own through the window.
// Main thread; the process's environment is what the browser gets.
class ControllerBrowserBed
{
public:
    ControllerBrowserBed(XvfbServer &server, const QString &programFolderParent,
                         const QString &browserPath);
    ~ControllerBrowserBed();

    struct Options
    {
        // Online the case manager took the services' start-up document;
        // offline the seed, and the services serve none.
        bool online = true;
        // The deployment's services (start-up document, IP, telemetry,
        // time-stamp authority) are servers of the test's own, named in the
        // browser's settings file; without, nothing is named anywhere,
        // telemetry is off and both programs share the home's config.json, as
        // on a fresh installation.
        bool services = true;
    };

    // browser: the "browser" object of the browser's config.json. An empty
    // caseId: no case, the data folder is empty. False, with a warning, when a
    // part did not come up.
    bool start(const QString &caseId, const QJsonObject &browser = {}, bool online = true)
    {
        return start(caseId, browser, Options{online, true});
    }
    bool start(const QString &caseId, const QJsonObject &browser, const Options &options);
    void stop();

    // Points HOME and the XDG folders at the browser's home again, after a
    // helper of the test (an adb server) pointed them at its own.
    void exportHome() const;

    QuillonController *controller() const;
    CaseManagerHarness &harness() const { return *m_harness; }
    QString home() const { return m_home.path(); }
    const StartupServices &services() const { return m_services; }

    // The telemetry requests of that action type ("NewAcquisition"), in order.
    QList<LocalHttpServer::Request> telemetryEvents(const QByteArray &actionType) const;
    // The browser's shown acquisition window (title "SABLONET"); 0 when none.
    quint32 browserWindow() const;
    // Waits for that window (two minutes at most); 0 when none showed.
    quint32 awaitBrowserWindow() const;
    // The process owning the window, as the window says.
    qint64 windowProcess(quint32 window) const;
    // What a reviewer finds wrong with the package of the selected case's
    // acquisition; empty when nothing.
    QStringList packageFaults(const QString &acquisitionId) const;
    // The review offer the main window shows once the acquisition is packaged.
    QObject *reviewOffer() const;
    // Clicks the offer's "Review Later" (or "Review Now") as a person does;
    // false when it shows none.
    bool reviewLater() { return answerReviewOffer(QStringLiteral("Review Later")); }
    bool reviewNow() { return answerReviewOffer(QStringLiteral("Review Now")); }
    // Kills a browser a failed case left, and waits for the controller to
    // take it back, so the next case starts alone; clears the telemetry.
    void endLeftBrowser();

private:
    bool startServices();
    // The program folder the working folder, as the case manager's start-up makes it.
    bool startWithoutServices();
    bool prepareBrowserHome(const QJsonObject &browser);
    bool answerReviewOffer(const QString &button);

    XvfbServer &m_server;
    const QString m_programFolderParent;
    const QString m_browserPath;
    std::unique_ptr<ProgramFolder> m_program;
    TimestampServers m_timestamps;
    QTemporaryDir m_home;
    StartupServices m_services;
    LocalHttpServer m_telemetryService;
    std::unique_ptr<Telemetry> m_telemetry;
    std::unique_ptr<CaseManagerHarness> m_harness;
    Options m_options;
    QString m_previousFolder;
};
