#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;

// The browser's end of a recorder's control channel, true to its bytes: a
// local server at a path of the test's own that takes one connection,
// expects the handshake line with its secret and answers it with `answer`
// (the real "ZKQRECORDER/1 OK\n" unless set; empty: the connection is dropped
// unanswered). Everything the recorder sends after that is kept in received().
class RecorderBrowserEnd : public QObject
{
    Q_OBJECT

public:
    static const QByteArray acceptedAnswer;

    explicit RecorderBrowserEnd(const QString &path, QObject *parent = nullptr);

    bool listen();
    QString path() const { return m_path; }
    // 64 lower-case hexadecimal characters, new for every end.
    QByteArray secret() const { return m_secret; }
    void setAnswer(const QByteArray &answer) { m_answer = answer; }

    QByteArray handshake() const { return m_handshake; }
    bool isAuthenticated() const { return m_authenticated; }
    QByteArray received() const { return m_received; }
    bool send(const QByteArray &bytes);

    // Until received() holds `bytes`; false when `timeoutMs` ran out first.
    bool waitForReceived(const QByteArray &bytes, int timeoutMs);

private:
    void takeConnection();
    void readSocket();

    QString m_path;
    QByteArray m_secret;
    QByteArray m_answer;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_socket;
    QByteArray m_handshake;
    bool m_authenticated = false;
    QByteArray m_received;
};
