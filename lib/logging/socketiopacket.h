#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// One Socket.IO (protocol 5) packet as carried inside an Engine.IO (protocol 4)
// message. Binary packets are not supported: the event logger sends only text.
class NORVALIB_EXPORT SocketIoPacket
{
public:
    enum class Type {
        Connect = 0,
        Disconnect = 1,
        Event = 2,
        Ack = 3,
        ConnectError = 4,
        BinaryEvent = 5,
        BinaryAck = 6
    };

    SocketIoPacket() = default;
    SocketIoPacket(Type packetType, const QString &packetNsp, qint64 ackId = -1,
                   const QJsonValue &payload = QJsonValue(QJsonValue::Undefined));

    Type type = Type::Event;
    // "/" is the default namespace and is left out of the encoded form.
    QString nsp = QStringLiteral("/");
    // Acknowledgement id; -1 when none is wanted.
    qint64 id = -1;
    // Event and ack arguments (an array), connect payload (an object) or undefined.
    QJsonValue data = QJsonValue(QJsonValue::Undefined);

    // The text form without the Engine.IO message prefix.
    QByteArray encode() const;
    // Parses the text form; false with a reason for malformed or binary packets.
    static bool decode(const QByteArray &text, SocketIoPacket *packet, QString *error);

private:
    static bool decodeHeader(const QByteArray &text, int *pos, SocketIoPacket *packet,
                             QString *error);
};
