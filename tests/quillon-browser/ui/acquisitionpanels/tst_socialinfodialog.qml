import QtQuick
import QtQuick.Controls
import QtTest
import QtWebEngine
import ThemeTesting
import "qrc:/"

// The dialog as the acquisition window hosts it: the real model reads the page of a real web
// view and the dialog is opened only once that reading has started. Each case makes a dialog
// of its own over a grey window, so that the modal dimming shows.
Item {
    id: host
    width: 1000
    height: 800

    Rectangle {
        anchors.fill: parent
        color: "#808080"
    }

    // The tab's page, in a corner the dialog of a large window leaves free.
    WebEngineView {
        id: view
        x: host.width - 100
        y: host.height - 60
        width: 100
        height: 60
        property url loadedUrl
        onLoadingChanged: request => {
            if (request.status === WebEngineView.LoadSucceededStatus)
                loadedUrl = request.url
        }
    }

    Component {
        id: dialogComponent
        SocialInfoDialog {}
    }

    SignalSpy {
        id: invalidatedSpy
        target: socialSite.model
        signalName: "invalidated"
    }

    ThemeCase {
        id: dialogCase
        name: "SocialInfoDialog"

        readonly property var model: socialSite.model

        ForensicPanelTheme { id: dark }
        ForensicPanelTheme { id: whiteTheme; screenshotMode: true }

        function initTestCase() {
            verify(socialSite.listening, "the platforms' server listens")
        }

        function init() {
            const window = host.Window.window
            window.width = 1000
            window.height = 800
            tryCompare(model, "busy", false, 10000)
            model.cancel()
            // A page held busy by an earlier case answers again.
            if (view.loadedUrl.toString() !== "") {
                let answered = false
                view.runJavaScript("1", () => { answered = true })
                tryVerify(() => answered, 30000, "the page answers")
            }
            invalidatedSpy.clear()
            systemClipboard.setText("clipboard before")
        }

        function load(url) {
            if (view.url.toString() !== url)
                view.url = url
            tryVerify(() => view.loadedUrl.toString() === url && !view.loading, 30000,
                      "loaded " + url)
        }

        function makeDialog(properties) {
            return createTemporaryObject(dialogComponent, host, properties || {})
        }

        // The host's way: the dialog opens only when the reading has started.
        function openReading(url, blockMs) {
            load(url)
            if (blockMs)
                view.runJavaScript("block(" + blockMs + ")")
            const dialog = makeDialog({ socialInfoModel: model })
            verify(model.inspect(view), "the reading starts")
            dialog.open()
            verify(dialog.visible)
            return dialog
        }

        // New rows all stand at the column's top until its next layout: the result is shown
        // once they stand one below the other.
        function openResult(url) {
            const dialog = openReading(url)
            tryCompare(model, "busy", false, 30000)
            tryCompare(dialog, "opened", true)
            tryVerify(() => {
                const rows = shownRows(dialog)
                return rows.length === model.rows.length
                        && rows.every((row, i) => i === 0 || row.y > rows[i - 1].y)
            }, 5000, "the reading's rows laid out")
            return dialog
        }

        function part(dialog, objectName) {
            const found = findChild(dialog.contentItem, objectName)
            verify(found, objectName)
            return found
        }

        function rowsColumn(dialog) {
            return part(dialog, "socialInfoRows").contentItem.children[0]
        }

        // The rows drawn, top to bottom.
        function shownRows(dialog) {
            const column = rowsColumn(dialog)
            const rows = []
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].modelData !== undefined)
                    rows.push(column.children[i])
            }
            return rows.sort((a, b) => a.y - b.y)
        }

        function fieldOf(row) { return findChild(row, "socialInfoField") }
        function valueOf(row) { return findChild(row, "socialInfoValue") }

        function rowWithField(dialog, field) {
            const found = shownRows(dialog).find(row => fieldOf(row).text === field)
            verify(found, "a row " + field)
            return found
        }

        function readingRow(dialog) {
            return part(dialog, "socialInfoBusy").parent
        }

        function header(dialog) {
            return part(dialog, "socialInfoTableHeader")
        }

        function test_sizeAndPlace_data() {
            return [
                { tag: "1000 x 800", window: [1000, 800], rect: [120, 90, 760, 620] },
                { tag: "700 x 500", window: [700, 500], rect: [16, 16, 668, 468] },
                { tag: "20 x 20", window: [20, 20], rect: [10, 10, 0, 0] },
                { tag: "odd free space rounds up", window: [801, 653], rect: [21, 17, 760, 620] }
            ]
        }

        // Centred on the window's overlay, 16 px from its edges at most 760 x 620.
        function test_sizeAndPlace(data) {
            const window = host.Window.window
            window.width = data.window[0]
            window.height = data.window[1]
            const dialog = makeDialog()
            dialog.open()
            tryCompare(dialog, "opened", true)
            compare(dialog.parent, Overlay.overlay, "on the overlay")
            tryCompare(Overlay.overlay, "width", data.window[0])
            tryCompare(Overlay.overlay, "height", data.window[1])
            compare([dialog.x, dialog.y, dialog.width, dialog.height], data.rect)
            const corner = dialog.background.mapToItem(null, 0, 0)
            compare([corner.x, corner.y], [data.rect[0], data.rect[1]], "drawn there")
            verify(dialog.contentItem.width >= 0 && dialog.contentItem.height >= 0)
        }

        function test_columnWidths_data() {
            return [
                { tag: "table 300", table: 300, field: 84 },
                { tag: "table 100", table: 100, field: 60 },
                { tag: "table 800", table: 800, field: 160 },
                { tag: "table 20", table: 20, field: 60 }
            ]
        }

        // 28 % of the table within 60 and 160; the header's labels stand above the rows'
        // columns and no width goes below zero.
        function test_columnWidths(data) {
            const window = host.Window.window
            window.width = 1000
            window.height = 800
            const dialog = openResult(socialSite.postUrl)
            dialog.width = data.table + 2 * dialog.padding
            const table = part(dialog, "socialInfoTable")
            tryCompare(table, "width", data.table)
            compare(table.fieldWidth, data.field)
            const head = header(dialog)
            const fieldLabel = head.children[0]
            const valueLabel = head.children[1]
            compare(fieldLabel.text, "Field")
            compare(valueLabel.text, "Value")
            compare(fieldLabel.x, 12)
            compare(fieldLabel.width, Math.max(0, data.field - 18))
            compare(valueLabel.x, data.field)
            compare(valueLabel.width, Math.max(0, data.table - data.field - 40))
            const rows = shownRows(dialog)
            verify(rows.length > 0)
            for (const row of rows) {
                compare(fieldOf(row).width, Math.max(0, data.field - 18), "label width")
                const value = valueOf(row)
                compare(value.mapToItem(table, 0, 0).x, valueLabel.mapToItem(table, 0, 0).x,
                        "value under its label")
                compare(value.width, Math.max(0, data.table - data.field - 40), "value width")
            }
        }

        function test_states_data() {
            return [
                { tag: "busy", url: socialSite.postUrl, block: 3000, busy: true, error: "" },
                { tag: "error", url: socialSite.plainUrl, busy: false, rows: false,
                  error: "Social information is not available for this page." },
                { tag: "error and rows", url: socialSite.profileUrl, busy: false, rows: true,
                  error: "Social information could not be read." },
                { tag: "post not found", url: socialSite.unknownPostUrl, busy: false, rows: true,
                  error: "No matching social post metadata was found." },
                { tag: "rows", url: socialSite.postUrl, busy: false, rows: true, error: "" },
                { tag: "empty", url: socialSite.postUrl, cancelled: true, busy: false,
                  rows: false, error: "" },
                { tag: "no model", busy: false, rows: false, error: "" }
            ]
        }

        // What shows for each state of the model: the reading row, the error line and the
        // rows, the header always.
        function test_states(data) {
            let dialog
            if (!data.url) {
                dialog = makeDialog()
                dialog.open()
            } else if (data.busy) {
                dialog = openReading(data.url, data.block)
            } else {
                dialog = openResult(data.url)
            }
            if (data.cancelled)
                model.cancel()
            if (!data.busy)
                tryCompare(dialog, "opened", true)
            compare(dialog.busy, data.busy, "busy")
            compare(dialog.errorText, data.error)
            compare(readingRow(dialog).visible, data.busy, "reading row")
            compare(part(dialog, "socialInfoBusy").running, data.busy, "indicator running")
            const errorLine = part(dialog, "socialInfoError")
            compare(errorLine.visible, data.error !== "", "error line")
            compare(errorLine.text, data.error)
            verify(header(dialog).visible)
            const rows = shownRows(dialog)
            if (data.busy) {
                compare(rows.length, 0, "no rows while busy")
            } else {
                const expected = data.url ? model.rows : []
                compare(rows.length > 0, data.rows, "rows shown")
                compare(rows.map(row => [fieldOf(row).text, valueOf(row).text]),
                        expected.map(row => [row.field, row.value]), "the model's rows")
            }
            if (data.error !== "" && data.rows) {
                const table = part(dialog, "socialInfoTable")
                verify(errorLine.mapToItem(null, 0, errorLine.height).y
                       <= table.mapToItem(null, 0, 0).y, "error above the table")
            }
            const bar = part(dialog, "socialInfoScrollBar")
            compare(bar.visible, false, "the rows fit: no scroll bar")
            const image = grabScene()
            if (data.busy) {
                // The indicator fades in as it starts.
                const indicator = part(dialog, "socialInfoBusy")
                tryCompare(indicator.contentItem, "opacity", 1)
                verify(model.busy, "still reading")
                const shown = grabScene()
                // Its small dots fade in turn and never all show the full colour.
                expectShown(shown, indicator, Qt.rect(0, 0, 28, 28), dark.accent, "indicator", 48)
                keep(shown, "socialinfo-busy.png")
            } else {
                keep(image, "socialinfo-" + data.tag.replace(/ /g, "-") + ".png")
            }
            if (errorLine.visible) {
                expectTextColour(image, errorLine, Qt.rect(0, 0, errorLine.width,
                                                           errorLine.height),
                                 dark.errorTextSoft, "error line")
            }
            // The same state in the screenshot palette, without reopening.
            dialog.screenshotMode = true
            const white = grabScene()
            if (errorLine.visible) {
                expectTextColour(white, errorLine, Qt.rect(0, 0, errorLine.width,
                                                           errorLine.height),
                                 whiteTheme.errorTextSoft, "error line")
            }
            keep(white, "socialinfo-" + data.tag.replace(/ /g, "-") + "-screenshot.png")
            if (data.busy) {
                dialog.close()
                tryCompare(model, "busy", false, 30000)
                compare(model.rows, [], "the dropped reading's rows")
                compare(model.error, "", "the dropped reading's error")
            }
        }

        function test_longValuesBreakInTheirColumn_data() {
            return [
                { tag: "wide window", window: 1000 },
                { tag: "narrow window", window: 420 }
            ]
        }

        // A long name without a blank breaks anywhere in the Value column and its row grows;
        // labels wrap in theirs; nothing scrolls sideways.
        function test_longValuesBreakInTheirColumn(data) {
            host.Window.window.width = data.window
            const dialog = openResult(socialSite.longPostUrl)
            const flick = part(dialog, "socialInfoRows")
            const row = rowWithField(dialog, "Username")
            const value = valueOf(row)
            compare(value.text, row.modelData.value)
            verify(value.text.indexOf(socialSite.longAuthor) >= 0, "the long name: " + value.text)
            verify(value.lineCount > 3, "broken into lines: " + value.lineCount)
            verify(value.contentWidth <= value.width + 0.5, "within its column")
            for (const each of shownRows(dialog)) {
                compare(each.height, Math.max(fieldOf(each).height, valueOf(each).contentHeight)
                        + 20, fieldOf(each).text + " row height")
            }
            verify(row.height > value.font.pixelSize * 3 + 20, "the row grew")
            compare(flick.contentWidth, flick.width, "no horizontal scrolling")
            compare(flick.flickableDirection, Flickable.VerticalFlick)
            compare(flick.boundsBehavior, Flickable.StopAtBounds)
            const bar = part(dialog, "socialInfoScrollBar")
            compare(bar.visible, flick.contentHeight > flick.height, "scroll bar as needed")
            if (bar.visible) {
                compare(bar.width, 12)
                compare(bar.mapToItem(flick, bar.width, 0).x, flick.width, "along its right edge")
                bar.position = 1 - bar.size
                tryCompare(flick, "contentY", flick.contentHeight - flick.height)
                keep(grabScene(), "socialinfo-long-scrolled.png")
            }
            if (data.window < 500) {
                verify(shownRows(dialog).some(each => fieldOf(each).lineCount > 1),
                       "a label wraps in the narrow Field column")
            }
        }

        // Names from the page are plain text: their markup shows as written.
        function test_markupShownAsWritten() {
            const dialog = openResult(socialSite.markupPostUrl)
            const row = rowWithField(dialog, "Username")
            const value = valueOf(row)
            const shown = row.modelData.value
            verify(shown.indexOf(socialSite.markupAuthor) >= 0, "the model's value: " + shown)
            compare(value.textFormat, TextEdit.PlainText)
            compare(value.getText(0, value.length), shown)
            compare(value.length, shown.length)
        }

        function test_alternatingFills_data() {
            return [
                { tag: "normal", screenshot: false, theme: dark },
                { tag: "screenshot", screenshot: true, theme: whiteTheme }
            ]
        }

        // Rows at even positions on the table's surface, odd ones on the alternate fill.
        function test_alternatingFills(data) {
            const dialog = openResult(socialSite.postUrl)
            dialog.screenshotMode = data.screenshot
            const rows = shownRows(dialog)
            verify(rows.length >= 3, "three rows at least")
            const image = grabScene()
            tolerance = 1
            for (let i = 0; i < 3; ++i) {
                const fill = i % 2 === 0 ? data.theme.surface : data.theme.alternateRow
                compare(rows[i].color, fill, "row " + i)
                expectPixel(image, rows[i], 4, rows[i].height / 2, fill, "row " + i)
                expectPixel(image, rows[i], rows[i].width / 2, rows[i].height - 1,
                            data.theme.divider, "row " + i + " divider")
            }
            tolerance = 6
        }

        function openCopyMenu(value) {
            mousePress(value, 4, 4, Qt.RightButton)
            mouseRelease(value, 4, 4, Qt.RightButton)
            const menu = findChild(value, "readOnlyCopyMenu")
            verify(menu, "the value's copy menu")
            tryCompare(menu, "opened", true)
            // The list lays its entry out after the menu has opened.
            tryVerify(() => menu.height > menu.topPadding + menu.bottomPadding)
            return menu
        }

        function copyFrom(menu) {
            const item = menu.itemAt(0)
            compare(item.text, "Copy")
            verify(item.enabled, "Copy enabled")
            mouseClick(item)
            tryCompare(menu, "visible", false)
        }

        // Without a selection the menu selects the whole value; with one it copies just that.
        function test_copyValue() {
            const dialog = openResult(socialSite.postUrl)
            const value = valueOf(rowWithField(dialog, "Document URL"))
            compare(value.selectedText, "")
            copyFrom(openCopyMenu(value))
            compare(systemClipboard.text(), socialSite.postUrl, "the whole value")

            value.select(8, 22)
            const part = value.selectedText
            compare(part, socialSite.postUrl.substring(8, 22))
            copyFrom(openCopyMenu(value))
            compare(value.selectedText, part, "the selection stays")
            compare(systemClipboard.text(), part, "the selected part")
            const label = fieldOf(rowWithField(dialog, "Document URL"))
            compare(label.textFormat, Text.PlainText)
            verify(!("selectByMouse" in label), "labels cannot be selected")
        }

        function test_closingCancels_data() {
            return [
                { tag: "Escape while busy", busy: true, route: "escape" },
                { tag: "Escape", busy: false, route: "escape" },
                { tag: "dismiss button", busy: false, route: "socialInfoDismiss" },
                { tag: "Close button", busy: false, route: "socialInfoClose" },
                { tag: "Close button while busy", busy: true, route: "socialInfoClose" }
            ]
        }

        // Every way of closing drops the reading: its rows and error are empty at once and
        // stay so when an abandoned reading ends.
        function test_closingCancels(data) {
            const dialog = data.busy ? openReading(socialSite.unknownPostUrl, 3000)
                                     : openResult(socialSite.unknownPostUrl)
            tryCompare(dialog, "opened", true)
            compare(model.busy, data.busy, "busy when closing")
            if (!data.busy) {
                verify(model.rows.length > 0, "rows before closing")
                verify(model.error !== "", "error before closing")
            }
            if (data.route === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(part(dialog, data.route))
            tryCompare(dialog, "visible", false)
            compare(model.rows, [])
            compare(model.error, "")
            tryCompare(model, "busy", false, 30000)
            compare(model.rows, [], "no rows after the reading ends")
            compare(model.error, "", "no error after the reading ends")
            compare(invalidatedSpy.count, 0)
        }

        // A navigation of the tab while the rows show withdraws them and closes the dialog.
        function test_navigationCloses() {
            const dialog = openResult(socialSite.postUrl)
            verify(shownRows(dialog).length > 0)
            view.url = socialSite.profileUrl
            tryCompare(dialog, "visible", false, 30000)
            compare(invalidatedSpy.count, 1)
            compare(model.rows, [])
            compare(model.error, "")
            tryVerify(() => view.loadedUrl.toString() === socialSite.profileUrl, 30000)
        }

        // Clicking outside the dialog does not close it.
        function test_outsideClickKeepsItOpen() {
            const dialog = openResult(socialSite.postUrl)
            mouseClick(host, 5, 5)
            verify(dialog.visible)
            verify(model.rows.length > 0)
        }

        function test_palettes_data() {
            return [
                { tag: "normal", screenshot: false, theme: dark,
                  overlay: over("#808080", "#B306111F") },
                { tag: "screenshot", screenshot: true, theme: whiteTheme, overlay: "#808080" }
            ]
        }

        // Every colour from the dialog's theme, switched while it stays open.
        function test_palettes(data) {
            const dialog = openResult(socialSite.postUrl)
            const closed = []
            dialog.closed.connect(() => closed.push(true))
            dialog.screenshotMode = data.screenshot
            const t = data.theme
            const image = grabScene()
            expectPixel(image, host, 5, 5, data.overlay, "modal overlay")
            const bg = dialog.background
            expectPixel(image, bg, 6, bg.height / 2, t.panelBackground, "background")
            expectPixel(image, bg, 0, bg.height / 2, t.border, "dialog border")
            const table = part(dialog, "socialInfoTable")
            expectPixel(image, table, 0, table.height / 2, t.softBorder, "table border")
            expectPixel(image, table, table.width - 4, table.height / 2, t.surface,
                        "table surface")
            const head = header(dialog)
            expectPixel(image, head, head.width / 2, 2, t.headerSurface, "header")
            expectTextColour(image, head, Qt.rect(0, 0, head.width, head.height), t.mutedText,
                             "column labels")
            const row = rowWithField(dialog, "Document URL")
            expectTextColour(image, fieldOf(row), Qt.rect(0, 0, 60, 14), t.secondaryText,
                             "row label")
            expectTextColour(image, valueOf(row), Qt.rect(0, 0, 200, 14), t.valueText,
                             "row value")
            const closeButton = part(dialog, "socialInfoClose")
            expectPixel(image, closeButton, 10, closeButton.height / 2, t.buttonSurface,
                        "Close button")
            expectPixel(image, closeButton, closeButton.width / 2, 0, t.border,
                        "Close button border")
            // The label keeps the default font, whose thin strokes never quite reach black.
            expectShown(image, closeButton, Qt.rect(20, 5, 60, 24), t.primaryText, "Close label",
                        40)
            const dismiss = part(dialog, "socialInfoDismiss")
            expectPixel(image, dismiss, 2, 2, t.panelBackground, "dismiss button at rest")
            expectTextColour(image, dismiss, Qt.rect(4, 4, 24, 24), t.primaryText, "the cross")
            keep(image, "socialinfo-palette-" + data.tag + ".png")

            // The cross hovered: its fill and its tool tip, in the same palette.
            mouseMove(dismiss, 16, 16)
            const tip = findChild(dismiss, "rrToolTip")
            verify(tip, "the dismiss button's tool tip")
            tryCompare(tip, "opened", true, 5000)
            compare(tip.text, "Close")
            compare(tip.screenshotMode, data.screenshot)
            const hovered = grabScene()
            expectPixel(hovered, dismiss, 2, 16, t.hoverSurface, "dismiss button hovered")
            keep(hovered, "socialinfo-palette-" + data.tag + "-hovered.png")
            mouseMove(host, 5, 5)
            compare(closed.length, 0, "never closed")
        }

        function test_focusFrames_data() {
            return [
                { tag: "dismiss by Tab", name: "socialInfoDismiss", tabs: 1, framed: true },
                { tag: "Close by Tab", name: "socialInfoClose", tabs: 2, framed: true },
                { tag: "dismiss by click", name: "socialInfoDismiss", framed: false },
                { tag: "Close by click", name: "socialInfoClose", framed: false }
            ]
        }

        // Both buttons take the focus; its frame shows only when the keyboard brought it.
        function test_focusFrames(data) {
            const dialog = openResult(socialSite.postUrl)
            const button = part(dialog, data.name)
            if (data.framed) {
                for (let i = 0; i < data.tabs; ++i)
                    keyClick(Qt.Key_Tab)
            } else {
                // A press and a release outside: the focus stays and nothing is clicked.
                mousePress(button, 2, 2)
                mouseMove(host, 5, 5)
                mouseRelease(host, 5, 5)
            }
            tryCompare(button, "activeFocus", true)
            compare(button.visualFocus, data.framed)
            compare(button.background.border.color, data.framed
                    ? dark.accent : (data.name === "socialInfoClose" ? dark.border
                                                                        : Qt.color("transparent")))
            verify(dialog.visible, "still open")
        }

        // The cross's tool tip shows while it is hovered; its click dismisses the tip first.
        function test_dismissHidesItsTip() {
            const dialog = openResult(socialSite.postUrl)
            const dismiss = part(dialog, "socialInfoDismiss")
            const tip = findChild(dismiss, "rrToolTip")
            mouseMove(dismiss, 16, 16)
            tryCompare(tip, "opened", true, 5000)
            const tipBox = tip.background.mapToItem(null, 0, 0)
            const crossBox = dismiss.mapToItem(null, 0, 0)
            verify(tipBox.y + tip.height <= crossBox.y, "above the cross")
            mouseClick(dismiss, 16, 16)
            compare(tip.dismissedUntilNextHover, true)
            tryCompare(dialog, "visible", false)
            tryCompare(tip, "visible", false)
            compare(model.rows, [])
        }

        // The dialog takes the focus; the cross names itself for assistive tools; both buttons take
        // the focus by Tab and click.
        function test_dismissButtonAccessibleName() {
            const dialog = makeDialog()
            dialog.open()
            tryCompare(dialog, "activeFocus", true)
            const dismiss = part(dialog, "socialInfoDismiss")
            compare(dismiss.text, "\u00D7")
            compare(dismiss.Accessible.name, "Close")
            compare(dismiss.focusPolicy, Qt.StrongFocus)
            compare(part(dialog, "socialInfoClose").focusPolicy, Qt.StrongFocus)
            compare(dialog.closePolicy, Popup.CloseOnEscape)
        }
    }
}
