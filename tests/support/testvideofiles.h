#pragma once

#include <QString>
#include <QStringList>

// A real video written by the ffmpeg program from one of its test sources (by default a
// second of a small test pattern), in the container that the path's suffix names in any
// case: mp4, webm or mkv. options go before the output (codec, frame count). False when
// ffmpeg did not write it.
bool writeTestVideo(const QString &path,
                    const QString &source = QStringLiteral("testsrc=size=64x48:rate=5:duration=1"),
                    const QStringList &options = {});
