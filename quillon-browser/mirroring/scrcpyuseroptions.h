#pragma once

#include <QString>
#include <QtGlobal>

#include <tuple>

// The investigator's mirroring options, stored once for all devices. The
// defaults are those of a first mirroring, before anything was stored.
struct ScrcpyUserOptions
{
    QString recordPath;
    quint32 bitRate = 2000000; // bits per second
    int maxSizeIndex = 2;
    int recordFormatIndex = 0;
    int lockOrientationIndex = 0;
    bool recordScreen = false;
    bool recordBackground = false;
    bool reverseConnect = true;
    bool showFPS = false;
    bool windowOnTop = false;
    bool autoOffScreen = false;
    bool framelessWindow = false;
    bool keepAlive = false;
    bool simpleMode = false;
    bool autoUpdateDevice = true;
    bool showToolbar = true;

    bool operator==(const ScrcpyUserOptions &other) const;
    bool operator!=(const ScrcpyUserOptions &other) const { return !(*this == other); }

private:
    auto tied() const
    {
        return std::tie(recordPath, bitRate, maxSizeIndex, recordFormatIndex,
                        lockOrientationIndex, recordScreen, recordBackground, reverseConnect,
                        showFPS, windowOnTop, autoOffScreen, framelessWindow, keepAlive,
                        simpleMode, autoUpdateDevice, showToolbar);
    }
};

inline bool ScrcpyUserOptions::operator==(const ScrcpyUserOptions &other) const
{
    return tied() == other.tied();
}
