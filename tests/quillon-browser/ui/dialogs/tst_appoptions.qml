import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 700
    height: 560
    color: "#5A5A5A"

    // The host: its content, an opener under the menu, and the menu over everything.
    Item {
        id: host
        width: 600
        height: 500

        Rectangle {
            id: opener
            property int clicks: 0
            x: 20
            y: 180
            width: 60
            height: 40
            color: "#2E7D32"
            MouseArea {
                anchors.fill: parent
                onClicked: ++opener.clicks
            }
        }

        AppOptions {
            id: menu
            z: 20
            centerX: 100
            centerY: 200
        }
    }

    FontMetrics {
        id: labelMetrics
        font.pixelSize: 12
    }

    SignalSpy { id: urlSpy; target: menu; signalName: "url" }
    SignalSpy { id: uaSpy; target: menu; signalName: "ua" }
    SignalSpy { id: dualSpy; target: menu; signalName: "dual" }
    SignalSpy { id: webArchiveSpy; target: menu; signalName: "webArchive" }
    SignalSpy { id: informationSpy; target: menu; signalName: "acquisitionInformation" }
    SignalSpy { id: cookiesSpy; target: menu; signalName: "cookies" }
    SignalSpy { id: certificatesSpy; target: menu; signalName: "certificates" }

    // What each signal's handler saw of the menu.
    property var visibleAtSignal: []
    Connections {
        target: menu
        function onUrl() { root.visibleAtSignal.push(menu.visible) }
        function onCertificates() { root.visibleAtSignal.push(menu.visible) }
    }

    ThemeCase {
        id: testCase
        name: "AppOptions"

        readonly property var spies: [urlSpy, uaSpy, dualSpy, webArchiveSpy, informationSpy,
                                      cookiesSpy, certificatesSpy]
        readonly property var defaultTexts: ["Show URL", "Show UAS", "Dual", "Web Archive",
                                             "Acquisition Info", "Show Cookies", "Show Certs"]

        function label(i) {
            return findChild(menu, "appOptionLabel" + i)
        }

        function row(i) {
            return label(i).parent.parent
        }

        function icon(i) {
            return label(i).parent.children[0]
        }

        function panel() {
            return findChild(menu, "appOptionsPanel")
        }

        function viewport() {
            return findChild(menu, "appOptionsViewport")
        }

        function widestLine(text) {
            return Math.max(...text.split("\n").map(line => labelMetrics.advanceWidth(line)))
        }

        function open(properties) {
            for (const key in properties)
                menu[key] = properties[key]
            menu.visible = true
            settle()
        }

        // Columns and layouts place their items when polished, before the next frame.
        function polishing(item) {
            if (isPolishScheduled(item))
                return true
            for (let i = 0; i < item.children.length; ++i) {
                if (polishing(item.children[i]))
                    return true
            }
            return false
        }

        function settle() {
            tryVerify(() => !polishing(menu), 2000, "laid out")
        }

        function init() {
            host.width = 600
            host.height = 500
            menu.enabled = true
            menu.centerX = 100
            menu.centerY = 200
            for (const flag of ["cookiesEnabled", "certificatesEnabled", "cookiesShown",
                                "certificatesShown", "webArchiveShown",
                                "acquisitionInformationShown"])
                menu[flag] = false
            for (const flag of ["isURLShown", "isUAShown", "isDualShown"])
                quillon[flag] = false
            for (let i = 0; i < 7; ++i)
                label(i).text = defaultTexts[i]
            for (const spy of spies)
                spy.clear()
            root.visibleAtSignal = []
            opener.clicks = 0
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function cleanup() {
            menu.visible = false
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function test_rows_data() {
            return [
                { tag: "five rows", enabled: false, rows: 5, height: 250 },
                { tag: "seven rows", enabled: true, rows: 7, height: 350 },
            ]
        }

        function test_rows(data) {
            open({ cookiesEnabled: data.enabled, certificatesEnabled: data.enabled })
            compare(panel().height, data.height)
            const shown = []
            for (let i = 0; i < 7; ++i) {
                if (row(i).visible) {
                    shown.push(i)
                    compare(row(i).height, 50, "row " + i)
                }
            }
            compare(shown.length, data.rows)
            const widest = Math.max(...shown.map(i => widestLine(label(i).text)))
            compare(menu.preferredMenuWidth, Math.max(125, Math.ceil(widest) + 58))
            compare(panel().width, menu.preferredMenuWidth)
            const image = grabScene()
            keep(image, "appoptions-" + data.tag.replace(/ /g, "-") + ".png")
            expectPixel(image, panel(), panel().width - 3, 3, "#142A4B", "panel")
            expectPixel(image, host, 300, 450, over(root.color, Qt.rgba(0, 0, 0, 0.1)),
                        "dimming layer")
        }

        // A row that does not exist takes no room and no part in the width; a label is
        // measured by its widest line.
        function test_preferredWidth() {
            const longText = "Show the cookie timeline beside the page"
            label(5).text = longText
            open({ cookiesShown: true })
            verify(!row(5).visible)
            const narrow = panel().width
            verify(narrow < Math.ceil(widestLine(longText)) + 58)
            menu.cookiesEnabled = true
            settle()
            compare(panel().width, Math.ceil(widestLine(longText)) + 58)
            label(5).text = "Show\n" + longText
            compare(menu.preferredMenuWidth, Math.ceil(widestLine(longText)) + 58)
            label(5).text = "Cookies\nShow"
            settle()
            compare(panel().width, narrow)
            keep(grabScene(), "appoptions-two-line-label.png")
        }

        function test_geometry_data() {
            return [
                { tag: "opens right of centerX", hostWidth: 600, hostHeight: 500, centerX: 100,
                  centerY: 200, enabled: false, x: 100, y: 75, height: 250, scrolls: false },
                { tag: "near the right edge", hostWidth: 600, hostHeight: 500, centerX: 590,
                  centerY: 200, enabled: false, x: "right", y: 75, height: 250, scrolls: false },
                { tag: "near the top", hostWidth: 600, hostHeight: 500, centerX: 100,
                  centerY: 20, enabled: false, x: 100, y: 8, height: 250, scrolls: false },
                { tag: "near the bottom", hostWidth: 600, hostHeight: 500, centerX: 100,
                  centerY: 480, enabled: true, x: 100, y: 142, height: 350, scrolls: false },
                { tag: "a short host scrolls", hostWidth: 600, hostHeight: 300, centerX: 100,
                  centerY: 150, enabled: true, x: 100, y: 8, height: 284, scrolls: true },
            ]
        }

        function test_geometry(data) {
            host.width = data.hostWidth
            host.height = data.hostHeight
            open({ centerX: data.centerX, centerY: data.centerY, cookiesEnabled: data.enabled,
                   certificatesEnabled: data.enabled })
            const p = panel()
            const bar = findChild(menu, "appOptionsScrollBar")
            compare(menu.scrollable, data.scrolls)
            compare(bar.visible, data.scrolls)
            compare(bar.enabled, data.scrolls)
            compare(viewport().interactive, data.scrolls)
            const width = menu.preferredMenuWidth + (data.scrolls ? bar.width : 0)
            compare(p.width, width)
            compare(p.height, data.height)
            compare(p.x, data.x === "right" ? data.hostWidth - width - 8 : data.x)
            compare(p.y, data.y)
            compare(row(0).width, p.width - (data.scrolls ? bar.width : 0), "rows beside the bar")
            keep(grabScene(), "appoptions-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // Scrolled to its end and no further.
        function test_wheelScrollsAShortHost() {
            host.height = 300
            open({ cookiesEnabled: true, certificatesEnabled: true, centerY: 150 })
            const view = viewport()
            for (let i = 0; i < 10; ++i)
                mouseWheel(view, view.width / 2, view.height / 2, 0, -120)
            tryCompare(view, "contentY", view.contentHeight - view.height)
            verify(view.atYEnd)
            keep(grabScene(), "appoptions-scrolled-to-end.png")
        }

        function test_narrowHostWraps() {
            host.width = 100
            open({ centerX: 10 })
            compare(panel().width, 84)
            compare(panel().x, 8)
            const wrapped = label(4)
            verify(wrapped.naturalWidth > wrapped.width, "Acquisition Info no longer fits")
            verify(wrapped.lineCount > 1)
            compare(row(4).height, Math.max(50, wrapped.implicitHeight + 16))
            verify(row(4).height > 50)
            keep(grabScene(), "appoptions-narrow-host.png")
        }

        // Points in the host's coordinates, from the panel (unclamped: x at centerX) and the
        // corridor; the corridor's bounds lie left of the panel, outside the menu zone.
        function test_dismissalZones_data() {
            return [
                { tag: "panel's right strip, 25 px", dx: "right", x: 25, y: 10, open: true },
                { tag: "panel's right strip, 26 px", dx: "right", x: 26, y: 10, open: false },
                { tag: "above the panel", dx: "left", x: 10, y: -1, open: false },
                { tag: "panel's top edge", dx: "left", x: 10, y: 0, open: true },
                { tag: "below the panel", dx: "left", x: 10, y: "bottom+1", open: false },
                { tag: "corridor corner", corridor: true, x: -100, y: 30, open: true },
                { tag: "corridor corner above", corridor: true, x: -100, y: -30, open: true },
                { tag: "left of the corridor", corridor: true, x: -101, y: 30, open: false },
                { tag: "below the corridor", corridor: true, x: -100, y: 31, open: false },
                { tag: "above the corridor", corridor: true, x: -50, y: -31, open: false },
            ]
        }

        function test_dismissalZones(data) {
            open({ centerX: 200 })
            const p = panel()
            let x, y
            if (data.corridor) {
                x = menu.centerX + data.x
                y = menu.centerY + data.y
            } else {
                x = (data.dx === "right" ? p.x + p.width : p.x) + data.x
                y = data.y === "bottom+1" ? p.y + p.height + 1 : p.y + data.y
            }
            // Start in the panel's right strip, which keeps the menu open.
            mouseMove(host, p.x + p.width + 5, p.y + 5)
            verify(menu.visible)
            mouseMove(host, x, y)
            compare(menu.visible, data.open)
            compare(opener.clicks, 0)
        }

        function test_clickOnTheDimmingLayer() {
            open({})
            mouseClick(opener, opener.width / 2, opener.height / 2)
            verify(!menu.visible)
            compare(opener.clicks, 0, "the opener under the layer got nothing")
            for (const spy of spies)
                compare(spy.count, 0)
        }

        function test_rowClick_data() {
            const rows = []
            for (let i = 0; i < 7; ++i)
                rows.push({ tag: defaultTexts[i], row: i })
            return rows
        }

        function test_rowClick(data) {
            open({ cookiesEnabled: true, certificatesEnabled: true })
            mouseMove(row(data.row), 20, 20)
            mouseClick(row(data.row), 20, 20)
            verify(!menu.visible)
            spies.forEach((spy, i) => compare(spy.count, i === data.row ? 1 : 0, spy.signalName))
            if (data.row === 0 || data.row === 6)
                compare(root.visibleAtSignal, [false], "hidden when the signal went out")
        }

        function test_highlightColours_data() {
            return [
                { tag: "URL shown", row: 0, flag: "isURLShown", controller: true },
                { tag: "UA shown", row: 1, flag: "isUAShown", controller: true },
                { tag: "dual shown", row: 2, flag: "isDualShown", controller: true },
                { tag: "web archive shown", row: 3, flag: "webArchiveShown" },
                { tag: "information shown", row: 4, flag: "acquisitionInformationShown" },
                { tag: "cookies shown", row: 5, flag: "cookiesShown" },
                { tag: "certificates shown", row: 6, flag: "certificatesShown" },
            ]
        }

        function test_highlightColours(data) {
            open({ cookiesEnabled: true, certificatesEnabled: true })
            if (data.controller)
                quillon[data.flag] = true
            else
                menu[data.flag] = true
            settle()
            const image = grabScene()
            keep(image, "appoptions-" + data.tag.replace(/ /g, "-") + ".png")
            for (let i = 0; i < 7; ++i) {
                const colour = i === data.row ? "#F9C712" : "#D8E5F7"
                compare(label(i).color, Qt.color(colour), "label " + i)
                compare(icon(i).color, Qt.color(colour), "icon " + i)
                expectTextColour(image, label(i), Qt.rect(0, 0, label(i).width, label(i).height),
                                 colour, "label " + i)
                expectColourIn(image, icon(i), Qt.rect(0, 0, 32, 32), colour, "icon " + i)
                expectPixel(image, row(i), 2, row(i).height / 2, "#142A4B", "row " + i + " fill")
            }
        }

        function test_hoverAndPress() {
            open({})
            const target = row(2)
            mouseMove(target, 20, 25)
            const hovered = grabScene()
            keep(hovered, "appoptions-hovered-row.png")
            expectPixel(hovered, target, 2, 25, "#284A79", "hovered fill")
            expectPixel(hovered, target, 0, 0, "#142A4B", "rounded corner")
            compare(label(2).color, Qt.color("#F9C712"))
            compare(icon(2).color, Qt.color("#F9C712"))

            // Pressed, then dragged off the row with the button held.
            mousePress(target, 20, 25)
            mouseMove(target, 20, -30)
            compare(icon(2).color, Qt.color("#F9C712"), "a held press keeps the icon yellow")
            compare(label(2).color, Qt.color("#D8E5F7"))
            const dragged = grabScene()
            keep(dragged, "appoptions-pressed-dragged-off.png")
            expectPixel(dragged, target, 2, 25, "#142A4B", "fill back to normal")
            mouseRelease(target, 20, -30)
            for (const spy of spies)
                compare(spy.count, 0)
        }

        function test_disabledIgnoresThePointer() {
            open({})
            menu.enabled = false
            mouseMove(row(1), 20, 25)
            compare(label(1).color, Qt.color("#D8E5F7"), "no highlight")
            mouseClick(row(1), 20, 25)
            mouseMove(host, 580, 480)
            mouseClick(host, 580, 480)
            verify(menu.visible, "no dismissal")
            compare(uaSpy.count, 0, "no signal")
        }
    }
}
