#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class CaseDataFolder;
class Configuration;
class QQmlAbstractUrlInterceptor;
class QQmlApplicationEngine;
class QQuickWindow;
class QuillonController;
class SessionInfo;
class Telemetry;

// The case manager as its start-up makes it: application, user and
// installation folders of the test's own, a seed config.json naming the data
// folder, the splash loaded first, then the real controller (eight seconds of
// splash) and its first full load. Tests that can share one controller
// should: each construction costs the splash.
class CaseManagerHarness
{
public:
    struct Options
    {
        // Empty: a CaseDataFolder of the harness's own (folder()).
        QString dataFolder;
        // With a data folder of the test's own: the session it writes with.
        QSharedPointer<SessionInfo> session;
        // Merged into the seed's "configuration" object.
        QJsonObject configuration;
        // Merged into the seed's root: the deployment's settings ("online" ...).
        QJsonObject root;
        // The start-up document the start-up took, which the controller hands
        // to the browser: empty, the seed's (no service addresses), as offline.
        QJsonObject startupDocument;
        // The command line's automate value.
        QString automate;
        // Documents loaded in place of the program's own (such as
        // "qrc:/Welcome.qml"), by address.
        QHash<QUrl, QUrl> documents;
        // Handed to the controller as main hands its own; not owned. Null:
        // the controller sends nothing.
        Telemetry *telemetry = nullptr;
    };

    CaseManagerHarness();
    explicit CaseManagerHarness(const Options &options);
    ~CaseManagerHarness();

    // The folders and the seed; false with a QTest failure message when they
    // could not be written.
    bool prepare();
    // Builds the controller and waits for the first full load to end (or, in
    // automate mode, for the construction alone). False when it did not.
    bool start();
    // Deletes the controller, then the engine, as the program's end does.
    void stop();

    QString home() const { return m_dir.path(); }
    QString appDataDir() const;
    QString dataFolder() const;
    // The harness's own data folder; null when the options named one.
    CaseDataFolder *folder() const { return m_folder.get(); }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }
    Configuration *configuration() const { return m_configuration.get(); }
    QSharedPointer<SessionInfo> session() const { return m_session; }
    QuillonController *controller() const { return m_controller.get(); }
    // The main window document's root window; null when it did not load.
    QQuickWindow *mainWindow() const;
    // How long the construction took, in ms.
    qint64 constructionMs() const { return m_constructionMs; }

private:
    bool writeSeed();

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<CaseDataFolder> m_folder;
    std::unique_ptr<QQmlAbstractUrlInterceptor> m_documents;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Configuration> m_configuration;
    QSharedPointer<SessionInfo> m_session;
    std::unique_ptr<QuillonController> m_controller;
    qint64 m_constructionMs = 0;
};
