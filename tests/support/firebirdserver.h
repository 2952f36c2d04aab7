#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real Firebird server on 127.0.0.1 at a free port, run as the firebird
// user from a private folder (its own firebird.conf, lock folder and security
// database), with a user of its own made embedded before start. Stopped by its
// process id when the fixture goes.
class FirebirdServer
{
public:
    // Which UDR modules the server loads: the system's, or the program's own
    // full-text module, copied into the folder's "udr" (its fts.ini lies in
    // dirPath()).
    enum class Modules { System, FullText };

    explicit FirebirdServer(Modules modules = Modules::System);
    ~FirebirdServer();

    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    QString user() const { return QStringLiteral("NORVATEST"); }
    QString password() const { return m_password; }
    QString dirPath() const { return m_dir.path(); }

    // Creates an empty database in the private folder that the server may
    // open; returns its path (empty on failure).
    QString createDatabase(const QString &fileName);
    void stop();

private:
    bool prepareFolder();
    bool createUser();
    bool handOverFiles();
    bool start();
    QProcessEnvironment serverEnvironment() const;
    static quint16 freePort();

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_password;
    QString m_error;
    quint16 m_port = 0;
    Modules m_modules;
    bool m_running = false;
};
