#pragma once

#include <QtGlobal>

// What a reader of the recorder's log needs to understand a capture failure:
// the system and X server, the window (map state, override-redirect, class,
// states, the process ids the server and the client name, geometry, frame
// extents, parents) and the monitor showing it; and the "adapters" of an X
// display: its RandR monitors and the root visual. Asks the display on its own
// connection at each call; best effort: a failed query is stated in its line.
namespace CaptureEnvironment {

// Three info lines; a window of 0 (a monitor capture) is reported as not valid.
void logWindow(quint32 window);
void logAdapters();

} // namespace CaptureEnvironment
