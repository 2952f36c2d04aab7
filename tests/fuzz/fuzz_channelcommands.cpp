// The recorder's control channel as the browser's bytes reach it: read
// whole, and again in the pieces the input's NUL bytes cut it into. Every
// click is finite, no snapshot id holds a line feed, the rest waiting is
// never a whole line nor longer than one; and lines are read alike however
// they arrive (only a click list without a line feed depends on the cut).
#include "fuzzinput.h"

#include "channel/channelcommandreader.h"

#include <cmath>
#include <cstdlib>

namespace {

bool isSound(const ChannelCommand &command)
{
    if (command.kind == ChannelCommand::Kind::Snapshot)
        return !command.snapshotId.contains('\n');
    if (command.kind != ChannelCommand::Kind::Click)
        return true;
    return std::isfinite(command.x) && std::isfinite(command.y) && std::isfinite(command.nx)
           && std::isfinite(command.ny);
}

bool same(const ChannelCommand &a, const ChannelCommand &b)
{
    return a.kind == b.kind && a.snapshotId == b.snapshotId && a.x == b.x && a.y == b.y
           && a.nx == b.nx && a.ny == b.ny && a.timestampMs == b.timestampMs;
}

bool sameCommands(const QList<ChannelCommand> &a, const QList<ChannelCommand> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

bool isSoundRest(const ChannelCommandReader &reader)
{
    return !reader.pending().contains('\n')
           && reader.pending().size() <= ChannelCommandReader::maxLineBytes;
}

// Where the buffer can begin with a bar: a legacy click list, read at once.
bool hasLegacyList(const QByteArray &input)
{
    return input.startsWith('|') || input.contains("\n|");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> pieces = FuzzInput::parts(data, size);
    const QByteArray whole = pieces.join();
    ChannelCommandReader once;
    const QList<ChannelCommand> all = once.read(whole);
    ChannelCommandReader split;
    QList<ChannelCommand> pieced;
    for (const QByteArray &piece : pieces) {
        pieced += split.read(piece);
        if (!isSoundRest(split))
            std::abort();
    }
    for (const ChannelCommand &command : all + pieced) {
        if (!isSound(command))
            std::abort();
    }
    if (!isSoundRest(once) || (!hasLegacyList(whole) && !sameCommands(all, pieced)))
        std::abort();
    return 0;
}
