import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/"

// Every component of the window chrome in one window, grabbed in the normal palette and while
// the window is captured, for the developer to look at.
Rectangle {
    id: root
    width: 780
    height: 420
    color: quillon.isScreenshot ? "#FFFFFF" : "#0A182B"

    property bool tipWanted: false
    readonly property color labelColour: quillon.isScreenshot ? "#000000" : "#D8E5F7"

    component Caption: QuillonText {
        color: root.labelColour
        width: 170
    }

    component LongList: Flickable {
        width: 120
        height: 120
        contentWidth: 400
        contentHeight: 600
        clip: true
        Rectangle {
            width: 400; height: 600
            gradient: Gradient {
                GradientStop { position: 0; color: "#1A3151" }
                GradientStop { position: 1; color: "#0A1628" }
            }
        }
    }

    // Row 1: text, tool tip and buttons.
    Caption { id: textCaption; x: 20; y: 16; text: "QuillonText: a label far too long to fit" }
    Caption {
        id: tipAnchor
        objectName: "galleryComponent"
        x: 20; y: 70
        text: "RRToolTip (above)"
        RRToolTip {
            id: tip
            text: "Stop the acquisition <b>now</b>"
            delay: 0
            visible: root.tipWanted
            screenshotMode: quillon.isScreenshot
        }
    }
    Row {
        objectName: "galleryComponent"
        x: 220; y: 20
        spacing: 8
        ChromeIconButton { iconSource: "qrc:/svg/go.svg"; toolTipText: "Go" }
        ChromeIconButton { symbol: "X"; symbolSize: 12 }
        ChromeIconButton { symbol: "-"; symbolSize: 16 }
        ChromeIconButton { symbol: "\u21bb"; symbolSize: 18 }
        ChromeIconButton { symbol: "<"; symbolSize: 15; enabled: false }
        WebToolButton { source: "qrc:/svg/go.svg"; ToolTip.text: "Fit" }
        WebToolButton { source: "qrc:/svg/go.svg"; active: true }
        WebToolButton { source: "qrc:/svg/go.svg"; width: 40; height: 28 }
    }
    Caption { x: 220; y: 54; text: "ChromeIconButton, WebToolButton" ; width: 300 }

    // Row 2: the three bars, each on a long view.
    LongList { id: rrView; x: 20; y: 110 }
    RRScrollBar {
        objectName: "galleryComponent"
        target: rrView; x: 142; y: 110; height: 120
    }
    LongList { id: reviewView; x: 180; y: 110 }
    ReviewFlickScrollBar {
        objectName: "galleryComponent"
        target: reviewView; x: 302; y: 110; width: 12; height: 120
    }
    ReviewFlickScrollBar {
        objectName: "galleryComponent"
        target: reviewView; orientation: Qt.Horizontal; x: 180; y: 232; width: 120; height: 12
    }
    LongList {
        x: 340; y: 110
        ScrollBar.vertical: TrelkScrollBar { objectName: "galleryComponent" }
    }
    Caption { x: 20; y: 250; text: "RRScrollBar" }
    Caption { x: 180; y: 250; text: "ReviewFlickScrollBar" }
    Caption { x: 340; y: 250; text: "TrelkScrollBar" }

    // Row 3: the copy menu over a partial selection, and the scrolled text area.
    TextField {
        id: field
        objectName: "galleryComponent"
        x: 20; y: 290; width: 240; height: 30
        text: "https://example.test/evidence?id=42"
        readOnly: true
        selectByMouse: true
        color: "#D8E5F7"
        selectionColor: "#4A90E2"
        background: Rectangle { color: "#071426"; border.color: "#315783" }
        ReadOnlyCopyMenu { id: copyMenu }
    }
    Caption { x: 20; y: 390; text: "ReadOnlyCopyMenu" }
    ScrolledTextArea {
        objectName: "galleryComponent"
        x: 530; y: 20; width: 230; height: 180
        text: "HTTP/1.1 200 OK\nContent-Type: text/html\n<html><b>markup shown as written</b>"
              + "</html>\n" + "Set-Cookie: id=" + "0123456789abcdef".repeat(12)
              + "\nServer: test\nDate: today\nX-One: 1\nX-Two: 2\nX-Three: 3\nX-Four: 4"
    }
    ScrolledTextArea {
        objectName: "galleryComponent"
        x: 530; y: 220; width: 230; height: 60
        text: "GET / HTTP/1.1"
    }
    Caption { x: 530; y: 290; text: "ScrolledTextArea" }

    ThemeCase {
        name: "ChromeGallery"

        function components() {
            let found = []
            for (let i = 0; i < root.children.length; ++i)
                if (root.children[i].objectName === "galleryComponent")
                    found.push(root.children[i])
            return found
        }

        function overlap(a, b) {
            const p = a.mapToItem(root, 0, 0)
            const q = b.mapToItem(root, 0, 0)
            return p.x < q.x + b.width && q.x < p.x + a.width
                   && p.y < q.y + b.height && q.y < p.y + a.height
        }

        function showAll() {
            // The tip stays away until the pointer enters its anchor in the active window.
            mouseMove(root, root.width - 2, root.height - 2)
            mouseMove(tipAnchor, 10, 5)
            mouseMove(tipAnchor, 12, 6)
            root.tipWanted = true
            tryCompare(tip, "opened", true)
            field.select(8, 20)
            copyMenu.openAt(120, 20)
            tryCompare(copyMenu, "opened", true)
            tryVerify(() => copyMenu.height > copyMenu.topPadding + copyMenu.bottomPadding)
        }

        function test_gallery_data() {
            return [{ tag: "normal", capture: false }, { tag: "capture", capture: true }]
        }
        function test_gallery(data) {
            quillon.isScreenshot = data.capture
            showAll()
            const image = grabScene()
            keep(image, "chrome-gallery-" + data.tag + ".png")
            const shown = components()
            compare(shown.length, 8)
            for (let i = 0; i < shown.length; ++i) {
                const a = shown[i].mapToItem(root, 0, 0)
                verify(a.x >= 0 && a.y >= 0 && a.x + shown[i].width <= root.width
                       && a.y + shown[i].height <= root.height, "inside the window: " + i)
            }
            for (let i = 0; i < shown.length; ++i)
                for (let j = i + 1; j < shown.length; ++j)
                    verify(!overlap(shown[i], shown[j]), "apart: " + i + " and " + j)
            compare(field.selectedText, "example.test", "the selection stays under the menu")
            copyMenu.close()
            tryCompare(copyMenu, "visible", false)
            root.tipWanted = false
        }
    }
}
