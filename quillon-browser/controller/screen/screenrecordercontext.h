#pragma once

#include <QString>

class QObject;

// What the video recorder of an acquisition window needs of the session.
class ScreenRecorderContext
{
public:
    // The owner of the recorder client and of its start timer; their reports
    // are queued on it.
    virtual QObject *recorderOwner() = 0;
    virtual bool sessionEnding() const = 0;
    // A System row of the chain of custody.
    virtual void recordSystemEvent(const QString &description) = 0;
    // Calls the container window's QML function without arguments.
    virtual void callWindow(const char *function) = 0;

protected:
    ~ScreenRecorderContext() = default;
};
