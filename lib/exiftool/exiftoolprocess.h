#pragma once

#include "norvalib_global.h"

#include "exiftool/exiftoolchannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

class QTimer;

// Runs exiftool in its stay-open mode ("-stay_open true -@ -"): commands go
// to its standard input one at a time, each framed by "-echo" markers and
// ended by "-execute", and every answer is announced by cmdCompleted. A
// command that gets no answer in time kills exiftool, so a hung child never
// blocks its owner; the next start runs a fresh one. Lives on one thread.
class NORVALIB_EXPORT ExifToolProcess : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultCommandTimeoutMs = 60000;

    explicit ExifToolProcess(QObject *parent = nullptr);
    ~ExifToolProcess() override;

    // exiftool as a path or a name looked up in PATH; with a non-empty
    // interpreter it is run as that interpreter's script.
    void setProgram(const QString &exifToolPath, const QString &perlPath = QString());
    void setCommandTimeout(int milliseconds);

    // Starts exiftool unless it runs already. A program that is missing or
    // not executable is reported through errorOccurred and nothing starts.
    void start();
    bool waitForStarted(int msecs = 30000);
    bool waitForFinished(int msecs = 30000);
    QProcess::ProcessState state() const;
    qint64 processId() const;

    // Queues one command, one exiftool argument per element, and returns its
    // id; 0 when refused: a line break would split an argument in two, and
    // the second half would be read as an option of its own.
    int sendCommand(const QList<QByteArray> &arguments);

    // Asks exiftool to stop after its current work.
    void terminate();
    void kill();

    // Why the last run failed.
    QString errorString() const;
    // Commands left without an answer when exiftool last ended.
    int droppedCommands() const;

    // A path, or a name looked up in PATH, made absolute; empty when it names
    // no executable file.
    static QString locate(const QString &program);
    // The text written to exiftool's input for one command.
    static QByteArray frameCommand(int id, const QList<QByteArray> &arguments);

signals:
    void cmdCompleted(int cmdId, int execTime, const QByteArray &cmdOutputChannel,
                      const QByteArray &cmdErrorChannel);
    void errorOccurred(QProcess::ProcessError error);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    struct Command
    {
        int id = 0;
        QList<QByteArray> arguments;
    };

    void writeNext();
    void readOutput();
    void readError();
    void checkCompletion();
    void onCommandTimeout();
    void onProcessError(QProcess::ProcessError error);
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

    QProcess *m_process;
    QTimer *m_commandTimer;
    QString m_program;
    QString m_perl;
    QList<Command> m_queue;
    int m_currentId = 0; // the command written and not yet answered
    QElapsedTimer m_commandClock;
    ExifToolChannel m_output;
    ExifToolChannel m_error;
    QString m_errorString;
    int m_commandTimeoutMs = DefaultCommandTimeoutMs;
    int m_droppedCommands = 0;
    bool m_timedOut = false;
};
