import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 640
    height: 420
    color: "#0A182B"

    Component {
        id: optionsComponent
        PageShotOptions {}
    }

    DialogCase {
        name: "PageShotOptions"

        readonly property var boxNames: ["pageShotOptionsPageshot", "pageShotOptionsSource",
            "pageShotOptionsExpand", "pageShotOptionsDownload", "pageShotOptionsAutoclose"]
        readonly property var directionNames: ["pageShotOptionsSmart", "pageShotOptionsUp",
            "pageShotOptionsDown"]

        function openOptions(properties) {
            return openDialog(optionsComponent, properties, ["ok"])
        }

        function clickBox(dialog, objectName) {
            const box = part(dialog, objectName)
            mouseClick(box, 9, box.height / 2)
        }

        // What OK sends and writes, from the creator's settings and the person's clicks.
        function test_confirm_data() {
            return [
                { tag: "defaults", properties: {}, clicks: [],
                  sent: [true, true, false, false, 0], autoclose: false },
                { tag: "every box turned", properties: {},
                  clicks: ["pageShotOptionsPageshot", "pageShotOptionsSource",
                           "pageShotOptionsExpand", "pageShotOptionsDownload",
                           "pageShotOptionsAutoclose"],
                  sent: [false, false, true, true, 0], autoclose: true },
                { tag: "up", properties: {}, clicks: ["pageShotOptionsUp"],
                  sent: [true, true, false, false, -1], autoclose: false },
                { tag: "down", properties: {}, clicks: ["pageShotOptionsDown"],
                  sent: [true, true, false, false, 1], autoclose: false },
                { tag: "scroll only", properties: { justScroll: true }, clicks: [],
                  sent: [false, false, false, false, 0], autoclose: false },
                { tag: "scroll only, expanding", properties: { justScroll: true },
                  clicks: ["pageShotOptionsExpand", "pageShotOptionsDown"],
                  sent: [false, false, true, false, 1], autoclose: false },
                { tag: "direction fixed", properties: { scrollDirectionEnabled: false },
                  clicks: ["pageShotOptionsUp", "pageShotOptionsDown"],
                  sent: [true, true, false, false, 0], autoclose: false },
                { tag: "no expanding", properties: { commentEnabled: false },
                  clicks: ["pageShotOptionsExpand"],
                  sent: [true, true, false, false, 0], autoclose: false },
                { tag: "no downloads", properties: { downloadsEnabled: false },
                  clicks: ["pageShotOptionsDownload"],
                  sent: [true, true, false, false, 0], autoclose: false },
            ]
        }

        function test_confirm(data) {
            quillon.autoclose = !data.autoclose
            const dialog = openOptions(data.properties)
            for (const name of data.clicks)
                clickBox(dialog, name)
            click(part(dialog, "pageShotOptionsOk"))
            compare(events, [event("ok", data.sent), event("closed")])
            compare(quillon.autoclose, data.autoclose)
        }

        // Shown and changeable, box by box and direction by direction, in each set-up.
        function test_parts_data() {
            const all = [true, true, true, true, true]
            return [
                { tag: "defaults", properties: {}, shown: all, enabled: all,
                  directionsEnabled: true },
                { tag: "scroll only", properties: { justScroll: true },
                  shown: [false, false, true, false, false], enabled: all,
                  directionsEnabled: true },
                { tag: "nothing to expand or download",
                  properties: { commentEnabled: false, downloadsEnabled: false,
                                scrollDirectionEnabled: false },
                  shown: all, enabled: [true, true, false, false, true],
                  directionsEnabled: false },
            ]
        }

        function test_parts(data) {
            const dialog = openOptions(data.properties)
            keep(grabScene(), "pageshotoptions-" + data.tag.replace(/ /g, "-") + ".png")
            for (let i = 0; i < boxNames.length; ++i) {
                const box = part(dialog, boxNames[i])
                compare(box.visible, data.shown[i], boxNames[i] + " shown")
                compare(box.enabled, data.enabled[i], boxNames[i] + " enabled")
            }
            verify(part(dialog, "pageShotOptionsDirection").visible)
            for (const name of directionNames)
                compare(part(dialog, name).enabled, data.directionsEnabled, name)
            compare(part(dialog, "pageShotOptionsSmart").checked, true)
        }

        // The direction group: a frame from 8 px down, its title on the frame's top line.
        function test_directionGroup() {
            const dialog = openOptions({})
            const image = grabScene()
            const group = part(dialog, "pageShotOptionsDirection")
            compare(group.width, 178)
            const frame = part(dialog, "pageShotOptionsDirectionFrame")
            compare(frame.y, 8)
            compare(frame.height, group.height - 8)
            const title = part(dialog, "pageShotOptionsDirectionTitle")
            compare(title.x, 14)
            compare(title.y, -4)
            expectPixel(image, frame, 0, frame.height / 2, "#355D93", "frame's left edge")
            expectPixel(image, frame, frame.width - 10, 0, "#355D93", "frame's top edge")
            // The title's box covers the frame's line under it.
            const under = pixelAt(image, frame, title.x + 3, 0)
            verify(!Qt.colorEqual(under, "#355D93"), "title box over the line " + under)
            expectTextColour(image, title, Qt.rect(6, 0, title.width - 12, title.height),
                             "#EAF2FF", "group title")
            // The group starts where the boxes' column ends, 18 px on.
            const box = part(dialog, "pageShotOptionsPageshot")
            compare(group.mapToItem(dialog.contentItem, 0, 0).x,
                    box.mapToItem(dialog.contentItem, box.width + 18, 0).x)
            compare(dialog.width, 460)
        }

        function test_cancelLeavesAutoclose_data() {
            return [
                { tag: "was off", autoclose: false },
                { tag: "was on", autoclose: true },
            ]
        }

        function test_cancelLeavesAutoclose(data) {
            quillon.autoclose = data.autoclose
            const dialog = openOptions({})
            clickBox(dialog, "pageShotOptionsAutoclose")
            click(part(dialog, "pageShotOptionsCancel"))
            compare(events, [event("closed")])
            compare(quillon.autoclose, data.autoclose)
        }

        function test_staysOpen_data() {
            return [
                { tag: "Escape", escape: true },
                { tag: "click outside", escape: false },
            ]
        }

        function test_staysOpen(data) {
            const dialog = openOptions({})
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 4, 4)
            verify(dialog.visible)
            compare(events, [])
        }
    }
}
