import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 480
    height: 300
    color: "#0A182B"

    readonly property string video: "/case/evidence/video-1.mp4"
    readonly property string screenshot: "/case/evidence/screenshot-2.png"
    // The owner's answers, which the cases change. Like the controller's, they notify nothing.
    readonly property var owner: ({ existing: [], unencryptedAllowed: [] })

    function ownerExists(path) { return owner.existing.indexOf(path) >= 0 }
    function ownerAllowsUnencrypted(path) { return owner.unencryptedAllowed.indexOf(path) >= 0 }

    // The file row the owner opens the menu from.
    Rectangle {
        id: row
        x: 20; y: 30; width: 300; height: 24
        color: "#10233C"
    }

    ReviewFileMenu {
        id: menu
    }

    SignalSpy { id: downloads; target: menu; signalName: "downloadRequested" }
    SignalSpy { id: unencrypted; target: menu; signalName: "unencryptedDownloadRequested" }

    ThemeCase {
        name: "ReviewFileMenu"

        readonly property var download: menu.itemAt(0)
        readonly property var unencryptedEntry: menu.itemAt(1)

        function init() {
            root.owner.existing = [root.video, root.screenshot]
            root.owner.unencryptedAllowed = [root.video]
            menu.fileExists = root.ownerExists
            menu.canDownloadUnencrypted = root.ownerAllowsUnencrypted
            downloads.clear()
            unencrypted.clear()
        }

        function cleanup() {
            menu.close()
            tryCompare(menu, "visible", false)
            tryCompare(menu, "sourcePath", "")
        }

        function open(path, available, allow) {
            menu.openForFile(path, available, row, 40, 12, allow)
            tryCompare(menu, "opened", true)
            // The list lays its entries out after the menu has opened.
            tryVerify(() => menu.height > menu.topPadding + menu.bottomPadding)
        }

        function signalled(spy) {
            let paths = []
            for (let i = 0; i < spy.count; ++i)
                paths.push(spy.signalArguments[i][0])
            return paths
        }

        // A disabled entry takes the click and leaves the menu open.
        function choose(entry) {
            const enabled = entry.enabled
            mouseClick(entry)
            if (!enabled) {
                wait(0)
                verify(menu.opened, "a disabled entry closes nothing")
                keyClick(Qt.Key_Escape)
            }
            tryCompare(menu, "visible", false)
        }

        function test_entries_data() {
            const allowed = [true, true]
            const downloadOnly = [true, false]
            const disabled = [false, false]
            return [
                { tag: "available, unencrypted allowed", path: root.video, available: true,
                  allow: true, usable: allowed },
                { tag: "available, unencrypted not asked", path: root.video, available: true,
                  usable: downloadOnly },
                { tag: "unencrypted asked with 1", path: root.video, available: true, allow: 1,
                  usable: downloadOnly },
                { tag: "owner refuses unencrypted", path: root.screenshot, available: true,
                  allow: true, usable: downloadOnly },
                { tag: "no canDownloadUnencrypted", path: root.video, available: true, allow: true,
                  noUnencryptedTest: true, usable: downloadOnly },
                { tag: "path given as url", path: Qt.url("file://" + root.video), available: true,
                  usable: downloadOnly, captured: "file://" + root.video, exists: true },
                { tag: "empty path", path: "", available: true, allow: true, usable: disabled },
                { tag: "missing path", path: undefined, available: true, allow: true,
                  usable: disabled },
                { tag: "available 1", path: root.video, available: 1, allow: true,
                  usable: disabled },
                { tag: "available \"true\"", path: root.video, available: "true", allow: true,
                  usable: disabled },
                { tag: "file missing", path: "/case/evidence/gone.mp4", available: true,
                  allow: true, usable: disabled },
                { tag: "no fileExists", path: root.video, available: true, allow: true,
                  noExistsTest: true, usable: disabled },
            ]
        }
        function test_entries(data) {
            const captured = data.captured !== undefined ? data.captured
                                                         : data.path === undefined ? "" : data.path
            if (data.exists)
                root.owner.existing = [captured]
            if (data.noExistsTest)
                menu.fileExists = null
            if (data.noUnencryptedTest)
                menu.canDownloadUnencrypted = null
            open(data.path, data.available, data.allow)
            compare(menu.sourcePath, captured)
            compare([download.objectName, unencryptedEntry.objectName],
                    ["reviewFileDownload", "reviewFileDownloadUnencrypted"])
            compare([download.text, unencryptedEntry.text], ["Download", "Download unencrypted"])
            compare([download.enabled, unencryptedEntry.visible && unencryptedEntry.enabled],
                    data.usable)
            compare(unencryptedEntry.visible, data.usable[1], "a withheld entry is hidden")
            tryCompare(menu, "height", 12 + (data.usable[1] ? 60 : 30), 5000,
                       "its space collapses")
            const name = data.tag.replace(/[ ,"]+/g, "-").replace(/-$/, "")
            keep(grabScene(), "reviewfilemenu-" + name + ".png")

            choose(data.usable[1] ? unencryptedEntry : download)
            compare(downloads.count, data.usable[0] && !data.usable[1] ? 1 : 0)
            compare(unencrypted.count, data.usable[1] ? 1 : 0)
            const spy = data.usable[1] ? unencrypted : downloads
            if (spy.count)
                compare(spy.signalArguments[0][0], captured, "the captured path")
        }

        function test_opensAtThePointOfTheAnchor() {
            open(root.video, true, true)
            const place = menu.background.mapToItem(null, 0, 0)
            compare(Qt.point(place.x, place.y), row.mapToItem(null, 40, 12))
        }

        function test_checkedAgainAtChoice_data() {
            return [
                { tag: "file removed while open", entry: 0,
                  change: () => root.owner.existing = [] },
                { tag: "file removed, unencrypted chosen", entry: 1,
                  change: () => root.owner.existing = [] },
                { tag: "permission withdrawn", entry: 1,
                  change: () => root.owner.unencryptedAllowed = [] },
                { tag: "unencrypted test taken away", entry: 1,
                  change: () => menu.canDownloadUnencrypted = null },
            ]
        }
        function test_checkedAgainAtChoice(data) {
            open(root.video, true, true)
            data.change()
            const entry = menu.itemAt(data.entry)
            verify(entry.enabled, "the entry stays enabled")
            choose(entry)
            compare([downloads.count, unencrypted.count], [0, 0])
        }

        // The row selection moving on while the menu is open changes nothing it acts on.
        function test_capturedPathOutlivesTheClose() {
            let selectedRow = root.video
            open(selectedRow, true, true)
            selectedRow = root.screenshot
            menu.close()
            verify(!menu.visible)
            menu.downloadCurrentFile()
            menu.downloadUnencryptedFile()
            compare(signalled(downloads), [root.video])
            compare(signalled(unencrypted), [root.video])
            tryCompare(menu, "sourcePath", "")
            verify(!menu.sourceAvailable)
            verify(!menu.secureDownload)
        }

        function test_reopenRightAfterCloseKeepsTheNewFile() {
            open(root.video, true, true)
            let reopened = false
            const reopen = () => {
                if (!reopened) {
                    reopened = true
                    menu.openForFile(root.screenshot, true, row, 40, 60)
                }
            }
            menu.closed.connect(reopen)
            menu.close()
            tryVerify(() => reopened)
            menu.closed.disconnect(reopen)
            tryCompare(menu, "opened", true)
            wait(0)
            compare(menu.sourcePath, root.screenshot)
            verify(menu.sourceAvailable)
            verify(!menu.secureDownload)
            choose(download)
            compare(signalled(downloads), [root.screenshot])
        }
    }
}
