// A Socket.IO packet as the event logger's server sends it inside an
// Engine.IO message. A packet that decodes must encode to text that decodes
// to the same packet; a bare number after an ack id is left out, as the two
// run together in the text form and no packet of the logger carries one.
#include "fuzzinput.h"

#include "logging/socketiopacket.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SocketIoPacket packet;
    QString error;
    if (!SocketIoPacket::decode(FuzzInput::bytes(data, size), &packet, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (packet.data.isDouble())
        return 0;
    SocketIoPacket again;
    if (!SocketIoPacket::decode(packet.encode(), &again, &error) || again.type != packet.type
        || again.nsp != packet.nsp || again.id != packet.id
        || again.data.type() != packet.data.type())
        std::abort();
    return 0;
}
