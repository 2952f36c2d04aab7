#pragma once

#include <QByteArray>
#include <QtGlobal>

// One command of the browser, as read from the control channel.
struct ChannelCommand
{
    enum class Kind { Snapshot, Click, Stop, Exit, Pause, Unpause };

    Kind kind = Kind::Stop;
    QByteArray snapshotId; // Snapshot: the rest of the line, unchecked
    double x = 0;          // Click: global position
    double y = 0;
    double nx = -1; // Click: normalised position; outside 0..1 when unknown
    double ny = -1;
    qint64 timestampMs = 0; // Click: wall clock, 0 when not given
};
