#pragma once

#include "maildir.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A Dovecot IMAP and POP3 server of the test's own on 127.0.0.1: imaps and pop3s
// only (TLS required, a certificate of a CA made for it), one user whose
// password is fixed for the server's life, a maildir under a private folder.
// Any user name signs in with the password, so "recent:" names work too.
// Rawlogs of what the clients sent after signing in are kept per session.
// POP3 sessions change no flags (pop3_no_flag_updates), so a test sees its
// client's effect on the maildir only.
// Use from one thread.
class DovecotServer
{
public:
    // A loopback address the server listens on too, which its certificate
    // does not name (it names localhost and 127.0.0.1).
    static constexpr char UncertifiedAddress[] = "127.0.0.2";

    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // The maildir to fill before start().
    Maildir &maildir() { return *m_maildir; }

    // Writes the configuration, hands the mail to the mail user and starts
    // the server; true once both ports accept connections.
    bool start();
    void stop();
    QString errorString() const { return m_error; }

    quint16 imapsPort() const { return m_imapsPort; }
    quint16 pop3sPort() const { return m_pop3sPort; }
    QString user() const { return QStringLiteral("tester"); }
    QString password() const { return m_password; }
    // The PEM of the root that signed the server's certificate.
    QString caFile() const;

    // The server's log so far.
    QString log() const;
    // The log's lines of the sessions that ended with a refused sign-in, for
    // protocol "imap" or "pop3"; each says how many attempts it took.
    QStringList refusedSignIns(const QString &protocol) const;
    // What the clients sent after signing in, one text per session file,
    // for protocol "imap" or "pop3".
    QStringList clientCommands(const QString &protocol) const;

private:
    bool makeCertificate();
    bool writeConfiguration();
    bool handOverMail();
    bool waitForPorts();
    QString path(const QString &name) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Maildir> m_maildir;
    QProcess m_process;
    QString m_password;
    QString m_error;
    quint16 m_imapsPort = 0;
    quint16 m_pop3sPort = 0;
};
