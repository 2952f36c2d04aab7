#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QProcess>
#include <QString>

class BrowserInstanceBase;
class QLocalServer;
class QLocalSocket;
class QProcessEnvironment;

// Runs the browser program of one browser instance as a child process, serves
// the local socket it connects to, sends it action messages and measures the
// memory of its process tree. A subclass reads what the program sends
// (proceessData) and sets the window name before StartServer and start. Used
// on the thread that owns it.
class NORVALIB_EXPORT BrowserProcess : public QObject
{
    Q_OBJECT

public:
    // A fixed underlying type: a host may pass a value outside the list,
    // which sends the theme update.
    enum UpdateAction : int {
        UpdateData = 0,
        UpdateTheme = 1,
        UpdateBookmarklets = 2,
        UpdateRegex = 3,
        StartEdit = 4,
        EndEdit = 5,
    };
    Q_ENUM(UpdateAction)

    // The instance also becomes the parent; it is not owned otherwise.
    explicit BrowserProcess(BrowserInstanceBase *instance = nullptr);
    // A running browser program is left running: it ends on its own.
    ~BrowserProcess() override;

    // Listens on prefix + window name, for the owner's user only.
    void StartServer(const QString &prefix);
    // Starts the program with the window name as its one argument; the window
    // name variable is added to environment. Blocks until it has started (at
    // most 30 s); a failure arrives as exited, possibly before this returns.
    void start(QProcessEnvironment &environment, const QString &program);
    // Sends the action to the latest connection; dropped without one.
    void update(const UpdateAction &action);
    // Asks the program to close and stops serving; the program is not stopped.
    void destroy();
    // Adds the private memory of the program's process tree to total. True
    // and nothing added before start; false once the program has ended.
    bool MemUsage(quint64 &total) const;

    QString crc() const;
    QString id() const;
    BrowserInstanceBase *browserInstanceBase();

signals:
    // For a subclass; never emitted here.
    void readyToInject(int wid);
    // After every end or failure of the program.
    void exited();

public slots:
    void browserFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void browserErrorOccurred(QProcess::ProcessError error);
    void processNewConnection();
    virtual void proceessData() = 0;

protected:
    QString m_windowName;
    // The socket of the program's latest connection, owned by the server.
    QLocalSocket *m_connection = nullptr;

private:
    void send(const QString &action);
    void releaseProcess();

    QProcess *m_process = nullptr;
    QLocalServer *m_server = nullptr;
    BrowserInstanceBase *m_instance = nullptr;
};
