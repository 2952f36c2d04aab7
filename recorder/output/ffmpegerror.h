#pragma once

#include <QString>

// FFmpeg's own text for an error code.
QString ffmpegErrorText(int error);
