import QtQuick

// The capture shortcuts of the content, off while the controller is busy or
// a popup owns the input.
Item {
    id: shortcuts

    readonly property bool usable: !quillon.isBusy && !window.mainFormBlocked

    Shortcut {
        sequence: "Ctrl+Alt+S"
        enabled: shortcuts.usable
        onActivated: captureOptions.screenshot()
    }
    Shortcut {
        sequence: "Ctrl+Alt+R"
        enabled: shortcuts.usable
        onActivated: captureOptions.manualScreenshot()
    }
    Shortcut {
        sequence: "Ctrl+Alt+P"
        enabled: shortcuts.usable
        onActivated: captureOptions.pageshot()
    }
    Shortcut {
        sequence: "Ctrl+Alt+A"
        enabled: shortcuts.usable
        onActivated: captureOptions.page()
    }
    Shortcut {
        sequence: "Ctrl+Alt+E"
        enabled: shortcuts.usable
        onActivated: captureOptions.frame(2)
    }
    Shortcut {
        sequence: "Ctrl+Alt+W"
        enabled: shortcuts.usable
        onActivated: captureOptions.crawl()
    }
}
