#include "logging/socketiopacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

QByteArray compactJson(const QJsonValue &value)
{
    // QJsonDocument holds only arrays and objects; wrap and strip the brackets so
    // that any value (also a bare text or number) gets its JSON form.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool parseJson(const QByteArray &text, QJsonValue *value, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson('[' + text + ']', &parseError);
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        *error = QStringLiteral("invalid packet payload: %1").arg(parseError.errorString());
        return false;
    }
    *value = document.array().first();
    return true;
}

} // namespace

SocketIoPacket::SocketIoPacket(Type packetType, const QString &packetNsp, qint64 ackId,
                               const QJsonValue &payload)
    : type(packetType), nsp(packetNsp), id(ackId), data(payload)
{
}

QByteArray SocketIoPacket::encode() const
{
    QByteArray text = QByteArray::number(static_cast<int>(type));
    if (!nsp.isEmpty() && nsp != QLatin1String("/"))
        text += nsp.toUtf8() + ',';
    if (id >= 0)
        text += QByteArray::number(id);
    if (!data.isUndefined())
        text += compactJson(data);
    return text;
}

bool SocketIoPacket::decodeHeader(const QByteArray &text, int *pos, SocketIoPacket *packet,
                                  QString *error)
{
    const char first = text.isEmpty() ? '\0' : text.at(0);
    if (first < '0' || first > '6') {
        *error = QStringLiteral("unknown packet type");
        return false;
    }
    packet->type = static_cast<Type>(first - '0');
    if (packet->type == Type::BinaryEvent || packet->type == Type::BinaryAck) {
        *error = QStringLiteral("binary packets are not supported");
        return false;
    }
    *pos = 1;
    packet->nsp = QStringLiteral("/");
    if (*pos < text.size() && text.at(*pos) == '/') {
        const int comma = text.indexOf(',', *pos);
        const int end = comma < 0 ? text.size() : comma;
        packet->nsp = QString::fromUtf8(text.mid(*pos, end - *pos));
        *pos = comma < 0 ? end : end + 1;
    }
    int digitsEnd = *pos;
    while (digitsEnd < text.size() && digitsEnd - *pos < 18 && text.at(digitsEnd) >= '0'
           && text.at(digitsEnd) <= '9')
        ++digitsEnd;
    packet->id = digitsEnd > *pos ? text.mid(*pos, digitsEnd - *pos).toLongLong() : -1;
    *pos = digitsEnd;
    return true;
}

bool SocketIoPacket::decode(const QByteArray &text, SocketIoPacket *packet, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    SocketIoPacket parsed;
    int pos = 0;
    if (!decodeHeader(text, &pos, &parsed, &reason))
        return false;
    parsed.data = QJsonValue(QJsonValue::Undefined);
    if (pos < text.size() && !parseJson(text.mid(pos), &parsed.data, &reason))
        return false;
    const bool needsArray = parsed.type == Type::Event || parsed.type == Type::Ack;
    if (needsArray && !parsed.data.isArray()) {
        reason = QStringLiteral("event packet without argument array");
        return false;
    }
    if (parsed.type == Type::Event && !parsed.data.toArray().at(0).isString()) {
        reason = QStringLiteral("event packet without event name");
        return false;
    }
    if (packet)
        *packet = parsed;
    return true;
}
