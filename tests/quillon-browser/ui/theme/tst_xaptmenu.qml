import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 400
    height: 320
    color: "#404040"

    readonly property color menuFill: "#08172B"

    XAPTMenu {
        id: menu
        XAPTMenuItem { id: back; text: "Back" }
        XAPTMenuItem { text: "Forward" }
        XAPTMenuSeparator { id: firstSeparator }
        XAPTMenuItem { id: openLink; text: "Open link in new window" }
        XAPTMenuItem { id: copyLink; text: "Copy link address" }
        XAPTMenuSeparator { id: linkSeparator }
        XAPTMenuItem { id: saveImage; text: "Save image"; enabled: false }
    }

    ThemeCase {
        name: "XAPTMenu"

        function init() {
            for (const entry of [openLink, copyLink, linkSeparator])
                entry.visible = true
            back.text = "Back"
            menu.popup(root, 20, 20)
            tryCompare(menu, "opened", true)
            // The list lays its entries out after the menu has opened.
            tryVerify(() => menu.height > menu.topPadding + menu.bottomPadding)
        }

        function cleanup() {
            mouseMove(root, root.width - 1, root.height - 1)
            saveImage.highlighted = false
            menu.close()
            tryCompare(menu, "visible", false)
        }

        function test_shortEntries() {
            const image = grabScene()
            keep(image, "xaptmenu-open.png")
            compare(menu.width, 220)
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                const separator = entry === firstSeparator || entry === linkSeparator
                compare(Qt.size(entry.width, entry.height), Qt.size(208, separator ? 9 : 30),
                        entry.text || "separator")
            }
            compare(menu.height, 12 + 5 * 30 + 2 * 9)

            const background = menu.background
            expectPixel(image, background, 3, background.height / 2, root.menuFill, "fill")
            expectPixel(image, background, 0, background.height / 2, "#315783", "border")
            expectPixel(image, background, 0, 0, root.color, "rounded corner")
        }

        function test_hiddenEntriesTakeNoHeight() {
            const fullHeight = menu.height
            for (const entry of [openLink, copyLink, linkSeparator])
                entry.visible = false
            tryCompare(menu, "height", fullHeight - 69)
            compare([openLink.height, copyLink.height, linkSeparator.height], [0, 0, 0])
            keep(grabScene(), "xaptmenu-link-entries-hidden.png")
        }

        function test_longLabelWidensMenu() {
            back.text = "Search the web for the selected text in a new background window"
            const entryWidth = back.contentItem.implicitWidth + 24
            verify(entryWidth > 190)
            tryCompare(menu, "width", Math.min(entryWidth + 12, root.width - 8))
            const place = menu.background.mapToItem(null, 0, 0)
            verify(place.x >= 4 && place.x + menu.width <= root.width - 4,
                   "4 px from the window's edges")
            keep(grabScene(), "xaptmenu-long-label.png")
        }

        function test_entryColours_data() {
            const highlightFill = "#284A79"
            return [
                { tag: "resting", entry: back, hover: false, press: false,
                  label: "#D8E5F7", fill: root.menuFill, border: root.menuFill },
                { tag: "highlighted", entry: back, hover: true, press: false,
                  label: "#FFFFFF", fill: highlightFill, border: "#F9C712" },
                { tag: "pressed highlighted", entry: back, hover: true, press: true,
                  label: "#FFFFFF", fill: "#1B2D48", border: "#F9C712" },
                { tag: "disabled under the pointer", entry: saveImage, hover: true, press: false,
                  label: "#6E7E96", fill: root.menuFill, border: root.menuFill },
            ]
        }

        function test_entryColours(data) {
            const entry = data.entry
            if (data.hover)
                mouseMove(entry, entry.width / 2, entry.height / 2)
            if (data.press)
                mousePress(entry, entry.width / 2, entry.height / 2)
            if (entry.enabled)
                compare(entry.highlighted, data.hover)
            compare(entry.pressed, data.press)
            const image = grabScene()
            keep(image, "xaptmenuitem-" + data.tag.replace(/ /g, "-") + ".png")

            expectPixel(image, entry, 4, entry.height / 2, data.fill, "fill")
            expectPixel(image, entry, entry.width / 2, 0, data.border, "top border")
            expectTextColour(image, entry.contentItem,
                             Qt.rect(0, 0, entry.contentItem.width, entry.contentItem.height),
                             data.label, "label")
            compare(entry.contentItem.font.bold, entry.highlighted)
            if (data.press)
                mouseRelease(entry, entry.width / 2, entry.height / 2)
        }

        // The state order puts disabled first: a highlight given to a disabled entry by the
        // keyboard or a model shows nothing.
        function test_disabledNeverHighlighted() {
            saveImage.highlighted = true
            const image = grabScene()
            expectPixel(image, saveImage, 4, saveImage.height / 2, root.menuFill, "fill")
            expectPixel(image, saveImage, saveImage.width / 2, 0, root.menuFill, "no border")
            compare(saveImage.contentItem.color, Qt.color("#6E7E96"))
        }

        function test_separatorLine() {
            const image = grabScene()
            const line = over(root.menuFill, Qt.rgba(0x31 / 255, 0x57 / 255, 0x83 / 255, 0.75))
            const right = firstSeparator.width
            expectPixel(image, firstSeparator, 7, 4, root.menuFill, "left of the line")
            expectPixel(image, firstSeparator, 8, 4, line, "line start")
            expectPixel(image, firstSeparator, right - 9, 4, line, "line end")
            expectPixel(image, firstSeparator, right - 8, 4, root.menuFill, "right of the line")
            expectPixel(image, firstSeparator, right / 2, 3, root.menuFill, "above the line")
            expectPixel(image, firstSeparator, right / 2, 5, root.menuFill, "below the line")
        }
    }
}
