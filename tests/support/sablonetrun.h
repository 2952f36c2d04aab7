#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// One run of build/bin/sablonet as scripts/run.sh starts it, in a home
// folder of the test's own, the user settings file written beforehand from
// the installation's seed.
class SablonetRun
{
public:
    static constexpr int StartMs = 60000;

    // program: the built sablonet; dataDir: its installation data folder.
    SablonetRun(const QString &program, const QString &dataDir, const QString &home,
                bool hosted = false);
    ~SablonetRun();

    QString configPath() const;
    // A variable of the run's environment, set or removed before it starts.
    void setVariable(const QString &name, const QString &value);
    void removeVariable(const QString &name);
    // The seed's root with these members replaced.
    void writeSettings(const QJsonObject &root) const;
    void start(const QStringList &arguments = {});
    // In a network namespace of its own, where no request could leave
    // (root only; the display's socket is a file, still reachable there).
    bool startWithoutNetwork(const QStringList &arguments);
    // With the test's event loop turning: its servers answer meanwhile.
    bool ended(int timeoutMs = StartMs);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    qint64 processId() const { return m_process.processId(); }
    void kill();
    // The run's log file; empty while there is none.
    QString log() const;
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QString m_program;
    QString m_dataDir;
    QString m_home;
    QProcess m_process;
};
