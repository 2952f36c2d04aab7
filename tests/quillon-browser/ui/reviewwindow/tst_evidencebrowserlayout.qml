// The EVIDENCES panel as the investigator meets it: its info rows, sort headers and pane titles,
// the error banner and the splits, the two lists' colours, tool tips and empty states, the file
// menu, the details column with its Save file button and preview, and hostile recorded texts.
// Over the real review model (richModel, folderlessModel) and, where the order of changes must
// be the case's own, the stand-in.
import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Item {
    id: root

    width: 1150
    height: 680

    property var panel: null
    property int previewCreations: 0
    property int previewDestructions: 0

    // Where the copy cases paste what "Copy" put on the clipboard.
    TextInput {
        id: sink
        width: 10
        height: 10
    }

    EvidenceModelStandIn {
        id: standIn
    }

    Component {
        id: panelComponent

        EvidenceBrowserPanel {
            width: root.width
            height: root.height
        }
    }

    // A preview that shows the file it is bound to and counts its lives.
    Component {
        id: countingPreview

        Rectangle {
            readonly property var file: root.panel ? root.panel.selectedFile : null
            readonly property alias shownName: previewName.text

            color: "#2A0F3D"
            Component.onCompleted: root.previewCreations += 1
            Component.onDestruction: root.previewDestructions += 1

            Text {
                id: previewName
                anchors.centerIn: parent
                text: parent.file ? parent.file.name : ""
                color: "#FFFFFF"
            }
        }
    }

    SignalSpy {
        id: downloads
        signalName: "downloadRequested"
    }

    SignalSpy {
        id: headerClicks
        signalName: "clicked"
    }

    ThemeCase {
        id: layoutCase

        name: "EvidenceBrowserLayout"

        readonly property color surface: "#071426"
        readonly property color header: "#142A4B"
        readonly property color border: "#315783"
        readonly property color text: "#D8E5F7"
        readonly property color muted: "#8AA0BF"
        readonly property color accent: "#F9C712"
        readonly property color band: "#10213A"
        readonly property color focusBlue: "#4A90E2"
        readonly property color selectedRow: "#213C66"
        readonly property color oddRow: "#0B1A2E"
        readonly property color unavailableName: "#FFB4AB"

        function init() {
            standIn.reset()
            richModel.selectEvidence("")
            folderlessModel.selectEvidence("")
            root.previewCreations = 0
            root.previewDestructions = 0
            downloads.clear()
            headerClicks.clear()
            mouseMove(root, root.width - 2, root.height - 2)
        }

        function cleanup() {
            root.panel = null
        }

        // ---- making and finding ----

        function make(model, settings) {
            const properties = Object.assign({ reviewModel: model, active: true }, settings || {})
            root.panel = createTemporaryObject(panelComponent, root, properties)
            verify(root.panel, "the panel")
            downloads.target = root.panel
            settle()
            return root.panel
        }

        // The splits and lists lay their items out when a frame is drawn: before it, the
        // pointer would land where nothing is yet.
        function settle() {
            verify(waitForRendering(root.panel), "a frame drawn")
        }

        // The rich model's panel once its first evidence's preferred file is selected.
        function makeRich(settings) {
            const made = make(richModel, settings)
            tryVerify(() => made.selectedFile !== null, 10000, "the first file selected")
            settle()
            return made
        }

        function item(name, within) {
            const found = findChild(within || root.panel, name)
            verify(found, name)
            return found
        }

        function listRow(listName, index) {
            const list = item(listName)
            list.positionViewAtIndex(index, ListView.Contain)
            const row = list.itemAtIndex(index)
            verify(row, listName + " row " + index)
            return row
        }

        function evidenceRow(index) { return listRow("evidenceBrowserEvidenceList", index) }
        function fileRow(index) { return listRow("evidenceBrowserFileList", index) }

        function evidencePosition(uid) {
            return root.panel.evidenceRows.findIndex(row => row.uid === uid)
        }

        function filePosition(name) {
            return root.panel.visibleFiles.findIndex(row => row.name === name)
        }

        // A click on the evidence row, then the model's files, as the investigator waits for.
        function chooseEvidence(uid) {
            const index = evidencePosition(uid)
            verify(index >= 0, uid + " listed")
            pointAndClick(evidenceRow(index), 30, 20)
            tryVerify(() => root.panel.modelEvidenceId === uid && !root.panel.modelLoading,
                      10000, uid + " selected and its files listed")
            settle()
        }

        function chooseRich(name) { chooseEvidence(evidenceFixture.ids[name]) }

        function chooseFile(name) {
            const index = filePosition(name)
            verify(index >= 0, name + " listed")
            pointAndClick(fileRow(index), 30, 16)
            compare(root.panel.selectedFile.name, name)
            settle()
        }

        // The pointer goes to the item before it clicks, as a hand moves it: the items under it
        // are hovered first and so also left when it moves on.
        function pointAndClick(target, x, y, button) {
            const at = Qt.point(x === undefined ? target.width / 2 : x,
                                y === undefined ? target.height / 2 : y)
            mouseMove(target, at.x, at.y)
            mouseClick(target, at.x, at.y, button === undefined ? Qt.LeftButton : button)
        }

        // The pointer away from every row, tool tip and handle.
        function park() {
            mouseMove(item("evidenceBrowserPreviewTitle"), 4, 4)
        }

        // The pointer leaves the item and comes back, so that its tool tip opens anew.
        function hoverForTip(target, tip, x, y) {
            park()
            tryCompare(tip, "visible", false)
            mouseMove(target, x, y)
            tryCompare(tip, "opened", true, 5000, tip.objectName + " opened")
        }

        function tipLines(tip) {
            return tip.contentItem.item.lineCount
        }

        function standInEvidence(uid, extra) {
            return Object.assign({ uid: uid, type: "WebPage", timeStamp: "", domain: "site.test",
                                   url: "https://site.test/" + uid, comment: "",
                                   commentAvailable: true }, extra || {})
        }

        function standInFile(name, extra) {
            return Object.assign({ name: name, displayName: name, path: "/case/" + name,
                                   relativePath: "Evidences/E/" + name, kind: "text",
                                   sizeBytes: 10, sizeDisplay: "10 bytes", available: true },
                                 extra || {})
        }

        // The stand-in's panel with its first evidence selected and, when given, its files.
        function makeStandIn(evidences, files, settings) {
            standIn.evidences = evidences
            const made = make(standIn, settings)
            if (files !== undefined) {
                tryVerify(() => standIn.loading)
                standIn.publish(files)
                if (files.length > 0)
                    tryVerify(() => made.selectedFile !== null)
                settle()
            }
            return made
        }

        function colourIs(actual, expected) { return Qt.colorEqual(actual, expected) }

        // ---- components ----

        function test_infoRowLineBreaks_data() {
            return [
                { tag: "CR LF", value: "one\r\ntwo", shown: "one two", lines: 2 },
                { tag: "LF", value: "one\ntwo", shown: "one two", lines: 2 },
                { tag: "CR", value: "one\rtwo", shown: "one two" },
                { tag: "line separator", value: "one\u2028two", shown: "one two", lines: 2 },
                { tag: "paragraph separator", value: "one\u2029two", shown: "one two" },
                { tag: "mixed", value: "a\r\nb\nc\u2028d", shown: "a b c d", lines: 4 },
                { tag: "one line", value: "plain", shown: "plain", lines: 1 },
            ]
        }
        function test_infoRowLineBreaks(data) {
            makeStandIn([standInEvidence("E-1", { url: data.value, comment: data.value })])
            tryVerify(() => root.panel.selectedEvidence !== null)
            for (const name of ["evidenceBrowserEvidenceUrl", "evidenceBrowserEvidenceComment"]) {
                const field = item(name)
                compare(field.text, data.shown, name + " on one line")
                const tip = item(name + "ToolTip")
                hoverForTip(field, tip, 20, field.height / 2)
                compare(tip.text, data.value, "the tool tip keeps the value")
                compare(tip.textFormat, Text.PlainText)
                // A lone CR or U+2029 stays in the text; the tip's text item breaks no line there.
                if (data.lines !== undefined)
                    compare(tipLines(tip), data.lines, "the tool tip's lines")
            }
        }

        function test_infoRowsWithoutValues() {
            makeStandIn([standInEvidence("E-1", { url: "" })])
            tryVerify(() => root.panel.selectedEvidence !== null)
            // The URL row has the dash; the comment row, empty, is hidden with its tip.
            const urlTip = item("evidenceBrowserEvidenceUrlToolTip")
            hoverForTip(item("evidenceBrowserEvidenceUrl"), urlTip, 10, 10)
            compare(urlTip.text, "\u2014")
            compare(item("evidenceBrowserEvidenceComment").text, "")
            verify(!item("evidenceBrowserEvidenceCommentRow").visible)
            verify(!item("evidenceBrowserEvidenceCommentToolTip").visible)
        }

        // A selection scrolled to the end of a long value, then a new value: shown from its start.
        function test_infoRowNewValueShowsFromStart_data() {
            return [
                { tag: "another evidence", change: () => pointAndClick(evidenceRow(1), 30, 20),
                  url: "https://other.test/" },
                { tag: "same evidence reloaded",
                  change: () => standIn.reload([standInEvidence("E-2",
                                                                { url: "https://new.test/" }),
                                                standInEvidence("E-1")]),
                  url: "https://new.test/" },
            ]
        }
        function test_infoRowNewValueShowsFromStart(data) {
            const longValue = "https://long.test/" + "segment/".repeat(60)
            makeStandIn([standInEvidence("E-2", { url: longValue }),
                         standInEvidence("E-1", { url: "https://other.test/" })])
            const field = item("evidenceBrowserEvidenceUrl")
            tryCompare(field, "text", longValue)
            const info = item("evidenceBrowserEvidenceInfo")
            compare(item("evidenceBrowserEvidenceUrlRow").width, info.width - 24,
                    "a long value never widens the row")
            verify(field.clip)
            mouseDrag(field, 4, field.height / 2, 60, 0)
            verify(field.selectedText.length > 0, "a drag selects")
            keyClick(Qt.Key_End, Qt.ShiftModifier)
            compare(field.selectionEnd, longValue.length, "the selection runs to the end")
            verify(field.positionToRectangle(0).x < 0, "the field scrolled to its cursor")
            data.change()
            tryCompare(field, "text", data.url)
            compare(field.selectedText, "")
            compare(field.cursorPosition, 0)
            compare(field.positionToRectangle(0).x, 0, "the value shows from its start")
        }

        function test_infoRowCopyThroughMenu() {
            makeRich()
            const field = item("evidenceBrowserEvidenceUrl")
            compare(field.text, "https://site.test/articles/1")
            const start = field.positionToRectangle(8)
            const end = field.positionToRectangle(17)
            mouseDrag(field, start.x + 1, field.height / 2, end.x - start.x, 0)
            const chosen = field.selectedText
            verify(chosen.length > 0 && chosen !== field.text, "part of the value selected")
            pointAndClick(field, end.x + 20, field.height / 2, Qt.RightButton)
            const menu = item("readOnlyCopyMenu", field)
            tryCompare(menu, "opened", true)
            tryVerify(() => menu.height > menu.topPadding + menu.bottomPadding)
            compare(field.selectedText, chosen, "the selection survives the right click")
            const copy = menu.itemAt(0)
            compare(copy.text, "Copy")
            keep(grabScene(), "evidencebrowser-copy-menu.png")
            pointAndClick(copy)
            tryCompare(menu, "visible", false)
            sink.text = ""
            sink.paste()
            compare(sink.text, chosen)
        }

        function sortHeaderInner(header) { return header.children[0] }
        function sortHeaderTitle(header) { return sortHeaderInner(header).children[0] }

        // The inner rectangle's left border, its title's margins and the arrow.
        function expectSortHeaderLook(image, header, look, what) {
            const inner = sortHeaderInner(header)
            const arrow = item("evidenceBrowserSortArrow", header)
            const title = sortHeaderTitle(header)
            expectPixel(image, inner, 0, inner.height / 2,
                        look.border === "" ? layoutCase.header : look.border, what + " border")
            expectPixel(image, inner, 3, 3, layoutCase.header, what + " fill")
            compare(arrow.visible, look.arrow !== "", what + " arrow shown")
            if (look.arrow !== "") {
                compare(arrow.text, look.arrow, what + " arrow")
                expectTextColour(image, arrow, Qt.rect(0, 0, arrow.width, arrow.height),
                                 layoutCase.accent, what + " arrow colour")
            }
            compare(inner.width - title.width, look.arrow !== "" ? 24 : 10, what + " title room")
            expectTextColour(image, title, Qt.rect(0, 0, title.width, title.height), "#EAF2FF",
                             what + " title")
        }

        // Clicks and Tab as a person uses them: none, gold and the arrow on the sort column, blue
        // on the focused one, the arrow turning with the direction.
        function test_sortHeaderLooks() {
            // At this width the headers' columns fall on whole pixels: their 1-px borders sharp.
            makeStandIn([standInEvidence("E-2", { type: "Video" }),
                         standInEvidence("E-1", { type: "Audio" })], [standInFile("a.txt")])
            root.panel.width = 1115
            settle()
            const id = item("evidenceBrowserSortId")
            const type = item("evidenceBrowserSortEvidenceType")
            const none = { border: "", arrow: "" }
            park()
            let image = grabScene()
            keep(image, "evidencebrowser-sortheaders-start.png")
            expectSortHeaderLook(image, id, none, "ID at start")
            expectSortHeaderLook(image, type, none, "TYPE at start")
            expectSortHeaderLook(image, item("evidenceBrowserSortFileName"),
                                 { border: layoutCase.accent, arrow: "\u2191" }, "FILE at start")
            expectSortHeaderLook(image, item("evidenceBrowserSortFileSize"), none, "SIZE at start")

            pointAndClick(id)
            verify(id.activeFocus, "a click focuses the header")
            park()
            tryVerify(() => colourIs(sortHeaderInner(id).color, layoutCase.header), 5000,
                      "the pointer left the header")
            image = grabScene()
            expectSortHeaderLook(image, id, { border: layoutCase.accent, arrow: "\u2191" },
                                 "ID sorted up")
            expectSortHeaderLook(image, type, none, "TYPE unsorted")
            pointAndClick(id)
            park()
            keyClick(Qt.Key_Tab)
            verify(type.activeFocus, "Tab reaches the TYPE header")
            image = grabScene()
            keep(image, "evidencebrowser-sortheaders-focus.png")
            expectSortHeaderLook(image, id, { border: layoutCase.accent, arrow: "\u2193" },
                                 "ID sorted down")
            expectSortHeaderLook(image, type, { border: layoutCase.focusBlue, arrow: "" },
                                 "TYPE focused")

            mouseMove(type, 6, 6)
            tryVerify(() => colourIs(sortHeaderInner(type).color, layoutCase.selectedRow))
            expectPixel(grabScene(), sortHeaderInner(type), 3, 3, layoutCase.selectedRow,
                        "TYPE under the pointer")
        }

        function test_sortHeaderEmitsOnce_data() {
            return [
                { tag: "click", key: 0 },
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
            ]
        }
        function test_sortHeaderEmitsOnce(data) {
            makeStandIn([standInEvidence("E-2"), standInEvidence("E-1")])
            const id = item("evidenceBrowserSortId")
            headerClicks.target = id
            pointAndClick(id)
            compare(headerClicks.count, 1, "one click, one signal")
            verify(id.activeFocus)
            compare([root.panel.evidenceSortColumn, root.panel.evidenceSortAscending],
                    ["uid", true])
            if (data.key === 0)
                return
            headerClicks.clear()
            keyClick(data.key, data.modifiers === undefined ? Qt.NoModifier : data.modifiers)
            compare(headerClicks.count, 1, "one key, one signal")
            verify(id.activeFocus, "the header keeps the focus")
            compare(root.panel.evidenceSortAscending, false, "sorted the other way, once")
        }

        function test_paneTitleWithoutDetail() {
            makeRich()
            const title = item("evidenceBrowserPreviewTitle")
            const cells = title.children[2]
            const name = cells.children[0]
            const detail = cells.children[1]
            compare(name.text, evidenceFixture.ids.media)
            compare(detail.text, "")
            verify(name.font.bold)
            verify(name.width >= cells.width - 8, "the title takes the free width")
            const image = grabScene()
            expectTextColour(image, name, Qt.rect(0, 0, 120, name.height), layoutCase.text,
                             "the title")
            expectPixel(image, title, title.width - 14, title.height / 2, layoutCase.header,
                        "nothing at the right")
        }

        // ---- layout ----

        function banner() { return item("evidenceBrowserError").parent }

        function expectBanner(shown, message) {
            const split = item("evidenceBrowserMainSplit")
            const text = item("evidenceBrowserError")
            tryCompare(banner(), "visible", shown)
            const image = grabScene()
            if (!shown) {
                compare(split.y, 0, "no gap above the splits")
                return
            }
            compare(text.text, message)
            compare(text.textFormat, Text.PlainText)
            compare(banner().height, text.implicitHeight + 18)
            compare(text.width, root.panel.width - 18, "the text wraps to the banner")
            compare(split.y, banner().height + 8, "the splits below the banner and its gap")
            expectPixel(image, banner(), 4, banner().height / 2, "#3A1825", "banner fill")
            expectPixel(image, banner(), 0, banner().height / 2, "#8D3E52", "banner border")
            expectTextColour(image, text, Qt.rect(0, 0, text.width, text.height), "#FFB4AB",
                             "banner text")
            return image
        }

        function test_errorBannerOfMissingFolder() {
            const made = make(folderlessModel)
            const image = expectBanner(true, "The unpacked acquisition folder is not available.")
            keep(image, "evidencebrowser-error-folderless.png")
            tryCompare(made, "modelEvidenceId", evidenceFixture.ids.media)
            expectBanner(true, "The unpacked acquisition folder is not available.")
            tryCompare(item("evidenceBrowserFileEmpty"), "text",
                       "No files are available for this evidence.")
        }

        // A warning that comes and goes with the scans; a long one wraps and the banner grows.
        function test_errorBannerComesAndGoes() {
            const longWarning = "The unpacked evidence folder is not available. ".repeat(40)
            makeStandIn([standInEvidence("E-2"), standInEvidence("E-1")])
            expectBanner(false)
            tryVerify(() => standIn.loading)
            standIn.publish([standInFile("a.txt")], "Only known files can be listed.")
            expectBanner(true, "Only known files can be listed.")
            const oneLine = banner().height
            pointAndClick(evidenceRow(1), 30, 20)
            expectBanner(false)
            tryVerify(() => standIn.loading)
            standIn.publish([standInFile("b.txt")], longWarning)
            const image = expectBanner(true, longWarning)
            keep(image, "evidencebrowser-error-long.png")
            verify(banner().height > oneLine + 20, "the banner grows with its text")
            verify(!item("evidenceBrowserError").truncated, "the whole text is shown")
        }

        function test_evidenceEmptyTexts() {
            standIn.loading = true
            make(standIn)
            const empty = item("evidenceBrowserEvidenceEmpty")
            const title = item("evidenceBrowserEvidencePane").children[0].children[0]
            compare(empty.text, "Loading evidence...")
            verify(empty.visible)
            compare(title.detail, "0")
            let image = grabScene()
            keep(image, "evidencebrowser-empty-loading.png")
            expectTextColour(image, empty, Qt.rect(0, 0, empty.width, empty.height),
                             layoutCase.muted, "empty text")
            standIn.loading = false
            compare(empty.text, "No evidence in this acquisition.")
            verify(empty.visible)
            compare(empty.textFormat, Text.PlainText)
            standIn.reload([standInEvidence("E-1")])
            verify(!empty.visible, "gone with the first row")
            compare(title.detail, "1")
        }

        // The file list's and the preview's empty texts, by their first rule that holds.
        function test_fileAndPreviewEmptyTexts_data() {
            const files = [standInFile("a.txt")]
            return [
                { tag: "no evidence selected", active: false,
                  files: "Select evidence to see its files.",
                  preview: "Select a file to preview." },
                { tag: "loading", files: "Loading files...",
                  preview: "Loading evidence files..." },
                { tag: "no files", publish: [], files: "No files are available for this evidence.",
                  preview: "Select a file to preview." },
                { tag: "refused", refuse: true, files: "No files are available for this evidence.",
                  preview: "Select a file to preview." },
                { tag: "file without a preview component", publish: files, files: "",
                  preview: "Preview is not available." },
                { tag: "file on a hidden tab", publish: files, preview: "Preview is not available.",
                  files: "", withPreview: true, hide: true },
                { tag: "real evidence without files", rich: "empty",
                  files: "No files are available for this evidence.",
                  preview: "Select a file to preview." },
            ]
        }
        function test_fileAndPreviewEmptyTexts(data) {
            const settings = { active: data.active !== false }
            if (data.withPreview)
                settings.previewComponent = countingPreview
            if (data.rich) {
                makeRich(settings)
                chooseRich(data.rich)
            } else {
                standIn.refuse = data.refuse === true
                makeStandIn([standInEvidence("E-1")], undefined, settings)
                if (data.publish !== undefined) {
                    tryVerify(() => standIn.loading)
                    standIn.publish(data.publish)
                }
            }
            if (data.hide)
                root.panel.active = false
            const filesEmpty = item("evidenceBrowserFileEmpty")
            const previewEmpty = item("evidenceBrowserPreviewEmpty")
            compare(filesEmpty.visible, data.files !== "")
            if (data.files !== "")
                compare(filesEmpty.text, data.files)
            verify(previewEmpty.visible)
            compare(previewEmpty.text, data.preview)
            compare(previewEmpty.textFormat, Text.PlainText)
            const filesTitle = item("evidenceBrowserFilesPane").children[0].children[0]
            compare(filesTitle.detail, String(root.panel.visibleFiles.length))
            const image = grabScene()
            keep(image, "evidencebrowser-empty-" + data.tag.replace(/ /g, "-") + ".png")
            expectTextColour(image, previewEmpty,
                             Qt.rect(0, 0, previewEmpty.width, previewEmpty.height),
                             layoutCase.muted, "preview placeholder")
            if (data.files !== "")
                expectTextColour(image, filesEmpty,
                                 Qt.rect(0, 0, filesEmpty.width, filesEmpty.height),
                                 layoutCase.muted, "file list text")
        }

        // Every shown row in the colour of its position; the selected one blue.
        function expectRowColours(image, listName, selected, what) {
            const list = item(listName)
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (!row || row.y < list.contentY
                        || row.y + row.height > list.contentY + list.height)
                    continue
                expectPixel(image, row, 4, row.height / 2,
                            i === selected ? layoutCase.selectedRow
                                           : i % 2 === 0 ? layoutCase.surface : layoutCase.oddRow,
                            what + " row " + i)
                expectPixel(image, row, row.width / 2, row.height - 1, "#1C3557",
                            what + " separator " + i)
            }
        }

        function test_evidenceRowColoursFollowPosition() {
            makeStandIn([standInEvidence("E-3", { type: "WebPage" }),
                         standInEvidence("E-2", { type: "Screenshot" }),
                         standInEvidence("E-1", { type: "Video" })])
            park()
            let image = grabScene()
            compare(evidencePosition("E-2"), 1)
            expectRowColours(image, "evidenceBrowserEvidenceList", 0, "model order")
            pointAndClick(item("evidenceBrowserSortEvidenceType"))
            park()
            tryCompare(root.panel, "selectedEvidenceIndex", 2)
            compare(evidencePosition("E-2"), 0, "E-2 moved from odd to even")
            image = grabScene()
            keep(image, "evidencebrowser-evidences-by-type.png")
            expectRowColours(image, "evidenceBrowserEvidenceList", 2, "by type")
            expectTextColour(image, evidenceRow(2), Qt.rect(12, 9, 100, 20), layoutCase.accent,
                             "the selected ID")
            expectTextColour(image, evidenceRow(0), Qt.rect(12, 9, 100, 20), layoutCase.text,
                             "another ID")
        }

        function test_fileRowColoursFollowPosition() {
            makeRich()
            const byName = root.panel.visibleFiles.map(row => row.name)
            park()
            expectRowColours(grabScene(), "evidenceBrowserFileList", root.panel.selectedFileIndex,
                             "by name")
            pointAndClick(item("evidenceBrowserSortFileSize"))
            park()
            const after = root.panel.visibleFiles.findIndex(
                    (row, i) => i < 6 && byName.indexOf(row.name) % 2 !== i % 2)
            verify(after >= 0, "a file changed between the even and the odd colour")
            const image = grabScene()
            keep(image, "evidencebrowser-files-by-size.png")
            expectRowColours(image, "evidenceBrowserFileList", root.panel.selectedFileIndex,
                             "by size")
            const hovered = fileRow(after)
            mouseMove(hovered, hovered.width / 2, 16)
            tryVerify(() => colourIs(hovered.color, "#172D4B"))
            expectPixel(grabScene(), hovered, 4, 16, "#172D4B", "the row under the pointer")
        }

        // Five lines always, then the comment line by its rule; the real model's rows and rows
        // only the stand-in has (fields missing, other line breaks).
        function test_evidenceToolTips_data() {
            const ids = evidenceFixture.ids
            return [
                { tag: "three-line comment", rich: ids.media,
                  lines: [ids.media, "WebPage", "", "site.test", "https://site.test/articles/1",
                          "Comment: First line second line third line"] },
                { tag: "blank comment, no url or domain", rich: ids.unavailable,
                  lines: [ids.unavailable, "Screenshot", "", "", ""] },
                { tag: "no comment recorded", rich: ids.empty,
                  lines: [ids.empty, "Video", "", "video.test", "https://video.test/"] },
                { tag: "comment not available", row: { uid: "E-1", type: "Video",
                  timeStamp: "2026-12-16 10:00:00", comment: "hidden", commentAvailable: false },
                  lines: ["E-1", "Video", "2026-12-16 10:00:00", "", ""] },
                { tag: "no commentAvailable field", row: { uid: "E-1", comment: "kept" },
                  lines: ["E-1", "", "", "", "", "Comment: kept"] },
                { tag: "separators, untrimmed", row: { uid: "E-1", comment: "  x\u2028y\u2029z\r" },
                  lines: ["E-1", "", "", "", "", "Comment:   x y z "] },
                { tag: "line breaks only", row: { uid: "E-1", comment: "\n \r\n\u2028" },
                  lines: ["E-1", "", "", "", ""] },
            ]
        }
        function test_evidenceToolTips(data) {
            if (data.rich) {
                makeRich()
            } else {
                standIn.evidences = [standInEvidence("E-0"), data.row]
                make(standIn)
            }
            const uid = data.rich || data.row.uid
            const row = evidenceRow(evidencePosition(uid))
            const tip = item("evidenceBrowserEvidenceToolTip", row)
            hoverForTip(row, tip, row.width / 2, row.height / 2)
            compare(tip.text.split("\n"), data.lines)
            compare(tip.textFormat, Text.PlainText)
            compare(tip.maxTextWidth, 480)
            compare(tipLines(tip), data.lines.length)
        }

        function test_unavailableFileRow() {
            makeRich()
            const index = filePosition("missing.png")
            let row = fileRow(index)
            const name = item("evidenceBrowserFileName", row)
            compare(name.text, "missing.png")
            verify(colourIs(name.color, layoutCase.unavailableName))
            const tip = item("evidenceBrowserFileToolTip", row)
            hoverForTip(row, tip, row.width / 2, 16)
            compare(tip.text, "missing.png\nFile is not available.")
            compare(tipLines(tip), 2)
            let image = grabScene()
            keep(image, "evidencebrowser-file-unavailable.png")
            expectTextColour(image, name, Qt.rect(0, 0, 80, name.height),
                             layoutCase.unavailableName, "the unavailable name")
            const available = item("evidenceBrowserFileName", fileRow(filePosition("notes")))
            expectTextColour(grabScene(), available, Qt.rect(0, 0, 40, available.height),
                             layoutCase.text, "an available name")
            pointAndClick(row, 30, 16)
            verify(colourIs(name.color, layoutCase.accent), "selected, in the accent")
            const header = item("evidenceBrowserPreviewFileInfo").parent
            const headerTip = item("evidenceBrowserPreviewFileToolTip")
            hoverForTip(header, headerTip, 20, header.height / 2)
            compare(headerTip.text, "missing.png\nFile is not available.")
        }

        // The row's path and availability go to the menu, which opens at the click.
        function test_fileRowClicks_data() {
            return [
                { tag: "right, available", file: "b.txt", button: Qt.RightButton, menu: true,
                  available: true },
                { tag: "right, unavailable", file: "c.txt", button: Qt.RightButton, menu: true,
                  available: false },
                { tag: "right, no available field", file: "d.txt", button: Qt.RightButton,
                  menu: true, available: false },
                { tag: "right on the selected row", file: "a.txt", button: Qt.RightButton,
                  menu: true, available: true },
                { tag: "middle", file: "b.txt", button: Qt.MiddleButton, menu: false },
                { tag: "left", file: "c.txt", button: Qt.LeftButton, menu: false },
            ]
        }
        function test_fileRowClicks(data) {
            const files = [standInFile("a.txt"), standInFile("b.txt"),
                           standInFile("c.txt", { available: false }), standInFile("d.txt")]
            delete files[3].available
            makeStandIn([standInEvidence("E-1")], files)
            compare(root.panel.selectedFile.name, "a.txt")
            const menu = item("evidenceBrowserFileMenu")
            const index = filePosition(data.file)
            const row = fileRow(index)
            const tip = item("evidenceBrowserFileToolTip", row)
            const name = item("evidenceBrowserFileName", row)
            verify(colourIs(name.color, data.file === "a.txt" ? layoutCase.accent
                                        : data.file === "c.txt" ? layoutCase.unavailableName
                                                                : layoutCase.text),
                   "a row without the field is drawn as available")
            pointAndClick(row, 40, 10, data.button)
            const expectedSelection = data.button === Qt.MiddleButton ? "a.txt" : data.file
            compare(root.panel.selectedFile.name, expectedSelection)
            if (!data.menu) {
                wait(0)
                verify(!menu.visible, "no menu")
                return
            }
            tryCompare(menu, "opened", true)
            tryVerify(() => menu.height > menu.topPadding + menu.bottomPadding)
            compare(menu.sourcePath, "/case/" + data.file)
            compare(menu.sourceAvailable, data.available)
            const place = menu.background.mapToItem(null, 0, 0)
            const point = row.mapToItem(null, 40, 10)
            compare(Qt.point(place.x, place.y), Qt.point(point.x, point.y), "opened at the click")
            verify(!tip.visible, "the row tool tip stays hidden under the menu")
            verify(!item("evidenceBrowserPreviewFileToolTip").visible)
            keep(grabScene(),
                 "evidencebrowser-file-menu-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
            verify(item("evidenceBrowserFileList").activeFocus, "the list has the focus back")
            const pane = item("evidenceBrowserFilesPane")
            expectPixel(grabScene(), pane, 0, pane.height / 2, layoutCase.focusBlue,
                        "the focused pane's border")
            keyClick(Qt.Key_Up)
            compare(root.panel.selectedFileIndex, Math.max(0, index - 1), "its keys work again")
        }

        // Only the left button acts on an evidence row, and it has no menu.
        function test_evidenceRowOtherButtons_data() {
            return [{ tag: "right", button: Qt.RightButton },
                    { tag: "middle", button: Qt.MiddleButton }]
        }
        function test_evidenceRowOtherButtons(data) {
            makeRich()
            pointAndClick(evidenceRow(1), 30, 20, data.button)
            wait(0)
            compare(root.panel.modelEvidenceId, evidenceFixture.ids.media)
            verify(!item("evidenceBrowserEvidenceList").activeFocus)
            verify(!item("evidenceBrowserFileMenu").visible)
            pointAndClick(evidenceRow(1), 30, 20)
            tryCompare(root.panel, "modelEvidenceId", evidenceFixture.ids.hostile)
            verify(item("evidenceBrowserEvidenceList").activeFocus, "a left click focuses the list")
        }

        // ---- splits ----

        function detailsColumn() { return item("evidenceBrowserPreviewTitle").parent.parent }

        function dragHandle(split, handle, toX, toY) {
            const from = handle.mapToItem(split, handle.width / 2, handle.height / 2)
            mousePress(split, from.x, from.y)
            mouseMove(split, (from.x + toX) / 2, (from.y + toY) / 2, -1, Qt.LeftButton)
            mouseMove(split, toX, toY, -1, Qt.LeftButton)
            mouseRelease(split, toX, toY)
            settle()
        }

        function test_splitMinimums_data() {
            return [
                { tag: "left column to the left", main: true, to: split => Qt.point(5, 100),
                  check: () => compare(item("evidenceBrowserLeftSplit").width, 300) },
                { tag: "left column to the right", main: true,
                  to: split => Qt.point(split.width - 5, 100),
                  check: () => compare(detailsColumn().width, 260) },
                { tag: "files handle up", main: false, to: split => Qt.point(100, 5),
                  check: () => {
                      compare(item("evidenceBrowserEvidencePane").height, 130)
                      // Less than one row: the margins, the title and the header band take 75.
                      compare(item("evidenceBrowserEvidenceList").height, 55)
                  } },
                { tag: "files handle down", main: false,
                  to: split => Qt.point(100, split.height - 5),
                  check: () => compare(item("evidenceBrowserFilesPane").height, 130) },
            ]
        }
        function test_splitMinimums(data) {
            makeRich()
            const main = item("evidenceBrowserMainSplit")
            const left = item("evidenceBrowserLeftSplit")
            compare(left.width, main.width * 0.4)
            compare(item("evidenceBrowserEvidencePane").height, left.height * 0.5)
            const split = data.main ? main : left
            const handle = item(data.main ? "reviewSplitHandle" : "evidenceBrowserFilesSplitHandle",
                                split)
            const to = data.to(split)
            dragHandle(split, handle, to.x, to.y)
            data.check()
            // Only the name column follows the left column's width.
            const nameHeader = item("evidenceBrowserSortFileName")
            compare([nameHeader.width, item("evidenceBrowserSortFileType").width,
                     item("evidenceBrowserSortFileSize").width],
                    [nameHeader.parent.width - 150, 58, 72])
            const nameCell = item("evidenceBrowserFileName", fileRow(0))
            compare(nameCell.width, nameCell.parent.width - 150)
            compare([nameCell.parent.children[1].width, nameCell.parent.children[2].width],
                    [58, 72])
            const image = grabScene()
            keep(image, "evidencebrowser-split-" + data.tag.replace(/ /g, "-") + ".png")
            compare(left.width + 12 + detailsColumn().width, main.width)
            compare(item("evidenceBrowserEvidencePane").height + 12
                    + item("evidenceBrowserFilesPane").height, left.height)
        }

        // A panel too small for the proportions gives the left column and the evidence pane
        // their minimums.
        function test_smallPanelMinimums_data() {
            return [
                { tag: "narrow", width: 700, height: 680, left: 300, evidences: 340 },
                { tag: "low", width: 1150, height: 240, left: 460, evidences: 130 },
            ]
        }
        function test_smallPanelMinimums(data) {
            makeRich()
            root.panel.width = data.width
            root.panel.height = data.height
            settle()
            compare(item("evidenceBrowserLeftSplit").width, data.left)
            compare(detailsColumn().width, data.width - data.left - 12)
            compare(item("evidenceBrowserEvidencePane").height, data.evidences)
            keep(grabScene(), "evidencebrowser-small-" + data.tag + ".png")
        }

        function expectFilesLine(thickness, colour, what) {
            const line = item("evidenceBrowserFilesSplitLine")
            tryCompare(line, "height", thickness)
            verify(colourIs(line.color, colour), what + " colour " + line.color)
            const handle = item("evidenceBrowserFilesSplitHandle")
            compare(line.width, handle.width - 8)
            const image = grabScene()
            expectPixel(image, line, line.width / 2, line.height / 2, colour, what + " line")
            expectPixel(image, handle, handle.width / 2, 3, layoutCase.surface,
                        what + " background")
            return image
        }

        function test_filesHandleFollowsPointer() {
            makeRich()
            const left = item("evidenceBrowserLeftSplit")
            const handle = item("evidenceBrowserFilesSplitHandle")
            park()
            keep(expectFilesLine(2, layoutCase.border, "at rest"),
                 "evidencebrowser-handle-rest.png")
            mouseMove(handle, handle.width / 2, 6)
            keep(expectFilesLine(4, layoutCase.focusBlue, "hovered"),
                 "evidencebrowser-handle-hover.png")
            const at = handle.mapToItem(left, handle.width / 2, 6)
            mousePress(left, at.x, at.y)
            keep(expectFilesLine(4, layoutCase.accent, "pressed"),
                 "evidencebrowser-handle-pressed.png")
            mouseRelease(left, at.x, at.y)
            park()
            expectFilesLine(2, layoutCase.border, "let go")
        }

        // ---- details column ----

        function saveButton() { return item("evidenceBrowserSaveFile") }

        function expectSaveButton(image, state, what) {
            const button = saveButton()
            const name = item("evidenceBrowserPreviewFileInfo")
            const band = name.parent
            compare(button.visible, state !== "hidden", what + " shown")
            if (state === "hidden") {
                compare(band.width - (name.x + name.width), 12, what + " name to 12 from the edge")
                return
            }
            compare(button.enabled, state === "enabled", what + " enabled")
            compare(button.text, "Save file")
            compare(band.width - (name.x + name.width), button.width + 24, what + " name margin")
            compare(button.width, Math.max(84, button.contentItem.implicitWidth + 24))
            const background = button.background
            const edge = state === "enabled"
                    ? layoutCase.border
                    : over(layoutCase.band, Qt.rgba(0x20 / 255, 0x39 / 255, 0x57 / 255, 0.6))
            compare(background.opacity, state === "enabled" ? 1 : 0.6)
            expectPixel(image, background, 0, background.height / 2, edge, what + " border")
            expectTextColour(image, button.contentItem,
                             Qt.rect(0, 0, button.contentItem.width, button.contentItem.height),
                             state === "enabled" ? layoutCase.text : layoutCase.muted,
                             what + " text")
        }

        // Title, URL and comment rows and the Save file button for the rich model's files.
        function test_detailsColumn_data() {
            return [
                { tag: "image", evidence: "media", file: "b.png",
                  url: "https://site.test/articles/1",
                  comment: "First line second line third line", save: "hidden" },
                { tag: "video", evidence: "media", file: "clip.mp4",
                  url: "https://site.test/articles/1",
                  comment: "First line second line third line", save: "enabled" },
                { tag: "unavailable image", evidence: "unavailable", file: "gone.png",
                  url: "\u2014",
                  comment: null, save: "hidden" },
                { tag: "unavailable pdf", evidence: "unavailable", file: "gone.pdf", url: "\u2014",
                  comment: null, save: "disabled" },
                { tag: "no files, no comment recorded", evidence: "empty", file: null,
                  url: "https://video.test/", comment: null, save: "disabled" },
            ]
        }
        function test_detailsColumn(data) {
            makeRich()
            if (data.evidence !== "media")
                chooseRich(data.evidence)
            if (data.file !== null && root.panel.selectedFile.name !== data.file)
                chooseFile(data.file)
            const uid = evidenceFixture.ids[data.evidence]
            const title = item("evidenceBrowserPreviewTitle")
            compare(title.title, uid)
            compare(item("evidenceBrowserEvidenceUrl").text, data.url)
            const commentRow = item("evidenceBrowserEvidenceCommentRow")
            compare(commentRow.visible, data.comment !== null, "the comment row")
            if (data.comment !== null)
                compare(item("evidenceBrowserEvidenceComment").text, data.comment)
            const info = item("evidenceBrowserEvidenceInfo")
            verify(info.visible)
            compare(info.height, data.comment !== null ? 22 + 4 + 22 + 20 : 22 + 20)
            compare(item("evidenceBrowserPreviewFileInfo").text,
                    data.file === null ? "" : data.file)
            park()
            const image = grabScene()
            keep(image, "evidencebrowser-details-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
            expectPixel(image, info, 4, 4, layoutCase.band, "info band")
            expectPixel(image, info, info.width / 2, info.height - 1, layoutCase.border,
                        "info band's rule")
            expectTextColour(image, item("evidenceBrowserEvidenceUrlLabel"),
                             Qt.rect(0, 0, 30, 22), layoutCase.muted, "URL caption")
            if (data.file !== null) {
                const name = item("evidenceBrowserPreviewFileInfo")
                expectTextColour(image, name, Qt.rect(0, 0, 60, name.height), layoutCase.accent,
                                 "file name")
            }
            expectSaveButton(image, data.save, data.tag)
            if (data.save === "hidden")
                return
            pointAndClick(saveButton())
            compare(downloads.count, data.save === "enabled" ? 1 : 0)
            if (data.save === "enabled")
                compare(downloads.signalArguments[0][0], root.panel.selectedFile.path,
                        "the selected file's path")
        }

        function test_detailsWithoutEvidence() {
            standIn.evidences = [standInEvidence("E-1")]
            make(standIn, { active: false })
            compare(item("evidenceBrowserPreviewTitle").title, "EVIDENCES")
            verify(!item("evidenceBrowserEvidenceInfo").visible)
            const header = item("evidenceBrowserPreviewFileInfo").parent
            const title = item("evidenceBrowserPreviewTitle")
            compare(header.y, title.y + title.height, "the file band follows the title")
            compare(item("evidenceBrowserPreviewFileInfo").text, "")
            const image = grabScene()
            keep(image, "evidencebrowser-details-none.png")
            expectSaveButton(image, "disabled", "no evidence")
            const tip = item("evidenceBrowserPreviewFileToolTip")
            mouseMove(header, 20, header.height / 2)
            verify(!tip.visible, "no header tool tip without a file")
            pointAndClick(saveButton())
            compare(downloads.count, 0)
        }

        // The button's rules over the stand-in's files: available exactly true, a path, no load.
        function test_saveFileButton_data() {
            return [
                { tag: "available", file: { path: "/case/a.txt" }, save: "enabled" },
                { tag: "empty path", file: { path: "" }, save: "disabled" },
                { tag: "no available field", file: { available: undefined }, save: "disabled" },
                { tag: "available 1", file: { available: 1 }, save: "disabled" },
                { tag: "unavailable", file: { available: false }, save: "disabled",
                  tip: "a.txt\nFile is not available." },
                { tag: "kind image", file: { kind: "image" }, save: "hidden" },
                { tag: "kind Image", file: { kind: "Image" }, save: "enabled" },
            ]
        }
        function test_saveFileButton(data) {
            const file = standInFile("a.txt", data.file)
            if (data.file.available === undefined && "available" in data.file)
                delete file.available
            makeStandIn([standInEvidence("E-1")], [file, standInFile("b.txt")])
            if (root.panel.selectedFile.name !== "a.txt")
                chooseFile("a.txt")
            park()
            const image = grabScene()
            expectSaveButton(image, data.save, data.tag)
            const header = item("evidenceBrowserPreviewFileInfo").parent
            const tip = item("evidenceBrowserPreviewFileToolTip")
            hoverForTip(header, tip, 20, header.height / 2)
            compare(tip.text, data.tip === undefined ? "a.txt" : data.tip)
            if (data.save === "hidden")
                return
            pointAndClick(saveButton())
            compare(downloads.count, data.save === "enabled" ? 1 : 0)
            if (downloads.count)
                compare(downloads.signalArguments[0][0], "/case/a.txt")
        }

        // While another evidence's files load, nothing is selected and the button is disabled.
        function test_saveFileDisabledWhileLoading() {
            makeStandIn([standInEvidence("E-2"), standInEvidence("E-1")], [standInFile("a.txt")])
            expectSaveButton(grabScene(), "enabled", "loaded")
            pointAndClick(evidenceRow(1), 30, 20)
            verify(standIn.loading)
            park()
            const image = grabScene()
            keep(image, "evidencebrowser-details-loading.png")
            expectSaveButton(image, "disabled", "loading")
            compare(item("evidenceBrowserPreviewEmpty").text, "Loading evidence files...")
            pointAndClick(saveButton())
            compare(downloads.count, 0)
        }

        function test_previewFollowsTheTab() {
            makeRich({ previewComponent: countingPreview })
            const loader = item("evidenceBrowserPreviewLoader")
            tryVerify(() => loader.item !== null)
            compare(root.previewCreations, 1)
            compare(loader.item.shownName, "b.png")
            verify(!item("evidenceBrowserPreviewEmpty").visible)
            park()
            let image = grabScene()
            keep(image, "evidencebrowser-preview-shown.png")
            expectPixel(image, loader.item, 4, 4, "#2A0F3D", "the preview")

            root.panel.active = false
            compare(loader.item, null)
            tryCompare(root, "previewDestructions", 1, 5000, "the hidden tab holds no preview")
            compare(item("evidenceBrowserPreviewEmpty").text, "Preview is not available.")
            compare(root.panel.selectedFile.name, "b.png", "the selection stays")

            root.panel.active = true
            tryVerify(() => loader.item !== null)
            compare(root.previewCreations, 2, "a fresh preview")
            compare(loader.item.shownName, "b.png")

            chooseFile("clip.mp4")
            compare(loader.item.shownName, "clip.mp4", "the preview follows its binding")
            compare(root.previewCreations, 2)
            chooseRich("empty")
            compare(loader.item, null)
            tryCompare(root, "previewDestructions", 2)
            compare(item("evidenceBrowserPreviewEmpty").text, "Select a file to preview.")
        }

        // A press hides a row's tool tip until the pointer comes back; it must then show again.
        function test_rowToolTipAfterClick_data() {
            return [
                { tag: "evidence row", list: "evidenceBrowserEvidenceList", index: 1,
                  tip: "evidenceBrowserEvidenceToolTip" },
                { tag: "file row", list: "evidenceBrowserFileList", index: 1,
                  tip: "evidenceBrowserFileToolTip" },
            ]
        }
        function test_rowToolTipAfterClick(data) {
            makeRich()
            const row = listRow(data.list, data.index)
            const tip = item(data.tip, row)
            pointAndClick(row, 30, 16)
            verify(!tip.visible, "dismissed by the press")
            park()
            tryCompare(tip, "visible", false)
            mouseMove(row, row.width / 2, 16)
            tryCompare(tip, "opened", true, 5000)
        }

        // ---- safety and the main states ----

        // Reached by a key, so that its row's tool tip was never dismissed by a press.
        function test_hostileTextsStayLiteral() {
            makeRich()
            pointAndClick(evidenceRow(0), 30, 20)
            keyClick(Qt.Key_Down)
            tryVerify(() => root.panel.modelEvidenceId === evidenceFixture.ids.hostile
                            && root.panel.selectedFile !== null, 10000)
            const evidence = root.panel.selectedEvidence
            verify(evidence.url.indexOf("<img src=") >= 0, "the recorded url holds markup")
            verify(evidence.comment.indexOf("<img src=") >= 0, "the recorded comment too")
            const url = item("evidenceBrowserEvidenceUrl")
            const comment = item("evidenceBrowserEvidenceComment")
            compare(url.text, evidence.url)
            compare(comment.text, evidence.comment)
            compare(item("evidenceBrowserPreviewTitle").title, evidenceFixture.ids.hostile)
            const name = item("evidenceBrowserPreviewFileInfo")
            compare(name.text, "<b>bold<b>.txt")
            compare(name.textFormat, Text.PlainText)
            const cell = item("evidenceBrowserFileName", fileRow(0))
            compare(cell.text, "<b>bold<b>.txt")
            compare(cell.textFormat, Text.PlainText)

            const urlTip = item("evidenceBrowserEvidenceUrlToolTip")
            hoverForTip(url, urlTip, 20, url.height / 2)
            compare(urlTip.text, evidence.url)
            compare(urlTip.textFormat, Text.PlainText)
            compare(urlTip.contentItem.item.textFormat, Text.PlainText)
            keep(grabScene(), "evidencebrowser-hostile-url-tip.png")

            const row = evidenceRow(root.panel.selectedEvidenceIndex)
            const rowTip = item("evidenceBrowserEvidenceToolTip", row)
            hoverForTip(row, rowTip, row.width / 2, 30)
            compare(rowTip.text.split("\n")[4], evidence.url)
            compare(rowTip.text.split("\n")[5], "Comment: " + evidence.comment)
            compare(rowTip.contentItem.item.textFormat, Text.PlainText)
            const image = grabScene()
            keep(image, "evidencebrowser-hostile.png")
            expectTextColour(image, url, Qt.rect(0, 0, url.width, url.height), layoutCase.text,
                             "the url as text")
            verify(waitForRendering(root.panel), "a frame drawn")
            compare(evidenceFixture.connections, 0, "nothing fetched from the recorded markup")
        }

        // The panel as it opens on the rich acquisition, then with the evidence list focused.
        function test_mainStateColours() {
            makeRich()
            park()
            let image = grabScene()
            keep(image, "evidencebrowser-rich.png")
            const pane = item("evidenceBrowserEvidencePane")
            const files = item("evidenceBrowserFilesPane")
            const details = detailsColumn()
            for (const [what, area] of [["evidences", pane], ["files", files],
                                        ["details", details]]) {
                expectPixel(image, area, 0, area.height / 2, layoutCase.border, what + " border")
                const title = area.children[0].children[0]
                expectPixel(image, title, title.width / 2, 3, layoutCase.header, what + " title")
                expectTextColour(image, title, Qt.rect(12, 0, 60, title.height), layoutCase.text,
                                 what + " title text")
            }
            const paneTitle = pane.children[0].children[0]
            compare([paneTitle.title, paneTitle.detail], ["EVIDENCES", "5"])
            const filesTitle = files.children[0].children[0]
            compare([filesTitle.title, filesTitle.detail], ["FILES", "11"])
            const headerBand = pane.children[0].children[1]
            expectPixel(image, headerBand, 4, 14, layoutCase.band, "evidence header band")
            expectPixel(image, files.children[0].children[1], 4, 14, layoutCase.band,
                        "file header band")
            const scroll = item("evidenceBrowserFileScrollBar")
            compare(scroll.width, 12)
            const selected = evidenceRow(0)
            expectPixel(image, selected, 4, 31, layoutCase.selectedRow, "selected evidence")
            expectTextColour(image, selected, Qt.rect(12, 9, 120, 20), layoutCase.accent,
                             "selected ID")
            expectTextColour(image, selected, Qt.rect(selected.width * 0.62, 9, 60, 20),
                             layoutCase.accent, "selected type")
            expectTextColour(image, evidenceRow(1), Qt.rect(selected.width * 0.62, 36, 60, 20),
                             layoutCase.muted, "a domain")
            expectPixel(image, item("evidenceBrowserFilesSplitBackground"), 4, 1,
                        layoutCase.surface, "files handle background")
            const mainHandle = item("reviewSplitHandle")
            compare(mainHandle.width, 12)

            pointAndClick(evidenceRow(1), 30, 20)
            tryVerify(() => !root.panel.modelLoading && root.panel.selectedFile !== null, 10000)
            park()
            image = grabScene()
            keep(image, "evidencebrowser-rich-focused.png")
            expectPixel(image, pane, 0, pane.height / 2, layoutCase.focusBlue, "focused pane")
            expectPixel(image, files, 0, files.height / 2, layoutCase.border, "unfocused pane")
            compare(evidenceFixture.connections, 0)
        }
    }
}
