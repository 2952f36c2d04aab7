import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 760
    height: 480
    color: "#0A182B"

    Component {
        id: optionsComponent
        CrawlerOptions {}
    }

    DialogCase {
        name: "CrawlerOptions"

        readonly property var modeNames: ["crawlerOptionsLinks", "crawlerOptionsClicker",
            "crawlerOptionsCollect"]

        function crawlerMode() {
            return [quillon.crawler.isClicker, quillon.crawler.collectUrls]
        }

        function setCrawlerMode(mode) {
            quillon.crawler.isClicker = mode[0]
            quillon.crawler.collectUrls = mode[1]
        }

        function openOptions() {
            return openDialog(optionsComponent, {}, ["ok"])
        }

        function choose(dialog, objectName) {
            const button = part(dialog, objectName)
            mouseClick(button, 8, button.height / 2)
            verify(button.checked)
        }

        // OK writes the mode into the real crawler, whatever it held, and then says ok.
        function test_modes_data() {
            return [
                { tag: "Crawler", choice: "crawlerOptionsLinks", before: [true, true],
                  after: [false, false] },
                { tag: "Multipage Sites Crawler", choice: "crawlerOptionsClicker",
                  before: [false, true], after: [true, false] },
                { tag: "Multipage Products Sites Crawler", choice: "crawlerOptionsCollect",
                  before: [false, false], after: [true, true] },
            ]
        }

        function test_modes(data) {
            setCrawlerMode(data.before)
            const dialog = openOptions()
            let modeAtOk
            dialog.ok.connect(function () { modeAtOk = crawlerMode() })
            choose(dialog, data.choice)
            for (const name of modeNames)
                compare(part(dialog, name).checked, name === data.choice, name)
            click(part(dialog, "crawlerOptionsOk"))
            compare(events, [event("ok"), event("closed")])
            compare(modeAtOk, data.after)
            compare(crawlerMode(), data.after)
        }

        // Each opening, of a new dialog or the same one again, starts at "Crawler".
        function test_everyOpeningStartsAtCrawler() {
            const first = openOptions()
            choose(first, "crawlerOptionsCollect")
            click(part(first, "crawlerOptionsOk"))
            verify(part(openOptions(), "crawlerOptionsLinks").checked)
            const again = openOptions()
            choose(again, "crawlerOptionsClicker")
            click(part(again, "crawlerOptionsCancel"))
            again.open()
            tryCompare(again, "opened", true)
            verify(part(again, "crawlerOptionsLinks").checked)
            verify(!part(again, "crawlerOptionsClicker").checked)
        }

        function test_cancelKeepsTheMode_data() {
            return [
                { tag: "clicker kept", before: [true, false], choice: "crawlerOptionsCollect" },
                { tag: "collector kept", before: [true, true], choice: "crawlerOptionsLinks" },
            ]
        }

        function test_cancelKeepsTheMode(data) {
            setCrawlerMode(data.before)
            const dialog = openOptions()
            choose(dialog, data.choice)
            click(part(dialog, "crawlerOptionsCancel"))
            compare(events, [event("closed")])
            compare(crawlerMode(), data.before)
        }

        function test_staysOpen_data() {
            return [
                { tag: "Escape", escape: true },
                { tag: "click beside", escape: false },
            ]
        }

        function test_staysOpen(data) {
            const dialog = openOptions()
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 4, root.height / 2)
            verify(dialog.visible)
            compare(events, [])
        }

        // Each mode explains itself below its button while the pointer is over it.
        function test_toolTips_data() {
            return modeNames.map(name => ({ tag: name, name: name }))
        }

        function test_toolTips(data) {
            const dialog = openOptions()
            const button = part(dialog, data.name)
            mouseMove(button, 30, button.height / 2)
            const tip = findChild(dialog, data.name + "ToolTip")
            verify(tip)
            tryCompare(tip, "opened", true)
            verify(tip.text.length > 0)
            const tipTop = tip.contentItem.mapToItem(button, 0, 0).y
            verify(tipTop > button.height, "shown below at " + tipTop)
            keep(grabScene(), "crawleroptions-" + data.name + ".png")
        }

        function test_layout() {
            const dialog = openOptions()
            compare(dialog.width, 460)
            compare(dialog.x, Math.round((root.width - 460) / 2))
            const image = grabScene()
            keep(image, "crawleroptions.png")
            const ok = part(dialog, "crawlerOptionsOk")
            const cancel = part(dialog, "crawlerOptionsCancel")
            verify(ok.mapToItem(dialog.contentItem, 0, 0).x
                   < cancel.mapToItem(dialog.contentItem, 0, 0).x, "OK before CANCEL")
            expectPixel(image, ok, 4, ok.height / 2, "#F9C712", "OK")
            expectPixel(image, cancel, 4, cancel.height / 2, "#14243A", "CANCEL")
        }
    }
}
