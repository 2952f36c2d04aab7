#pragma once

#include <QString>

// What the video recorder of an acquisition window needs of the session
// beyond the services of EvidenceController.
class ScreenRecorderContext
{
public:
    virtual bool sessionEnding() const = 0;
    // A System row of the chain of custody.
    virtual void recordSystemEvent(const QString &description) = 0;
    // Calls the container window's QML function without arguments.
    virtual void callWindow(const char *function) = 0;

protected:
    ~ScreenRecorderContext() = default;
};
