#pragma once

#include <QByteArray>
#include <QString>

class QLocalSocket;

// The recorder's side of the browser's handshake: connect to the server, send
// "ZKQRECORDER/1 <secret>\n" and accept only the exact answer
// "ZKQRECORDER/1 OK\n", all within the time-out. A refused secret or name, a
// wrong or overlong answer, a dropped connection or the time running out give
// false with the socket aborted.
bool authenticateControlChannel(QLocalSocket &socket, const QString &serverName,
                                const QByteArray &secret, int timeoutMs);

// 64 characters of 0-9 and a-f.
bool isChannelSecret(const QByteArray &secret);
// Exactly `length` characters of 0-9 and a-f.
bool isLowerHex(const QByteArray &text, int length);
