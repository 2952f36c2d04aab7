// The case manager's start-up channel as the browser's bytes reach it: the
// buffer judged after every part the input's NUL bytes cut it into, then the
// READY message parsed. A buffer only grows while it may still become a
// message; an accepted READY is whole, within its bound, ends at its one
// line feed and hands over both texts; a refused one writes nothing.
#include "fuzzinput.h"

#include "acquisitions/launch/startupmessage.h"

#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkParse(const QByteArray &message)
{
    QString country = QStringLiteral("unset");
    QString address = QStringLiteral("unset");
    const bool accepted = parseStartupReadyMessage(message, &country, &address);
    if (!accepted) {
        require(country == QLatin1String("unset") && address == QLatin1String("unset"));
        return;
    }
    require(message.size() <= StartupMessage::MaximumReadyBytes);
    require(message.startsWith(StartupMessage::ReadyPrefix));
    require(message.indexOf('\n') == message.size() - 1);
    // Either output may be left out.
    require(parseStartupReadyMessage(message, nullptr, nullptr));
}

void checkJudging(const QList<QByteArray> &parts, bool readyAccepted)
{
    using StartupMessage::BufferState;
    QByteArray buffer;
    for (const QByteArray &part : parts) {
        buffer += part;
        const BufferState state = StartupMessage::judgeBuffer(buffer, readyAccepted);
        if (state == BufferState::Incomplete) {
            require(!buffer.contains('\n'));
            require(buffer.size() <= StartupMessage::MaximumReadyBytes);
            continue;
        }
        if (state == BufferState::Ready) {
            require(!readyAccepted && buffer.contains('\n'));
            checkParse(buffer.left(buffer.indexOf('\n') + 1));
        }
        if (state == BufferState::Recording)
            require(buffer == StartupMessage::Recording);
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkParse(FuzzInput::bytes(data, size));
    const QList<QByteArray> parts = FuzzInput::parts(data, size);
    checkJudging(parts, false);
    checkJudging(parts, true);
    return 0;
}
