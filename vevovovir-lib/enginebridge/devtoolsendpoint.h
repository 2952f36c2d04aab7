#pragma once

#include "vevovovirlib_global.h"

#include <QString>

// The engine's DevTools endpoint: a random free port on 127.0.0.1, handed to the
// engine through QTWEBENGINE_REMOTE_DEBUGGING. The endpoint has no client
// authentication, so it never listens beyond loopback and its other clients are
// watched (DevToolsPortWatcher). A pipe transport would need no port, but this
// engine ignores --remote-debugging-pipe passed through QTWEBENGINE_CHROMIUM_FLAGS:
// with pipes on descriptors 3 and 4, a command written there got no reply.
// Thread: prepare() before the application object, on the thread that makes it.
class VEVOVOVIRLIB_EXPORT DevToolsEndpoint
{
public:
    // Before QGuiApplication; 0 on failure (the bridge is then unavailable).
    // A second call returns the port of the first.
    static quint16 prepare();
    // 0 when not prepared.
    static quint16 port();
    // Why prepare() failed; empty after success.
    static QString failure();

    // A port of 127.0.0.1 free now, below the ports the system hands out by itself where
    // it can; 0 when none. Whoever binds it moments later may still lose it to another
    // process's listener.
    static quint16 freeLoopbackPort();
};
