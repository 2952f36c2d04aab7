import QtQuick
import QtQuick.Controls.Basic
import QtTest
import ThemeTesting
import "qrc:/rules"
import "qrc:/rules/rulehelpers.js" as Helpers

// The view's styled controls as a host uses them, coloured by one view.
Rectangle {
    id: root
    width: 760
    height: 560
    color: ruleView.windowBg

    readonly property var operatorIds: [
        "All (AND)", "Any (OR)", "Equals", "Not equals", "Contains", "Does not contain",
        "Starts with", "Ends with", "Regex", "Is true", "Is false", "Greater than",
        "Greater or equal", "Less than", "Less or equal", "In", "Not in"
    ]
    readonly property string shortJson: "{\n  \"a\": 1\n}"

    RuleManagerView {
        id: ruleView
        manager: ruleFiles.backend("controls/rules.json", "Rule Manager")
        visible: false
    }

    // A window the resize zones can be cast on: its visibility and the resizes asked of it.
    QtObject {
        id: standInWindow
        property int visibility: Window.Windowed
        property var resizes: []
        function startSystemResize(edges) {
            resizes = resizes.concat([edges])
            return true
        }
    }

    Row {
        x: 10
        y: 10
        spacing: 10

        RuleManagerView.TitleBarButton {
            id: titleButton
            theme: ruleView
            symbol: "X"
            toolTipText: "Close"
        }
        RuleManagerView.TitleBarButton {
            theme: ruleView
            iconSource: "qrc:/img/rule-new.svg"
        }
        RuleManagerView.SaveSplitButton {
            id: saveButton
            theme: ruleView
        }
        RuleManagerView.AppButton {
            id: plainButton
            theme: ruleView
            text: "Validate"
        }
        RuleManagerView.AccentButton {
            id: accentButton
            theme: ruleView
            text: "Add"
        }
        RuleManagerView.PrimaryButton {
            id: primaryButton
            theme: ruleView
            text: "Primary"
        }
        RuleManagerView.DangerButton {
            id: dangerButton
            theme: ruleView
            text: "Remove"
        }
        RuleManagerView.AppButton {
            id: disabledButton
            theme: ruleView
            text: "Off"
            enabled: false
        }
    }

    Row {
        x: 10
        y: 60
        spacing: 10

        RuleManagerView.FieldLabel {
            theme: ruleView
            height: 34
            text: "Operator"
        }
        RuleManagerView.AppComboBox {
            id: combo
            theme: ruleView
            translateOperators: true
            model: root.operatorIds
        }
        RuleManagerView.AppSpinBox {
            id: spin
            theme: ruleView
            from: 10
            to: 50
            value: 20
            editable: true
        }
        RuleManagerView.InputBackground {
            theme: ruleView
            width: 120
            TextInput {
                anchors.fill: parent
                anchors.margins: 8
                text: "example.org"
                color: ruleView.textMain
            }
        }
        RuleManagerView.SectionTitle {
            theme: ruleView
            height: 34
            verticalAlignment: Text.AlignVCenter
            text: "Conditions"
        }
        RuleManagerView.RuleDialogOverlay {
            theme: ruleView
            width: 40
            height: 34
        }
    }

    RuleManagerView.JsonArea {
        id: readOnlyJson
        theme: ruleView
        x: 10
        y: 110
        width: 220
        height: 100
        readOnly: true
        text: root.shortJson
    }
    RuleManagerView.JsonArea {
        id: editableJson
        theme: ruleView
        x: 240
        y: 110
        width: 220
        height: 100
    }
    RuleManagerView.JsonArea {
        id: sizedJson
        theme: ruleView
        x: 470
        y: 110
        width: 220
        height: 100
    }

    Item {
        id: titleFrame
        x: 10
        y: 230
        width: 200
        height: 120
        RuleManagerView.TitleResizeArea {
            id: titleResize
            targetWindow: standInWindow
        }
    }
    Item {
        id: contentFrame
        x: 240
        y: 230
        width: 200
        height: 120
        RuleManagerView.ContentResizeArea {
            id: contentResize
            targetWindow: standInWindow
        }
    }

    SignalSpy { id: titleClicks; target: titleButton; signalName: "clicked" }
    SignalSpy { id: saveClicks; target: saveButton; signalName: "saveClicked" }
    SignalSpy { id: saveAsClicks; target: saveButton; signalName: "saveAsClicked" }
    SignalSpy { id: comboActivations; target: combo; signalName: "activated" }
    SignalSpy { id: spinModifications; target: spin; signalName: "valueModified" }
    SignalSpy { id: focusChanges; signalName: "activeFocusChanged" }

    ThemeCase {
        name: "RuleManagerControls"

        function moveAway() {
            mouseMove(root, root.width - 5, root.height - 5)
        }

        function init() {
            ruleView.darkTheme = true
            keyClick(Qt.Key_Escape)
            moveAway()
            for (const spy of [titleClicks, saveClicks, saveAsClicks, comboActivations,
                               spinModifications])
                spy.clear()
            standInWindow.visibility = Window.Windowed
            standInWindow.resizes = []
            titleResize.targetWindow = standInWindow
            contentResize.targetWindow = standInWindow
        }

        function test_titleButtonHighlightAfterClick() {
            const hover = ruleView.controlHover
            const lit = over(root.color, Qt.rgba(hover.r, hover.g, hover.b, 0.3))
            mouseMove(titleButton, 14, 14)
            tryCompare(titleButton, "visualHovered", true)
            expectPixel(grabScene(), titleButton, 4, 14, lit, "hovered fill")
            expectTextColour(grabScene(), titleButton, Qt.rect(6, 6, 16, 16), ruleView.accent,
                             "hovered glyph")

            mouseClick(titleButton, 14, 14)
            compare(titleClicks.count, 1)
            compare(titleButton.visualHovered, false, "no highlight right after the click")
            mouseMove(titleButton, 16, 15)
            compare(titleButton.visualHovered, false, "moving on the button keeps it off")
            expectPixel(grabScene(), titleButton, 4, 14, root.color, "unlit after the click")

            moveAway()
            tryCompare(titleButton, "suppressHoverUntilExit", false)
            mouseMove(titleButton, 14, 14)
            tryCompare(titleButton, "visualHovered", true)
            expectPixel(grabScene(), titleButton, 4, 14, lit, "lit again")
        }

        function test_comboShowsLabelsAndHandsOnIds() {
            compare(combo.popup.contentItem.count, 0, "no entries while closed")
            const field = combo.contentItem
            mouseClick(field, field.width / 3, field.height / 2)
            tryCompare(combo.popup, "opened", true)
            const list = combo.popup.contentItem
            compare(list.count, root.operatorIds.length)
            verify(combo.popup.height <= 260, "list height " + combo.popup.height)
            verify(list.contentHeight > list.height, "more entries than fit")
            compare(list.contentY, 0)

            mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
            tryVerify(() => list.contentY > 0, 5000, "the list scrolled")
            for (let i = 0; i < 20; ++i)
                mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
            tryVerify(() => list.atYEnd, 5000, "the list reached its end")
            tryVerify(() => list.contentY <= list.contentHeight - list.height + 0.5, 5000,
                      "no overshoot")

            const index = root.operatorIds.indexOf("Greater than")
            list.positionViewAtIndex(index, ListView.Contain)
            const entry = list.itemAtIndex(index)
            compare(entry.contentItem.text, Helpers.operatorLabel("Greater than"))
            mouseClick(entry, entry.width / 2, entry.height / 2)
            tryCompare(combo.popup, "visible", false)
            compare(combo.currentText, "Greater than")
            compare(comboActivations.count, 1)
            compare(combo.textAt(comboActivations.signalArguments[0][0]), "Greater than")
            compare(field.text, Helpers.operatorLabel("Greater than"))
            compare(combo.popup.contentItem.count, 0, "entries dropped on closing")
        }

        function test_spinBoxTypedNumber_data() {
            return [
                { tag: "Return applies", start: 20, typed: "35", finish: "return", value: 35 },
                { tag: "focus loss applies", start: 20, typed: "42", finish: "focus", value: 42 },
                { tag: "below range on Return", start: 20, typed: "5", finish: "return",
                  value: 10 },
                { tag: "below range on focus loss", start: 20, typed: "3", finish: "focus",
                  value: 10 },
                { tag: "below range at the bound", start: 10, typed: "4", finish: "return",
                  value: 10 }
            ]
        }

        function test_spinBoxTypedNumber(data) {
            spin.value = data.start
            spinModifications.clear()
            const input = spin.contentItem
            mouseClick(input, 4, input.height / 2)
            tryVerify(() => input.activeFocus, 5000, "the field has the focus")
            keyClick(Qt.Key_A, Qt.ControlModifier)
            for (const digit of data.typed)
                keyClick(digit)
            compare(input.text, data.typed)
            compare(spin.value, data.start, "not applied while typing")

            if (data.finish === "return")
                keyClick(Qt.Key_Return)
            else
                mouseClick(plainButton)
            tryCompare(spin, "value", data.value)
            tryCompare(input, "text", String(data.value))
            compare(spinModifications.count, data.value === data.start ? 0 : 1)
        }

        function test_saveSplitButtonParts_data() {
            return [
                { tag: "left edge", fromRight: 52, saves: true },
                { tag: "beside the split", fromRight: 23, saves: true },
                { tag: "on the split", fromRight: 22, saves: false },
                { tag: "right edge", fromRight: 1, saves: false }
            ]
        }

        function test_saveSplitButtonParts(data) {
            const menu = findChild(saveButton, "saveAsMenu")
            mouseClick(saveButton, saveButton.width - data.fromRight, saveButton.height / 2)
            if (data.saves) {
                compare(saveClicks.count, 1)
                verify(!menu.visible)
                return
            }
            tryCompare(menu, "opened", true)
            compare(saveClicks.count, 0, "the menu part never saves")
            compare(menu.count, 1)
            compare(menu.width, 96)
            compare(menu.x + menu.width, saveButton.width, "right edges aligned")
            compare(menu.y, saveButton.height + 4)
            const entry = menu.itemAt(0)
            compare(entry.text, "Save As")
            mouseClick(entry)
            tryCompare(menu, "visible", false)
            compare(saveAsClicks.count, 1)
            compare(saveClicks.count, 0)
        }

        function test_saveMenuClosesOnPressOutside() {
            const menu = findChild(saveButton, "saveAsMenu")
            mouseClick(saveButton, saveButton.width - 8, 14)
            tryCompare(menu, "opened", true)
            mouseClick(root, 700, 500)
            tryCompare(menu, "visible", false)
            compare(saveAsClicks.count, 0)
            compare(saveClicks.count, 0)
        }

        function zoneFor(area, edges) {
            for (let i = 0; i < area.children.length; ++i) {
                if (area.children[i].resizeEdges === edges)
                    return area.children[i]
            }
            return null
        }

        function test_resizeZones_data() {
            const size = 7
            return [
                { tag: "top-left", area: "title", edges: Qt.TopEdge | Qt.LeftEdge,
                  cursor: Qt.SizeFDiagCursor, rect: Qt.rect(0, 0, size, size) },
                { tag: "top-right", area: "title", edges: Qt.TopEdge | Qt.RightEdge,
                  cursor: Qt.SizeBDiagCursor, rect: Qt.rect(200 - size, 0, size, size) },
                { tag: "top", area: "title", edges: Qt.TopEdge,
                  cursor: Qt.SizeVerCursor, rect: Qt.rect(size, 0, 200 - 2 * size, size) },
                { tag: "bottom-left", area: "content", edges: Qt.BottomEdge | Qt.LeftEdge,
                  cursor: Qt.SizeBDiagCursor, rect: Qt.rect(0, 120 - size, size, size) },
                { tag: "bottom-right", area: "content", edges: Qt.BottomEdge | Qt.RightEdge,
                  cursor: Qt.SizeFDiagCursor, rect: Qt.rect(200 - size, 120 - size, size, size) },
                { tag: "bottom", area: "content", edges: Qt.BottomEdge,
                  cursor: Qt.SizeVerCursor,
                  rect: Qt.rect(size, 120 - size, 200 - 2 * size, size) },
                { tag: "left", area: "content", edges: Qt.LeftEdge,
                  cursor: Qt.SizeHorCursor, rect: Qt.rect(0, 0, size, 120 - size) },
                { tag: "right", area: "content", edges: Qt.RightEdge,
                  cursor: Qt.SizeHorCursor, rect: Qt.rect(200 - size, 0, size, 120 - size) }
            ]
        }

        function test_resizeZones(data) {
            const area = data.area === "title" ? titleResize : contentResize
            compare(area.width, 200, "the area fills its parent")
            const zone = zoneFor(area, data.edges)
            verify(zone, "a zone for the edges")
            compare(Qt.rect(zone.x, zone.y, zone.width, zone.height), data.rect)
            compare(zone.cursorShape, data.cursor)

            const x = data.rect.x + data.rect.width / 2
            const y = data.rect.y + data.rect.height / 2
            mousePress(area, x, y)
            mouseRelease(area, x, y)
            compare(standInWindow.resizes, [data.edges])
            mouseClick(area, 100, 60, Qt.LeftButton)
            compare(standInWindow.resizes.length, 1, "the middle is no zone")
        }

        function test_resizeAreasShown_data() {
            return [
                { tag: "windowed", visibility: Window.Windowed, shown: true },
                { tag: "minimised", visibility: Window.Minimized, shown: true },
                { tag: "maximised", visibility: Window.Maximized, shown: false },
                { tag: "full screen", visibility: Window.FullScreen, shown: false }
            ]
        }

        function test_resizeAreasShown(data) {
            standInWindow.visibility = data.visibility
            compare(titleResize.visible, data.shown)
            compare(contentResize.visible, data.shown)
            mouseClick(titleResize, 100, 3)
            compare(standInWindow.resizes.length, data.shown ? 1 : 0)

            standInWindow.visibility = Window.Windowed
            verify(titleResize.visible && contentResize.visible, "shown again when restored")
        }

        function test_resizeAreasWithoutTarget() {
            titleResize.targetWindow = null
            contentResize.targetWindow = null
            verify(!titleResize.visible && !contentResize.visible)
        }

        function textOf(json) {
            const children = json.contentItem.children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].persistentSelection !== undefined)
                    return children[i]
            }
            return null
        }

        function openMenu(json, x, y) {
            mousePress(json, x, y, Qt.RightButton)
            mouseRelease(json, x, y, Qt.RightButton)
            const menu = findChild(json, "jsonContextMenu")
            tryCompare(menu, "opened", true)
            return menu
        }

        function enabledEntries(menu) {
            const names = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item.text !== undefined && item.enabled)
                    names.push(item.text)
            }
            return names
        }

        function entry(menu, text) {
            for (let i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i).text === text)
                    return menu.itemAt(i)
            }
            return null
        }

        function test_jsonContextMenu_data() {
            return [
                { tag: "read-only with a selection", readOnly: true, text: root.shortJson,
                  select: true, enabled: ["Copy", "Select All"] },
                { tag: "read-only without a selection", readOnly: true, text: root.shortJson,
                  select: false, enabled: ["Select All"] },
                { tag: "read-only and empty", readOnly: true, text: "", select: false,
                  enabled: [] },
                { tag: "editable with a selection", readOnly: false, text: root.shortJson,
                  select: true, enabled: ["Cut", "Copy", "Delete", "Select All"] }
            ]
        }

        function test_jsonContextMenu(data) {
            const json = sizedJson
            json.readOnly = data.readOnly
            json.text = data.text
            const text = textOf(json)
            text.deselect()
            if (data.select) {
                mousePress(json, 10, 12)
                mouseMove(json, 60, 12)
                mouseRelease(json, 60, 12)
                verify(json.selectedText !== "", "dragging selected text")
            }
            const selected = json.selectedText
            const menu = openMenu(json, 12, 12)
            compare(json.selectedText, selected, "a right press in the selection keeps it")
            compare(menu.width, 176)
            // Paste follows whatever the clipboard holds.
            compare(enabledEntries(menu).filter(name => name !== "Paste"), data.enabled)
            if (data.readOnly)
                verify(!entry(menu, "Paste").enabled, "no pasting into a read-only area")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
        }

        function test_jsonRightPressFocusesAndMovesTheCursor() {
            plainButton.forceActiveFocus()
            const json = sizedJson
            json.readOnly = true
            json.text = root.shortJson
            json.cursorPosition = 0
            focusChanges.target = textOf(json)
            focusChanges.clear()
            const menu = openMenu(json, 60, 30)
            verify(json.cursorPosition > 0, "cursor at the pressed point")
            verify(focusChanges.count > 0, "the press focused the text")
            compare(focusChanges.signalArguments[0][0], true)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
        }

        function choose(menu, text) {
            const item = entry(menu, text)
            verify(item.enabled, text + " enabled")
            mouseClick(item)
            tryCompare(menu, "visible", false)
        }

        function test_jsonMenuEntriesAct() {
            choose(openMenu(readOnlyJson, 20, 12), "Select All")
            compare(readOnlyJson.selectedText.replace(/\u2029/g, "\n"), root.shortJson)
            choose(openMenu(readOnlyJson, 20, 12), "Copy")

            editableJson.readOnly = false
            editableJson.text = ""
            choose(openMenu(editableJson, 20, 12), "Paste")
            compare(editableJson.text, root.shortJson)
            choose(openMenu(editableJson, 20, 12), "Undo")
            compare(editableJson.text, "")
            choose(openMenu(editableJson, 20, 12), "Redo")
            compare(editableJson.text, root.shortJson)
            choose(openMenu(editableJson, 20, 12), "Select All")
            choose(openMenu(editableJson, 20, 12), "Delete")
            compare(editableJson.text, "")
        }

        function test_jsonScrollBars_data() {
            const longLine = "\"" + "x".repeat(120) + "\""
            const manyLines = Array(30).fill("1").join("\n")
            return [
                { tag: "fits", text: root.shortJson, vertical: false, horizontal: false },
                { tag: "long line", text: longLine, vertical: false, horizontal: true },
                { tag: "many lines", text: manyLines, vertical: true, horizontal: false },
                { tag: "both", text: manyLines + "\n" + longLine, vertical: true,
                  horizontal: true }
            ]
        }

        function test_jsonScrollBars(data) {
            const json = sizedJson
            json.text = data.text
            tryCompare(json, "needsVerticalScroll", data.vertical)
            tryCompare(json, "needsHorizontalScroll", data.horizontal)
            compare(json.ScrollBar.vertical.visible, data.vertical)
            compare(json.ScrollBar.horizontal.visible, data.horizontal)
            const text = textOf(json)
            compare(text.rightPadding, data.vertical ? 18 : 8)
            compare(text.bottomPadding, data.horizontal ? 18 : 8)
            compare(text.font.family, "Consolas")
            if (data.vertical)
                compare(json.ScrollBar.vertical.width, 10)
        }

        function test_buttonColours_data() {
            return [
                { tag: "dark", dark: true },
                { tag: "light", dark: false }
            ]
        }

        function test_buttonColours(data) {
            ruleView.darkTheme = data.dark
            let image = grabScene()
            expectPixel(image, plainButton, 6, 16, ruleView.controlBg, "plain fill")
            expectPixel(image, plainButton, 0, 16, ruleView.borderStrong, "plain frame")
            expectPixel(image, accentButton, 6, 16, ruleView.accent, "accent fill")
            expectPixel(image, accentButton, 0, 16, ruleView.accentHover, "accent frame")
            expectPixel(image, primaryButton, 6, 16, ruleView.accent, "primary fill")
            expectTextColour(image, primaryButton, Qt.rect(14, 6, primaryButton.width - 28, 20),
                             ruleView.accentText, "primary text")
            expectTextColour(image, dangerButton, Qt.rect(14, 6, dangerButton.width - 28, 20),
                             ruleView.danger, "danger text")
            expectPixel(image, disabledButton, 6, 16, ruleView.disabledControlBg, "disabled fill")
            expectPixel(image, disabledButton, 0, 16, ruleView.borderMuted, "disabled frame")
            expectPixel(image, saveButton, 3, 14, ruleView.accent, "save button")

            mouseMove(plainButton, plainButton.width / 2, 16)
            tryCompare(plainButton, "hovered", true)
            image = grabScene()
            expectPixel(image, plainButton, 1, 16, ruleView.accent, "hovered frame")
            expectPixel(image, plainButton, 6, 16, ruleView.controlBg, "hovered fill")
        }

        function test_zzScreenshot() {
            sizedJson.text = Array(12).fill("{ \"key\": \"value\", \"other\": 12345 }").join("\n")
            mouseMove(titleButton, 14, 14)
            tryCompare(titleButton, "visualHovered", true)
            keep(grabScene(), "rulemanager-controls.png")
            const field = combo.contentItem
            mouseClick(field, field.width / 3, field.height / 2)
            tryCompare(combo.popup, "opened", true)
            keep(grabScene(), "rulemanager-controls-combo.png")
        }
    }
}
