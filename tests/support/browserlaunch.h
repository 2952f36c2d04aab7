#pragma once

#include <QByteArray>
#include <QDebug>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class FinalizationServices;
class LocalHttpServer;
class StartupServices;

// A failed check on a launch prints the launch's whole diagnostics first:
// QTest cuts a failure's description to about a thousand characters.
#define VERIFY_LAUNCH(statement, launch)                                                   \
    do {                                                                                   \
        if (!(statement)) {                                                                \
            qInfo().noquote() << (launch).diagnostics();                                   \
            QFAIL("'" #statement "' returned FALSE; the launch's diagnostics are above."); \
        }                                                                                  \
    } while (false)

// One launch of sablonet-browser as the case manager makes it: a home of its
// own, the hand-off variables and a working folder; the program's log and
// folders are read back. The test's own servers answer from the calling
// thread's event loop while the program runs.
class BrowserLaunch
{
public:
    static constexpr char Domain[] = "startup.example";
    static constexpr char CaseId[] = "C-20260101-120000000UTC";
    static constexpr char AcquisitionId[] = "A-20260101-120000000UTC";

    explicit BrowserLaunch(const QString &program);
    ~BrowserLaunch();

    bool isValid() const;

    // The launch reaches the test's services, reports to its manager and has
    // the user's config.json.
    bool prepare(const StartupServices &services,
                 const QByteArray &config = "{\"configuration\": {}}");
    QString home() const;
    QString domainFolder() const;
    QString configPath() const;
    void set(const QString &name, const QString &value);
    bool writeConfig(const QByteArray &content = "{\"configuration\": {}}") const;
    // Where a deployment serves the start-up document; here a server of the test's own.
    void serveStartupDocumentFrom(const QString &urlTemplate) const;
    // A value of the program's own settings file, as a deployment writes it.
    void setProgramSetting(const QString &key, const QVariant &value) const;
    // The evidence's timestamps and reports from the finalisation services (set up), which
    // the start-up document the documents server serves names beside the services' IP
    // service; the time-stamp authority named as the investigator names it
    // (nameAuthority). False when the server does not listen.
    bool finalizeThrough(FinalizationServices &finalization, const StartupServices &services,
                         LocalHttpServer &documents) const;

    // The time-stamp authority and its CA file in the user's config.json, as
    // the case manager's settings window writes them; no tool folder.
    bool nameAuthority(const QString &url, const QString &caFile) const;

    // Runs to the end; the exit code, -1 when it did not end within two
    // minutes (then killed), -2 when it crashed.
    int run(const QStringList &arguments = {});
    // Runs to the end; a run that reaches its session (the start-up record
    // logged, the request interceptor on the web profile) is ended there by
    // SIGTERM, as the case manager ends it. Codes as run().
    int runPastHandOver(const QStringList &arguments = {});
    // Starts without waiting; false when the program did not start.
    bool start(const QStringList &arguments = {});
    bool isRunning() const;
    // The started run's process id; 0 when none runs.
    qint64 processId() const;
    // Waits for the end of a started run; codes as run().
    int finish(int timeoutMs = 120000);
    // Asks a started run to end (SIGTERM).
    void terminate();
    // Sends the signal to a started run's process.
    void signal(int signalNumber) const;
    // The files the started run's process holds open, as absolute paths.
    QStringList openFiles() const;

    // Standard error of the last finished run (of a started run, what was read so far).
    QByteArray output() const;
    // The program's log of this home; empty when there is not exactly one.
    QString log() const;
    // The log and, once a run has ended on its own, how it ended and the end
    // of its standard error: what a failed wait shows of a run that died.
    QString diagnostics();
    // The acquisition's folder, found where the session put it; empty when none.
    QString acquisitionFolder(const QString &acquisitionId = QString::fromLatin1(AcquisitionId)) const;
    // The start-up record of the log; empty when none.
    QJsonObject startupRecord() const;
    // The acquisition database and the application HAR where the session puts them.
    QString database() const;
    QString har() const;
    // The chain-of-custody rows as "type|description|evidence file", oldest first.
    QStringList custodyRows() const;
    // The evidence files the chain of custody names with that ending (".png"), oldest first,
    // as absolute paths.
    QStringList evidenceFiles(const QString &ending) const;
    // The SHA2-256 digests, in lower case, the evidence table holds for the file.
    QStringList storedDigests(const QString &file) const;

private:
    // Until the started run's standard error holds the text or the run ends;
    // whether it holds the text.
    bool waitForOutput(const QByteArray &text, int timeoutMs);

    QString m_program;
    QTemporaryDir m_home;
    QTemporaryDir m_working;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};
