#pragma once

#include <QString>

extern "C" {
#include <libavutil/rational.h>
}

// The duration of a media file in milliseconds, 0 when none can be found:
// the container's duration, else the longest stream duration, else the span
// of the audio and video packets (read in full). source is a path or a
// local-file URL. Any thread; touches no shared state.
qint64 probeMediaDurationMs(const QString &source);

// value in timeBase as whole milliseconds, rounded up; 0 for a value or a
// time base that is not above 0, and for a result that is not.
qint64 rescaleToMilliseconds(qint64 value, AVRational timeBase);
