#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QLocalSocket;

// The review's end of the case manager's review-close channel: a local socket
// to the server named by SABLONET_REVIEW_CLOSE_SERVER, resolved in the
// owner-only channel folder like the start-up channel. Exactly the line
// "close-review\n" closes the review, once; any other line is dropped. A
// server that does not answer is no error. GUI thread only.
class ReviewCloseChannel : public QObject
{
    Q_OBJECT

public:
    static const char ServerEnv[];
    static const QByteArray CloseLine;
    static constexpr qint64 MaxLineBytes = 64;

    // Connects a channel owned by owner when enabled and the variable names a
    // server; null otherwise.
    static ReviewCloseChannel *connect(bool enabled, QObject *owner,
                                       std::function<void()> onClose);

private:
    ReviewCloseChannel(const QString &serverPath, QObject *owner, std::function<void()> onClose);

    void readLines();
    void close();

    QLocalSocket *m_socket = nullptr;
    std::function<void()> m_onClose;
    // The rest of a line longer than the buffer is dropped with its start.
    bool m_discardingLongLine = false;
};
