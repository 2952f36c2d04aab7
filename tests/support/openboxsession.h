#pragma once

#include "tiedprocess.h"

#include <QString>

class XvfbServer;

// Openbox managing the windows of a test's own Xvfb display, as a desktop's window manager
// does: frameless windows resize through its move-resize protocol, and maximising,
// minimising and full screen are its states. Start it before the QGuiApplication, which
// learns once what the window manager supports. It runs with a configuration of the tests'
// own (no edge resistance, no key or mouse bindings of its own) and ends with this object.
class OpenboxSession
{
public:
    // True once openbox has announced what it supports on the server's screen.
    bool start(XvfbServer &server, QString *error);

private:
    TiedProcess m_process;
};
