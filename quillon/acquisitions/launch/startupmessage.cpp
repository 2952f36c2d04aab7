/*
 * Judges the bytes collected so far on a start-up connection and parses a finished READY message.
 * judgeBuffer only checks prefix, size and the presence of a line feed, so Ready still leaves the
 * JSON to parseStartupReadyMessage.
 */
#include "acquisitions/launch/startupmessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace StartupMessage {

namespace {

BufferState judgeRecording(const QByteArray &buffer)
{
    // An empty buffer or "RECO" is Incomplete, being a beginning of the message; "RECORDING\nX" is
    // Unexpected.
    const QByteArray recording(Recording);
    if (buffer == recording)
        return BufferState::Recording;
    return recording.startsWith(buffer) ? BufferState::Incomplete : BufferState::Unexpected;
}

} // namespace

BufferState judgeBuffer(const QByteArray &buffer, bool readyAccepted)
{
    if (readyAccepted)
        return judgeRecording(buffer);
    const QByteArray prefix(ReadyPrefix);
    // The shorter side must begin the longer one: "REA" may still grow into a message, "REX"
    // can't.
    const bool prefixSoFar = buffer.size() < prefix.size() ? prefix.startsWith(buffer)
                                                           : buffer.startsWith(prefix);
    // 1024 bytes without a line feed may still wait; the 1025th byte rejects the request, line
    // feed or not.
    if (buffer.size() > MaximumReadyBytes || !prefixSoFar)
        return BufferState::InvalidRequest;
    return buffer.contains('\n') ? BufferState::Ready : BufferState::Incomplete;
}

} // namespace StartupMessage

bool parseStartupReadyMessage(const QByteArray &message, QString *country, QString *address)
{
    const QByteArray prefix(StartupMessage::ReadyPrefix);
    // Prefix and line feed together guarantee at least seven bytes, so the length given to mid()
    // below can't be negative.
    if (message.size() > StartupMessage::MaximumReadyBytes || !message.startsWith(prefix)
        || !message.endsWith('\n') || message.indexOf('\n') != message.size() - 1)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        message.mid(prefix.size(), message.size() - prefix.size() - 1), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue ip = object.value(QLatin1String("ip"));
    const QJsonValue ciso2 = object.value(QLatin1String("ciso2"));
    if (!ip.isString() || !ciso2.isString())
        return false;
    if (country)
        *country = ciso2.toString();
    if (address)
        *address = ip.toString();
    return true;
}
