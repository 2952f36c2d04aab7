import QtQuick
import QtQuick.Templates as T
import "." as QuillonUi

// The case manager's popup menu. Qt 6.4 menus cannot open as windows of their
// own: this one is an item of the window's overlay, kept inside the window,
// so near an edge it opens shifted inward. In the main window it stays off
// the frame's transparent edge (the window's frameMargin).
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 6
    margins: {
        const window = control.parent ? control.parent.Window.window : null
        return window && window.frameMargin !== undefined ? window.frameMargin : 0
    }

    delegate: QuillonUi.MenuItem {}

    contentItem: ListView {
        // Qt 6.4's list reports no width of its own: the entry whose text needs
        // the most room gives it, so a long entry widens the menu uncut.
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < control.count; ++i) {
                const entry = control.itemAt(i)
                if (entry && entry.contentItem)
                    widest = Math.max(widest, entry.contentItem.implicitWidth
                                      + entry.leftPadding + entry.rightPadding)
            }
            return widest
        }
        implicitHeight: contentHeight
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: 2
        clip: true
        interactive: contentHeight + control.topPadding + control.bottomPadding > control.height
    }

    background: Rectangle {
        implicitWidth: 180
        radius: 8
        color: "#071426"
        border.width: 1
        border.color: "#355D93"
    }
}
