import QtQuick

// Keeps an acquisition window full screen on its acquisition screen, since the window is itself
// the evidence that is recorded and captured: every change of the window's or the screen's
// geometry is answered by one placement on the next turn of the event loop, however many
// changes that turn brought.
QtObject {
    id: lock

    required property Window hostWindow
    // The screen the window is locked to; none: the window is left as it is.
    property var target: null
    // Set once the window may be placed.
    property bool ready: false
    property bool inProgress: false

    // After each placement.
    signal placed()

    // The screen's geometry first: without a window manager to honour the
    // full-screen state the window would otherwise keep an empty size and
    // never be drawn.
    function place() {
        const screen = target
        if (!ready || inProgress || !screen)
            return
        inProgress = true
        try {
            hostWindow.screen = screen
            hostWindow.width = screen.width
            hostWindow.height = screen.height
            hostWindow.x = screen.virtualX
            hostWindow.y = screen.virtualY
            if (hostWindow.visibility !== Window.FullScreen)
                hostWindow.showFullScreen()
            placed()
        } finally {
            inProgress = false
        }
    }

    function schedule() {
        if (ready && !inProgress && hostWindow.visible)
            timer.restart()
    }

    onTargetChanged: schedule()

    readonly property Timer timer: Timer {
        interval: 0
        repeat: false
        onTriggered: lock.place()
    }

    readonly property Connections windowWatch: Connections {
        target: lock.hostWindow
        function onWidthChanged() { lock.schedule() }
        function onHeightChanged() { lock.schedule() }
        function onXChanged() { lock.schedule() }
        function onYChanged() { lock.schedule() }
        function onScreenChanged() { lock.schedule() }
        function onVisibilityChanged() { lock.schedule() }
    }

    readonly property Connections screenWatch: Connections {
        target: lock.target
        function onWidthChanged() { lock.schedule() }
        function onHeightChanged() { lock.schedule() }
        function onVirtualXChanged() { lock.schedule() }
        function onVirtualYChanged() { lock.schedule() }
    }
}
