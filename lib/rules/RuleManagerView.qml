import Qt5Compat.GraphicalEffects
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import "rulehelpers.js" as Helpers
import "ruleconditions.js" as Conditions
import "ruleactions.js" as Actions
import "ruleassistantanalysis.js" as Analysis
import "ruleassistantdrafts.js" as Drafts

// The editor of a rules file over a RuleManagerBackend, for a host window.
Control {
    id: view

    required property var manager
    property QtObject ruleAssistant: unavailableRuleAssistant
    // A generator that goes away, or none, leaves the view with the fallback.
    readonly property var assistant: ruleAssistant ? ruleAssistant : unavailableRuleAssistant
    property var hostWindow: null
    property bool embeddedMode: false
    property var themePalette: null
    property bool darkTheme: true

    // A role of the host's palette when it has one, else the fallback of the theme.
    function paletteColour(role, dark, light) {
        if (themePalette && role !== "" && themePalette[role] !== undefined)
            return themePalette[role];
        return darkTheme ? dark : light;
    }

    readonly property color windowBg: paletteColour("background", "#071421", "#FFFFFF")
    readonly property color panelBg: paletteColour("panelBackground", "#071421", "#FFFFFF")
    readonly property color panelSoft: paletteColour("controlBackground", "#0A1A2A", "#FFFFFF")
    readonly property color controlBg: paletteColour("buttonBackground", "#0A1A2A", "#FFFFFF")
    readonly property color controlHover: paletteColour("hover", "#168BFF", "#BBD7FF")
    readonly property color controlPressed: paletteColour("selectionBackground", "#416A9A", "#BBD7FF")
    readonly property color disabledControlBg: paletteColour("inputDisabledBackground", "#152536", "#D3D3D3")
    readonly property color borderStrong: paletteColour("panelBorder", "#2A5F91", "#B0C4DE")
    readonly property color borderMuted: paletteColour("controlBorder", "#2A5F91", "#B0C4DE")
    readonly property color accent: paletteColour(darkTheme ? "active" : "normal", "#168BFF", "#1C365E")
    readonly property color accentHover: paletteColour("hover", "#168BFF", "#BBD7FF")
    readonly property color accentDisabled: paletteColour("inputDisabledText", "#8FA9BF", "#1C365E")
    readonly property color accentText: paletteColour("normalInverse", "#FFFFFF", "#FFFFFF")
    readonly property color textMain: paletteColour("backgroundText", "#DCEBFA", "#1C365E")
    readonly property color textMuted: paletteColour("placeholder", "#8FA9BF", "#80000000")
    readonly property color textDisabled: paletteColour("inputDisabledText", "#8FA9BF", "#1C365E")
    readonly property color danger: paletteColour("errorText", "#D92D20", "#D92D20")
    readonly property color warningSurface: paletteColour("", "#2B2309", "#FFF8D7")
    readonly property color scrollTrack: paletteColour("scrollTrack", "#071421", "#FFFFFF")
    readonly property color scrollTrackBorder: paletteColour("scrollTrackBorder", "#2A5F91", "#B0C4DE")
    readonly property color scrollThumb: paletteColour("scrollThumb", "#2A5F91", "#1C365E")
    readonly property color scrollThumbHover: paletteColour("scrollThumbHover", "#2A5F91", "#1C365E")
    readonly property color checkboxOn: paletteColour("radioOn", "#168BFF", "#1C365E")
    readonly property color checkboxOff: paletteColour("radioOff", "#2A5F91", "#1C365E")
    readonly property color checkboxBackground: paletteColour("inputBackground", "#071421", "#FFFFFF")
    readonly property color modalOverlayColor: paletteColour("overlayModal", "#80000000", "#55000000")

    // Styled controls, also for hosts as RuleManagerView.<Name>.
    // Each takes its colours from `theme`: the view inside it, a view instance elsewhere.

    // A window button that drops its highlight after a click until the pointer leaves, so a
    // button that opened a dialog or minimised the window does not stay lit.
    component TitleBarButton: Item {
        id: titleButton

        property var theme: view
        property string symbol: ""
        property url iconSource: ""
        property string toolTipText: ""
        property int iconSize: 16
        property int symbolSize: 14
        property bool suppressHoverUntilExit: false
        readonly property bool visualHovered: titleArea.containsMouse && !suppressHoverUntilExit
        readonly property color glyphColour: visualHovered ? theme.accent : theme.textMain
        // Translucent, since the dark fallback's hover colour is the accent of the glyph.
        readonly property color hoverFill: Qt.rgba(theme.controlHover.r, theme.controlHover.g,
                                                   theme.controlHover.b, 0.3)

        signal clicked()

        implicitWidth: 28
        implicitHeight: 28
        opacity: enabled ? 1 : 0.38

        Rectangle {
            anchors.fill: parent
            radius: 6
            color: titleArea.pressed ? titleButton.theme.controlPressed
                 : titleButton.visualHovered ? titleButton.hoverFill : "transparent"
            border.width: titleArea.pressed || titleButton.visualHovered ? 1 : 0
            border.color: titleButton.theme.accent
        }
        Image {
            id: titleIcon
            anchors.centerIn: parent
            width: titleButton.iconSize
            height: titleButton.iconSize
            sourceSize: Qt.size(width, height)
            source: titleButton.iconSource
            visible: false
        }
        ColorOverlay {
            anchors.fill: titleIcon
            source: titleIcon
            color: titleButton.glyphColour
            visible: titleButton.iconSource.toString() !== ""
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: titleButton.iconSource.toString() === ""
            text: titleButton.symbol
            font.bold: true
            font.pixelSize: titleButton.symbolSize
            color: titleButton.glyphColour
        }
        MouseArea {
            id: titleArea
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onPressed: titleButton.suppressHoverUntilExit = false
            onExited: titleButton.suppressHoverUntilExit = false
            onClicked: {
                titleButton.clicked()
                titleButton.suppressHoverUntilExit = true
            }
        }
        ToolTip.text: toolTipText
        ToolTip.delay: 450
        ToolTip.visible: toolTipText !== "" && titleArea.containsMouse
    }

    // One zone of a resize area: a left press hands the resize to the window system.
    component ResizeZone: MouseArea {
        property var targetWindow: null
        required property int resizeEdges

        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        onPressed: {
            if (targetWindow)
                targetWindow.startSystemResize(resizeEdges)
        }
    }

    // The zones of a frameless host window's frame, hidden while the window cannot be resized.
    // A zone's place follows from its edges: corners are squares, a top or bottom edge runs
    // between the corners and a side runs from the top down to the corner below it.
    component ResizeZoneArea: Item {
        id: resizeArea

        property var targetWindow: null
        property int edgeSize: 7
        // Entries { edges, cursor }.
        property var zones: []

        function zoneRect(edges) {
            var size = edgeSize
            var left = (edges & Qt.LeftEdge) !== 0
            var right = (edges & Qt.RightEdge) !== 0
            var top = (edges & Qt.TopEdge) !== 0
            var bottom = (edges & Qt.BottomEdge) !== 0
            var side = left || right
            var across = top || bottom
            return Qt.rect(left ? 0 : right ? width - size : size,
                           top ? 0 : bottom ? height - size : 0,
                           side ? size : width - 2 * size,
                           across ? size : height - size)
        }

        anchors.fill: parent
        visible: !!targetWindow && targetWindow.visibility !== Window.Maximized
                 && targetWindow.visibility !== Window.FullScreen

        Repeater {
            model: resizeArea.zones

            ResizeZone {
                required property var modelData
                readonly property rect place: resizeArea.zoneRect(modelData.edges)

                targetWindow: resizeArea.targetWindow
                resizeEdges: modelData.edges
                cursorShape: modelData.cursor
                x: place.x
                y: place.y
                width: place.width
                height: place.height
            }
        }
    }

    component TitleResizeArea: ResizeZoneArea {
        zones: [
            { edges: Qt.TopEdge | Qt.LeftEdge, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor }
        ]
    }

    component ContentResizeArea: ResizeZoneArea {
        zones: [
            { edges: Qt.BottomEdge | Qt.LeftEdge, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor }
        ]
    }

    component FieldLabel: Label {
        textFormat: Text.PlainText
        property var theme: view

        color: theme.textMuted
        font.pixelSize: 12
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
    }

    component SectionTitle: Label {
        textFormat: Text.PlainText
        property var theme: view

        color: theme.textMain
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    // With translateOperators the box and its list show operator labels; the model, the
    // current text and what is handed on stay the IDs.
    component AppComboBox: ComboBox {
        id: combo

        property var theme: view
        property int textElideMode: Text.ElideRight
        property bool translateOperators: false

        function shownText(text) {
            return translateOperators ? Helpers.operatorLabel(text) : text
        }

        implicitHeight: 34
        implicitWidth: Math.max(132, implicitContentWidth + implicitIndicatorWidth + 12)
        font.pixelSize: 12
        leftPadding: 6
        rightPadding: 6 + implicitIndicatorWidth

        contentItem: Text {
            textFormat: Text.PlainText
            text: combo.shownText(combo.displayText)
            font: combo.font
            elide: combo.textElideMode
            verticalAlignment: Text.AlignVCenter
            color: combo.enabled ? combo.theme.textMain : combo.theme.textDisabled
        }
        indicator: Text {
            x: combo.width - width - 6
            y: (combo.height - height) / 2
            text: "v"
            font: combo.font
            color: combo.enabled ? combo.theme.textMain : combo.theme.textDisabled
        }
        background: Rectangle {
            radius: 4
            color: combo.enabled ? combo.theme.controlBg : combo.theme.disabledControlBg
            border.color: combo.activeFocus ? combo.theme.accent : combo.theme.borderMuted
        }
        delegate: ItemDelegate {
            id: comboEntry

            required property int index

            width: ListView.view ? ListView.view.width : combo.width
            height: 32
            highlighted: combo.highlightedIndex === index
            font: combo.font
            contentItem: Text {
                textFormat: Text.PlainText
                text: combo.shownText(combo.textAt(comboEntry.index))
                font: comboEntry.font
                elide: combo.textElideMode
                verticalAlignment: Text.AlignVCenter
                color: comboEntry.highlighted ? combo.theme.windowBg : combo.theme.textMain
            }
            background: Rectangle {
                color: comboEntry.highlighted ? combo.theme.accent : "transparent"
            }
        }
        popup: Popup {
            y: combo.height + 2
            width: combo.width
            height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 260)
            padding: 1
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                boundsBehavior: Flickable.StopAtBounds
                model: combo.popup.visible ? combo.delegateModel : null
                currentIndex: combo.highlightedIndex
                ScrollBar.vertical: AppScrollBar { theme: combo.theme }
            }
            background: Rectangle {
                radius: 4
                color: combo.theme.panelBg
                border.color: combo.theme.borderMuted
            }
        }
    }

    // A typed number is taken by the template on Return or focus loss, through
    // valueFromText and into range, not per keystroke.
    component AppSpinBox: SpinBox {
        id: spin

        property var theme: view

        implicitWidth: 116
        implicitHeight: 34
        font.pixelSize: 12
        leftPadding: 8
        rightPadding: 32
        inputMethodHints: Qt.ImhFormattedNumbersOnly

        contentItem: TextInput {
            text: spin.displayText
            font: spin.font
            color: spin.enabled ? spin.theme.textMain : spin.theme.textDisabled
            selectionColor: spin.theme.accent
            selectedTextColor: spin.theme.accentText
            verticalAlignment: Qt.AlignVCenter
            readOnly: !spin.editable
            validator: spin.validator
            inputMethodHints: spin.inputMethodHints
            selectByMouse: true
        }
        up.indicator: Rectangle {
            x: spin.width - width - 1
            y: 1
            width: 24
            height: spin.height / 2 - 1
            color: spin.up.pressed ? spin.theme.controlPressed : "transparent"
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "+"
                font: spin.font
                color: parent.enabled ? spin.theme.accent : spin.theme.textDisabled
            }
        }
        down.indicator: Rectangle {
            x: spin.width - width - 1
            y: spin.height / 2
            width: 24
            height: spin.height / 2 - 1
            color: spin.down.pressed ? spin.theme.controlPressed : "transparent"
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "-"
                font: spin.font
                color: parent.enabled ? spin.theme.accent : spin.theme.textDisabled
            }
        }
        background: Rectangle {
            radius: 4
            color: spin.enabled ? spin.theme.controlBg : spin.theme.disabledControlBg
            border.color: spin.activeFocus ? spin.theme.accent : spin.theme.borderMuted
        }
    }

    component InputBackground: Rectangle {
        property var theme: view

        implicitHeight: 34
        radius: 4
        color: theme.panelSoft
        border.color: theme.borderMuted
    }

    component RuleDialogOverlay: Rectangle {
        property var theme: view

        color: theme.modalOverlayColor
    }

    // The plain button; the other buttons keep its shape and change its colours.
    component AppButton: Button {
        id: appButton

        property var theme: view
        readonly property bool emphasised: hovered || pressed || visualFocus
        property color fillColour: enabled ? theme.controlBg : theme.disabledControlBg
        property color frameColour: !enabled ? theme.borderMuted
                                  : emphasised ? theme.accent : theme.borderStrong
        property int frameWidth: enabled && emphasised ? 2 : 1
        property color labelColour: enabled ? theme.textMain : theme.textDisabled

        implicitHeight: 32
        implicitWidth: Math.max(82, implicitContentWidth + 28)
        leftPadding: 14
        rightPadding: 14
        font.pixelSize: 12
        hoverEnabled: true

        contentItem: Text {
            textFormat: Text.PlainText
            text: appButton.text
            font: appButton.font
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: appButton.labelColour
        }
        background: Rectangle {
            radius: 4
            color: appButton.fillColour
            border.width: appButton.frameWidth
            border.color: appButton.frameColour
        }
    }

    component AccentButton: AppButton {
        fillColour: enabled ? theme.accent : theme.disabledControlBg
        frameColour: !enabled ? theme.accentDisabled
                   : hovered || visualFocus ? theme.textMain : theme.accentHover
        frameWidth: enabled && (hovered || visualFocus) ? 2 : 1
        labelColour: enabled ? theme.accentText : theme.textDisabled
    }

    component PrimaryButton: AppButton {
        fillColour: theme.accent
        frameColour: enabled ? theme.accentHover : theme.accentDisabled
        frameWidth: 1
        labelColour: theme.accentText
    }

    component DangerButton: AppButton {
        labelColour: enabled ? theme.danger : theme.textDisabled
    }

    // One half of SaveSplitButton: its tint and recoloured icon.
    component SaveSplitPart: MouseArea {
        id: splitPart

        property var theme: view
        property url iconSource
        property int iconSize: 17
        property string toolTipText
        // The side whose corners stay square, where the part meets the other one.
        property bool joinsOnLeft: false

        height: parent ? parent.height : 0
        clip: true
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton

        // Wider than the part on the joining side, so only the outer corners round.
        Rectangle {
            x: splitPart.joinsOnLeft ? -radius : 0
            width: parent.width + radius
            height: parent.height
            radius: 4
            visible: splitPart.pressed || splitPart.containsMouse
            color: splitPart.pressed ? splitPart.theme.controlPressed : splitPart.theme.accentHover
        }
        Image {
            id: partIcon
            anchors.centerIn: parent
            width: splitPart.iconSize
            height: width
            sourceSize: Qt.size(width, height)
            source: splitPart.iconSource
            visible: false
        }
        ColorOverlay {
            anchors.fill: partIcon
            source: partIcon
            color: splitPart.theme.accentText
        }
        ToolTip.text: toolTipText
        ToolTip.delay: 450
        ToolTip.visible: containsMouse
    }

    // Save on the left; the last 22 pixels open the menu with Save As.
    component SaveSplitButton: Item {
        id: split

        property var theme: view
        readonly property int menuPartWidth: 22

        signal saveClicked()
        signal saveAsClicked()

        implicitWidth: 52
        implicitHeight: 28

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: split.theme.accent
        }
        SaveSplitPart {
            theme: split.theme
            width: split.width - split.menuPartWidth
            iconSource: "qrc:/img/rule-save.svg"
            iconSize: 17
            toolTipText: qsTr("Save rules file")
            onClicked: split.saveClicked()
        }
        SaveSplitPart {
            theme: split.theme
            x: split.width - split.menuPartWidth
            width: split.menuPartWidth
            joinsOnLeft: true
            iconSource: "qrc:/img/rule-save-menu.svg"
            iconSize: 10
            toolTipText: qsTr("Save As")
            onClicked: saveMenu.open()
        }
        Rectangle {
            x: split.width - split.menuPartWidth
            y: 4
            width: 1
            height: split.height - 8
            color: split.theme.accentText
            opacity: 0.35
        }
        Menu {
            id: saveMenu
            objectName: "saveAsMenu"
            x: split.width - width
            y: split.height + 4
            width: 96
            padding: 1
            background: Rectangle {
                radius: 4
                color: split.theme.panelBg
                border.color: split.theme.borderStrong
            }

            MenuItem {
                id: saveAsItem
                text: qsTr("Save As")
                implicitHeight: 30
                font.pixelSize: 12
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: saveAsItem.text
                    font: saveAsItem.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: saveAsItem.highlighted ? split.theme.accent : split.theme.textMain
                }
                background: Rectangle {
                    radius: 3
                    color: "transparent"
                    border.width: saveAsItem.highlighted ? 1 : 0
                    border.color: split.theme.accent
                }
                onTriggered: split.saveAsClicked()
            }
        }
    }

    component ContextMenuItem: MenuItem {
        id: contextItem

        property var theme: view

        implicitWidth: 176
        implicitHeight: 36
        leftPadding: 12
        rightPadding: 12
        font.pixelSize: 13
        contentItem: Text {
            textFormat: Text.PlainText
            text: contextItem.text
            font: contextItem.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: contextItem.enabled ? contextItem.theme.textMain
                                       : contextItem.theme.textDisabled
        }
        background: Rectangle {
            color: contextItem.highlighted ? contextItem.theme.controlHover : "transparent"
            border.width: contextItem.highlighted ? 1 : 0
            border.color: contextItem.theme.accent
        }
    }

    component ContextMenuSeparator: MenuSeparator {
        id: contextSeparator

        property var theme: view

        topPadding: 6
        bottomPadding: 6
        contentItem: Rectangle {
            implicitHeight: 1
            color: contextSeparator.theme.borderMuted
        }
    }

    component AppScrollBar: ScrollBar {
        id: scrollBar

        property var theme: view
        readonly property bool lit: pressed || hovered || active

        visible: size < 1.0
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        minimumSize: 0.08
        padding: 3
        implicitWidth: orientation === Qt.Vertical ? 10 : 0
        implicitHeight: orientation === Qt.Horizontal ? 10 : 0

        contentItem: Rectangle {
            implicitWidth: 4
            implicitHeight: 4
            radius: 2
            color: scrollBar.lit ? scrollBar.theme.scrollThumbHover : scrollBar.theme.scrollThumb
        }
        background: Rectangle {
            radius: 5
            color: scrollBar.theme.scrollTrack
            border.color: scrollBar.theme.scrollTrackBorder
        }
    }

    // Monospaced JSON text with its own context menu; within the view these areas only hold
    // the rule's hidden JSON texts.
    component JsonArea: Flickable {
        id: json

        property var theme: view
        property alias text: jsonText.text
        property alias readOnly: jsonText.readOnly
        property alias textFormat: jsonText.textFormat
        readonly property alias textDocument: jsonText.textDocument
        readonly property alias selectedText: jsonText.selectedText
        property alias cursorPosition: jsonText.cursorPosition
        readonly property bool needsVerticalScroll: contentHeight > height + 1
        readonly property bool needsHorizontalScroll: contentWidth > width + 1

        // A press outside the selection moves the cursor there; one inside keeps the
        // selection, so that Copy has something to copy.
        function openContextMenu(x, y) {
            jsonText.forceActiveFocus()
            var position = jsonText.positionAt(x, y)
            if (position < jsonText.selectionStart || position > jsonText.selectionEnd
                    || jsonText.selectionStart === jsonText.selectionEnd)
                jsonText.cursorPosition = position
            jsonMenu.popup(jsonText, x, y)
        }

        clip: true
        boundsBehavior: Flickable.StopAtBounds

        TextArea.flickable: TextArea {
            id: jsonText

            readonly property bool editable: !readOnly

            wrapMode: TextEdit.NoWrap
            selectByMouse: true
            persistentSelection: true
            font.family: "Consolas"
            font.pixelSize: 12
            color: json.theme.textMain
            selectionColor: json.theme.accent
            selectedTextColor: json.theme.accentText
            padding: 8
            rightPadding: json.needsVerticalScroll ? 18 : 8
            bottomPadding: json.needsHorizontalScroll ? 18 : 8
            background: Rectangle {
                color: json.theme.panelSoft
                border.color: json.theme.borderMuted
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                cursorShape: Qt.IBeamCursor
                onPressed: function (mouse) { json.openContextMenu(mouse.x, mouse.y) }
            }
        }
        ScrollBar.vertical: AppScrollBar {
            theme: json.theme
            visible: json.needsVerticalScroll
        }
        ScrollBar.horizontal: AppScrollBar {
            theme: json.theme
            visible: json.needsHorizontalScroll
        }

        Menu {
            id: jsonMenu
            objectName: "jsonContextMenu"
            width: 176
            padding: 1
            background: Rectangle {
                radius: 4
                color: json.theme.panelBg
                border.color: json.theme.borderStrong
            }

            ContextMenuItem {
                theme: json.theme
                text: qsTr("Undo")
                enabled: jsonText.editable && jsonText.canUndo
                onTriggered: jsonText.undo()
            }
            ContextMenuItem {
                theme: json.theme
                text: qsTr("Redo")
                enabled: jsonText.editable && jsonText.canRedo
                onTriggered: jsonText.redo()
            }
            ContextMenuSeparator { theme: json.theme }
            ContextMenuItem {
                theme: json.theme
                text: qsTr("Cut")
                enabled: jsonText.editable && jsonText.selectedText !== ""
                onTriggered: jsonText.cut()
            }
            ContextMenuItem {
                theme: json.theme
                text: qsTr("Copy")
                enabled: jsonText.selectedText !== ""
                onTriggered: jsonText.copy()
            }
            ContextMenuItem {
                theme: json.theme
                text: qsTr("Paste")
                enabled: jsonText.editable && jsonText.canPaste
                onTriggered: jsonText.paste()
            }
            ContextMenuItem {
                theme: json.theme
                text: qsTr("Delete")
                enabled: jsonText.editable && jsonText.selectedText !== ""
                onTriggered: jsonText.remove(jsonText.selectionStart, jsonText.selectionEnd)
            }
            ContextMenuSeparator { theme: json.theme }
            ContextMenuItem {
                theme: json.theme
                text: qsTr("Select All")
                enabled: jsonText.length > 0
                onTriggered: jsonText.selectAll()
            }
        }
    }

    implicitWidth: 960
    implicitHeight: 780
    clip: true

    // The document: every change assigns a changed copy, so bindings follow.
    property var rules: []
    property int selectedIndex: -1
    property var actions: []
    property int selectedActionIndex: -1
    property var conditionRows: []
    property bool advancedConditions: false
    property int acceptedScopeIndex: 0
    property int pendingScopeIndex: -1
    property string pendingRemovalType: ""
    property string pendingRemovalLabel: ""
    property bool restoringScopeIndex: false
    property bool updating: false
    readonly property var scopeModel: manager.scopeNames()
    readonly property var directionModel: manager.directionNames()
    readonly property var conditionModeModel: Conditions.conditionModeModel

    // The rule's JSON members the form does not show; the conditions text
    // is the truth for conditions that rows cannot show.
    property string conditionsText: "{}"
    property string mappingText: "[]"
    property string eventText: "{}"
    property string transformText: "{}"

    property string statusText: ""
    property color statusColour: textMuted
    readonly property bool ruleSelected: selectedIndex >= 0 && selectedIndex < rules.length
    readonly property int windowCornerRadius: embeddedMode ? 6 : 14
    readonly property string currentScope: scopeModel[acceptedScopeIndex] || ""

    // The conversation with the rule assistant and the rules it drafted.
    property var assistantMessages: [{
        role: "assistant",
        text: qsTr("Describe the rule you want to create. I will prepare a validated draft for you to review.")
    }]
    property var assistantPendingRules: []

    palette.window: windowBg
    palette.windowText: textMain
    palette.base: panelSoft
    palette.alternateBase: panelBg
    palette.text: textMain
    palette.button: controlBg
    palette.buttonText: textMain
    palette.highlight: accent
    palette.highlightedText: windowBg

    background: Rectangle {
        color: view.windowBg
        border.color: view.borderStrong
        border.width: 1
        radius: view.windowCornerRadius
    }

    QtObject {
        id: unavailableRuleAssistant
        property bool busy: false
        property bool ready: false
        property string statusText: qsTr("Rule Assistant unavailable")
        property string modelName: ""
        function refreshConfiguration() {}
        function openAssistantFolder() {}
        function cancel() {}
        function generate(request, catalogue, history) {}
    }

    // ---- shared helpers that touch the view

    function setStatus(message, error) {
        statusText = message;
        statusColour = error ? danger : accent;
    }

    function reporter(showError) {
        return showError ? function (message) { setStatus(message, true); } : null;
    }

    function failWith(message, showError) {
        if (showError)
            setStatus(message, true);
        return false;
    }

    // ---- the form and the document

    function emptyForm() {
        idField.text = "";
        nameField.text = "";
        enabledBox.checked = true;
        prioritySpin.value = 100;
        setScopeSelector(Helpers.comboIndex(scopeModel, "Request"));
        directionCombo.currentIndex = Helpers.comboIndex(directionModel, "Outbound");
        domainField.text = "*";
        urlField.text = "*";
        actions = [];
        selectedActionIndex = -1;
        conditionRows = [];
        advancedConditions = false;
        conditionModeCombo.currentIndex = 0;
        conditionsText = "{}";
        mappingText = "[]";
        eventText = "{}";
        transformText = "{}";
    }

    function targetText(value) {
        var text = value === undefined || value === null ? "" : String(value);
        return text === "" ? "*" : text;
    }

    function fillForm(rule) {
        idField.text = rule.id === undefined || rule.id === null ? "" : String(rule.id);
        nameField.text = rule.name === undefined || rule.name === null ? "" : String(rule.name);
        enabledBox.checked = rule.enabled !== false;
        var priority = rule.priority === undefined || rule.priority === null ? 100 : Number(rule.priority);
        prioritySpin.value = isNaN(priority) ? 100 : priority;
        setScopeSelector(Helpers.comboIndex(scopeModel, rule.scope === undefined ? "Request" : rule.scope));
        var direction = rule.direction === undefined || rule.direction === null
                ? manager.defaultDirectionForScope(currentScope) : rule.direction;
        directionCombo.currentIndex = Helpers.comboIndex(directionModel, direction);
        domainField.text = targetText(rule.domain);
        urlField.text = targetText(rule.url);
        conditionsText = Helpers.pretty(rule.conditions === undefined ? {} : rule.conditions);
        loadConditionRows(rule.conditions);
        var loaded = Array.isArray(rule.actions) ? rule.actions : [];
        actions = loaded.map(function (action) { return Actions.normalizeAction(action); });
        selectedActionIndex = actions.length > 0 ? 0 : -1;
        mappingText = Helpers.prettyArray(rule.mapping === undefined ? [] : rule.mapping);
        eventText = Helpers.pretty(rule.event === undefined ? {} : rule.event);
        transformText = Helpers.pretty(rule.transform === undefined ? {} : rule.transform);
    }

    function loadSelectedRule() {
        updating = true;
        if (ruleSelected)
            fillForm(rules[selectedIndex]);
        else
            emptyForm();
        updating = false;
    }

    function scheduleDraftCommit() {
        if (!updating)
            draftTimer.restart();
    }

    // The rule's four JSON members parsed from their texts; null once one fails.
    function parsedMembers(showError) {
        var texts = [
            { key: "conditions", text: conditionsText, label: qsTr("Conditions JSON Logic"), parse: Helpers.parseObject },
            { key: "mapping", text: mappingText, label: qsTr("Mapping JSON"), parse: Helpers.parseArray },
            { key: "event", text: eventText, label: qsTr("Event JSON"), parse: Helpers.parseObject },
            { key: "transform", text: transformText, label: qsTr("Transform JSON"), parse: Helpers.parseObject }
        ];
        var members = {};
        for (var i = 0; i < texts.length; ++i) {
            var value = texts[i].parse(texts[i].text, texts[i].label, reporter(showError));
            if (value === null)
                return null;
            members[texts[i].key] = value;
        }
        return members;
    }

    // The stored rule with the form's members replaced: keys the form does
    // not show stay with the rule.
    function ruleFromForm(showError) {
        commitSelectedAction(showError);
        if (!validateActions(showError) || !validateConditionRows(showError))
            return null;
        if (conditionRows.length > 0 || !advancedConditions)
            conditionsText = Helpers.pretty(conditionsFromRows());
        var members = parsedMembers(showError);
        if (members === null)
            return null;
        var id = idField.text.trim();
        if (id === "") {
            failWith(qsTr("Rule id is required"), showError);
            return null;
        }
        var scope = scopeCombo.currentText;
        var direction = directionCombo.currentText;
        if (!manager.directionAllowedForScope(scope, direction)) {
            failWith(qsTr("Direction %1 is not valid for scope %2").arg(direction).arg(scope), showError);
            return null;
        }
        var rule = ruleSelected ? Helpers.clone(rules[selectedIndex]) : {};
        rule.id = id;
        rule.name = nameField.text.trim();
        rule.enabled = enabledBox.checked;
        rule.priority = prioritySpin.value;
        rule.scope = scope;
        rule.direction = direction;
        rule.domain = targetText(domainField.text.trim());
        rule.url = targetText(urlField.text.trim());
        rule.actions = Helpers.clone(actions);
        rule.conditions = members.conditions;
        rule.mapping = members.mapping;
        rule.event = members.event;
        rule.transform = members.transform;
        return rule;
    }

    function commitCurrentRule(showError) {
        if (updating || !ruleSelected)
            return true;
        var rule = ruleFromForm(showError);
        if (rule === null)
            return false;
        var copy = rules.slice();
        copy[selectedIndex] = rule;
        rules = copy;
        return true;
    }

    function selectIndex(index) {
        selectedIndex = index;
        loadSelectedRule();
    }

    function selectRule(index) {
        if (index === selectedIndex || !commitCurrentRule(true))
            return;
        selectIndex(index);
    }

    function addRule() {
        commitCurrentRule(false);
        rules = rules.concat([manager.defaultRule(rules)]);
        selectIndex(rules.length - 1);
        setStatus(qsTr("Rule added"), false);
    }

    function duplicateRule() {
        if (!ruleSelected || !commitCurrentRule(true))
            return;
        var copy = Helpers.clone(rules[selectedIndex]);
        copy.id = manager.defaultRule(rules).id;
        var name = copy.name === undefined || copy.name === null ? "" : String(copy.name);
        copy.name = qsTr("%1 copy").arg(name === "" ? qsTr("Rule") : name);
        rules = rules.concat([copy]);
        selectIndex(rules.length - 1);
        setStatus(qsTr("Rule duplicated"), false);
    }

    function requestRemoval(type, label) {
        pendingRemovalType = type;
        pendingRemovalLabel = label;
        removalConfirmation.open();
    }

    function requestRuleRemoval() {
        if (!ruleSelected)
            return;
        var rule = rules[selectedIndex];
        requestRemoval("rule", rule.name ? String(rule.name) : rule.id ? String(rule.id)
                                                               : qsTr("selected rule"));
    }

    function removeRule() {
        if (!ruleSelected)
            return;
        var copy = rules.slice();
        copy.splice(selectedIndex, 1);
        rules = copy;
        selectIndex(Math.min(selectedIndex, rules.length - 1));
        setStatus(qsTr("Rule removed"), false);
    }

    // ---- files

    function loadRules(path) {
        var result = manager.loadRules(path);
        if (!result.ok) {
            setStatus(result.message, true);
            return;
        }
        updating = true;
        rules = Array.isArray(result.rules) ? result.rules : [];
        selectedIndex = rules.length > 0 ? 0 : -1;
        updating = false;
        loadSelectedRule();
        filePathField.text = path;
        setStatus(result.message, false);
    }

    function commitForSave() {
        if (commitCurrentRule(true))
            return true;
        showSaveError(statusText);
        return false;
    }

    function writeRules(path) {
        var result = manager.saveRules(path, rules);
        if (!result.ok)
            showSaveError(result.message);
        else
            setStatus(result.message, false);
        return result.ok;
    }

    function saveRules() {
        if (filePathField.text === "") {
            showSaveError(qsTr("Choose a rules file first"));
            return;
        }
        if (commitForSave())
            writeRules(filePathField.text);
    }

    function saveRulesAs(path) {
        if (path === "" || !commitForSave())
            return;
        if (writeRules(path))
            filePathField.text = path;
    }

    function validateRules() {
        if (!commitCurrentRule(true))
            return;
        var result = manager.validateRules(rules);
        setStatus(result.message, !result.ok);
    }

    function setEmptyRules() {
        updating = true;
        rules = [];
        selectedIndex = -1;
        updating = false;
        loadSelectedRule();
        setStatus(qsTr("Empty rules file"), false);
    }

    function createRulesFile(path) {
        if (path === "")
            return;
        setEmptyRules();
        filePathField.text = path;
        writeRules(path);
    }

    function showSaveError(message) {
        var text = message ? message : qsTr("Could not save rules");
        setStatus(text, true);
        saveErrorDialog.detailText = text;
        saveErrorDialog.open();
    }

    function startWindowMove() {
        if (hostWindow)
            hostWindow.startSystemMove();
    }

    // ---- conditions

    function setScopeSelector(index) {
        restoringScopeIndex = true;
        scopeCombo.currentIndex = index;
        restoringScopeIndex = false;
        acceptedScopeIndex = index;
    }

    function conditionModeText() {
        return conditionModeModel[Math.max(0, conditionModeCombo.currentIndex)];
    }

    function loadConditionRows(conditions) {
        var loaded = Conditions.conditionRowsFor(conditions, currentScope);
        conditionRows = loaded.rows;
        advancedConditions = loaded.advanced;
        conditionModeCombo.currentIndex = Helpers.comboIndex(conditionModeModel, loaded.mode);
    }

    function conditionsFromRows() {
        return Conditions.conditionsFromRows(conditionRows, conditionModeText());
    }

    function changeConditionRows(rows) {
        conditionRows = rows;
        advancedConditions = false;
        syncConditionsFromRows();
    }

    function addCondition() {
        if (ruleSelected)
            changeConditionRows(conditionRows.concat([Conditions.newConditionRow(currentScope)]));
    }

    function removeCondition(index) {
        if (index < 0 || index >= conditionRows.length)
            return;
        var rows = conditionRows.slice();
        rows.splice(index, 1);
        changeConditionRows(rows);
    }

    function updateCondition(index, key, value) {
        if (index < 0 || index >= conditionRows.length)
            return;
        var rows = conditionRows.slice();
        rows[index] = Conditions.updatedConditionRow(rows[index], key, value);
        changeConditionRows(rows);
    }

    function syncConditionsFromRows() {
        if (updating)
            return;
        if (conditionRows.length > 0 || !advancedConditions)
            conditionsText = Helpers.pretty(conditionsFromRows());
        pruneActionsForCurrentRule(true);
        scheduleDraftCommit();
    }

    function validateConditionRows(showError) {
        var message = Conditions.conditionRowsError(conditionRows);
        return message === "" || failWith(message, showError);
    }

    function currentConditionFields() {
        return Conditions.currentConditionFields(conditionRows, conditionsText);
    }

    function currentRuleHasConditions() {
        return Conditions.hasConditions(conditionRows, conditionsText);
    }

    function clearConditions() {
        conditionRows = [];
        advancedConditions = false;
        conditionsText = "{}";
    }

    function requestScopeChange(index) {
        if (restoringScopeIndex || updating)
            return;
        if (index === acceptedScopeIndex) {
            scheduleDraftCommit();
            return;
        }
        if (!currentRuleHasConditions()) {
            applyScopeIndex(index, false);
            return;
        }
        pendingScopeIndex = index;
        setScopeSelector(acceptedScopeIndex);
        scopeChangeWarning.open();
    }

    function applyScopeIndex(index, clearExistingConditions) {
        if (index < 0 || index >= scopeModel.length)
            return;
        setScopeSelector(index);
        if (clearExistingConditions)
            clearConditions();
        pruneActionsForCurrentRule(true);
        directionCombo.currentIndex = Helpers.comboIndex(directionModel,
                                                         manager.defaultDirectionForScope(currentScope));
        scheduleDraftCommit();
    }

    // ---- actions

    function actionNamesForCurrentRule() {
        return Actions.allowedActionNames(manager, currentScope, currentConditionFields(),
                                          Conditions.supportedPropertiesForScope(currentScope));
    }

    function actionAllowedForCurrentRule(type) {
        return Helpers.arrayContains(actionNamesForCurrentRule(), type);
    }

    function selectedActionType() {
        var action = actions[selectedActionIndex];
        return action && action.type ? String(action.type) : "";
    }

    // The selected action completed with its defaults; never fails.
    function commitSelectedAction(showError) {
        actions = Actions.completedActions(actions, selectedActionIndex);
        return true;
    }

    function actionOptionDisplayValue(definition) {
        return Actions.actionOptionDisplayValue(actions[selectedActionIndex], definition);
    }

    function updateSelectedActionOption(definition, value) {
        if (updating)
            return;
        var changed = Actions.actionsWithOption(actions, selectedActionIndex, definition, value);
        if (changed === null)
            return;
        actions = changed;
        scheduleDraftCommit();
    }

    function validateActions(showError) {
        var message = Actions.actionsError(actions, actionNamesForCurrentRule(), currentScope);
        return message === "" || failWith(message, showError);
    }

    function pruneActionsForCurrentRule(showStatus) {
        var pruned = Actions.prunedActions(actions, actionNamesForCurrentRule(), selectedActionIndex);
        if (pruned.removed === 0)
            return;
        actions = pruned.actions;
        selectedActionIndex = pruned.selectedIndex;
        if (showStatus)
            setStatus(pruned.message, false);
    }

    function addAction() {
        var added = Actions.addedActions(actions, selectedActionIndex,
                                         actionTypeCombo.count > 0 ? actionTypeCombo.currentText : "");
        actions = added.actions;
        selectedActionIndex = added.selectedIndex;
        scheduleDraftCommit();
    }

    function selectAction(index) {
        if (index === selectedActionIndex || index < 0 || index >= actions.length)
            return;
        commitSelectedAction(false);
        selectedActionIndex = index;
        scheduleDraftCommit();
    }

    function moveAction(delta) {
        var moved = Actions.movedActions(actions, selectedActionIndex, delta);
        if (!moved)
            return;
        actions = moved.actions;
        selectedActionIndex = moved.selectedIndex;
        scheduleDraftCommit();
    }

    function requestActionRemoval() {
        if (selectedActionIndex < 0 || selectedActionIndex >= actions.length)
            return;
        requestRemoval("action", Actions.actionRemovalLabel(actions[selectedActionIndex]));
    }

    function removeAction() {
        var removed = Actions.actionsWithout(actions, selectedActionIndex);
        if (removed === null)
            return;
        actions = removed.actions;
        selectedActionIndex = removed.selectedIndex;
        scheduleDraftCommit();
    }

    // ---- rule assistant

    function appendAssistantMessage(role, message, drafts) {
        var text = message === undefined || message === null ? "" : String(message).trim();
        if (text === "")
            return;
        var record = { role: role, text: text };
        if (Array.isArray(drafts) && drafts.length > 0)
            record.rule_drafts = Helpers.clone(drafts);
        assistantMessages = assistantMessages.concat([record]);
        Qt.callLater(assistantDialog.scrollToEnd);
    }

    function assistantConversationHistory() {
        return Drafts.assistantConversationHistory(assistantMessages);
    }

    // What the request analysis reads of the view's catalogues.
    function assistantAnalysisContext() {
        return {
            scopeNames: scopeModel,
            supportedPropertiesForScope: Conditions.supportedPropertiesForScope,
            conditionFieldType: Conditions.conditionFieldType,
            conditionFieldValues: Conditions.conditionFieldValues,
            actionOptionDefinitions: Actions.actionOptionDefinitions,
            operatorsByType: Conditions.operatorsByType
        };
    }

    function sendAssistantRequest() {
        var request = assistantInput.text.trim();
        if (request === "" || assistant.busy)
            return;
        var history = assistantConversationHistory();
        assistantPendingRules = [];
        appendAssistantMessage("user", request);
        assistantInput.text = "";
        if (!Analysis.assistantRequestHasActionIntent(request)) {
            appendAssistantMessage("assistant", Analysis.assistantUnsupportedRequestMessage());
            return;
        }
        var fast = Analysis.assistantFastDomainResult(request, manager, Actions.defaultActionForType);
        if (fast) {
            handleAssistantResult(fast);
            return;
        }
        assistant.generate(request,
                               JSON.stringify(Analysis.assistantCapabilityCatalog(request, manager,
                                                                                  assistantAnalysisContext())),
                               JSON.stringify(history));
    }

    function handleAssistantResult(result) {
        var outcome = Drafts.assistantResultOutcome(result, rules, manager, scopeModel,
                                                    Analysis.assistantUnsupportedRequestMessage());
        assistantPendingRules = outcome.pending;
        appendAssistantMessage("assistant", outcome.reply, outcome.drafts);
    }

    function applyAssistantRules() {
        if (assistantPendingRules.length === 0)
            return;
        if (!commitCurrentRule(true)) {
            appendAssistantMessage("assistant", qsTr("Fix the current rule before adding the generated draft."));
            return;
        }
        var candidates = Drafts.assistantAdditionCandidates(rules, assistantPendingRules, manager);
        if (!candidates.ok) {
            appendAssistantMessage("assistant", candidates.message);
            return;
        }
        var first = rules.length;
        rules = candidates.rules;
        selectIndex(first);
        assistantPendingRules = [];
        setStatus(candidates.status, false);
        appendAssistantMessage("assistant", candidates.message);
    }

    Connections {
        target: view.assistant
        ignoreUnknownSignals: true
        function onGenerationReady(result) { view.handleAssistantResult(result); }
        function onGenerationFailed(message) { view.appendAssistantMessage("assistant", message); }
    }

    Timer {
        id: draftTimer
        objectName: "draftTimer"
        interval: 240
        onTriggered: view.commitCurrentRule(false)
    }

    Component.onCompleted: {
        // Not settable as a grouped property under Qt 6.4's versioning.
        palette.placeholderText = Qt.binding(function () { return view.textMuted; });
        filePathField.text = manager.defaultFilePath;
        loadRules(manager.defaultFilePath);
    }

    // ---- dialogs

    // The form of the three small dialogs: Escape or a press outside
    // rejects, as the cancel button does.
    component RuleMessageDialog: Popup {
        id: dialog
        property string title
        property string body
        property bool acceptedByButton: false
        default property alias buttons: buttonRow.data
        signal accepted()
        signal rejected()

        function accept() {
            acceptedByButton = true;
            close();
        }

        parent: T.Overlay.overlay
        modal: true
        focus: true
        padding: 0
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        T.Overlay.modal: RuleDialogOverlay {}
        onClosed: {
            var wasAccepted = acceptedByButton;
            acceptedByButton = false;
            if (wasAccepted)
                accepted();
            else
                rejected();
        }
        background: Rectangle {
            color: view.panelBg
            border.color: view.borderStrong
            radius: 8
        }
        contentItem: ColumnLayout {
            spacing: 10
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 18
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                text: dialog.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: view.textMain
                elide: Text.ElideRight
            }
            Label {
                objectName: "dialogBody"
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                text: dialog.body
                textFormat: Text.PlainText
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                color: view.textMain
            }
            RowLayout {
                id: buttonRow
                Layout.fillWidth: true
                Layout.leftMargin: 18
                Layout.rightMargin: 18
                Layout.bottomMargin: 18
                spacing: 10
            }
        }
    }

    RuleMessageDialog {
        id: scopeChangeWarning
        objectName: "scopeChangeWarning"
        width: 620
        title: qsTr("Change scope")
        body: qsTr("Changing scope will remove all existing conditions for this rule.")
        onAccepted: {
            var index = view.pendingScopeIndex;
            view.pendingScopeIndex = -1;
            if (index >= 0)
                view.applyScopeIndex(index, true);
            view.setStatus(qsTr("Scope changed and conditions cleared"), false);
        }
        onRejected: {
            view.pendingScopeIndex = -1;
            view.setStatus(qsTr("Scope change cancelled"), false);
        }
        AppButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Cancel")
            onClicked: scopeChangeWarning.close()
        }
        AccentButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("OK")
            onClicked: scopeChangeWarning.accept()
        }
    }

    RuleMessageDialog {
        id: removalConfirmation
        objectName: "removalConfirmation"
        width: 520
        title: qsTr("Confirm removal")
        body: view.pendingRemovalType === "rule"
              ? qsTr("Are you sure you want to remove the rule '%1'?").arg(view.pendingRemovalLabel)
              : qsTr("Are you sure you want to remove the %1 action?").arg(view.pendingRemovalLabel)
        onAccepted: {
            var type = view.pendingRemovalType;
            view.pendingRemovalType = "";
            view.pendingRemovalLabel = "";
            if (type === "rule")
                view.removeRule();
            else if (type === "action")
                view.removeAction();
        }
        onRejected: {
            view.pendingRemovalType = "";
            view.pendingRemovalLabel = "";
            view.setStatus(qsTr("Removal cancelled"), false);
        }
        AppButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Cancel")
            onClicked: removalConfirmation.close()
        }
        AccentButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Remove")
            onClicked: removalConfirmation.accept()
        }
    }

    RuleMessageDialog {
        id: saveErrorDialog
        objectName: "saveErrorDialog"
        property string detailText
        width: 560
        title: qsTr("Save failed")
        body: detailText
        Item { Layout.fillWidth: true }
        AccentButton {
            Layout.preferredWidth: 140
            text: qsTr("OK")
            onClicked: saveErrorDialog.accept()
        }
    }

    // A rules file chosen in the platform's file dialog, as a local path.
    component RulesFileDialog: FileDialog {
        signal chosen(string path)
        nameFilters: [qsTr("Rules files (*.json)"), qsTr("All files (*)")]
        currentFolder: view.manager.folderUrlForPath(view.manager.defaultFilePath)
        onAccepted: chosen(view.manager.pathFromUrl(selectedFile))
    }

    RulesFileDialog {
        id: loadFileDialog
        objectName: "loadFileDialog"
        title: qsTr("Load rules file")
        fileMode: FileDialog.OpenFile
        onChosen: path => view.loadRules(path)
    }

    RulesFileDialog {
        id: newFileDialog
        objectName: "newFileDialog"
        title: qsTr("Create rules file")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "json"
        onChosen: path => view.createRulesFile(path)
    }

    RulesFileDialog {
        id: saveAsFileDialog
        objectName: "saveAsFileDialog"
        title: qsTr("Save rules file as")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "json"
        onChosen: path => view.saveRulesAs(path)
    }

    // Opens a file dialog in the folder of the file being edited.
    function openFileDialog(dialog) {
        dialog.currentFolder = manager.folderUrlForPath(filePathField.text);
        dialog.open();
    }

    // ---- header

    Rectangle {
        id: managerHeader
        objectName: "managerHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 50
        color: view.panelBg
        border.color: view.borderStrong
        radius: view.windowCornerRadius

        // Square lower corners under the rounded frame.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Math.min(parent.height, parent.radius + 1)
            color: view.panelBg
            Rectangle { width: 1; height: parent.height; color: view.borderStrong }
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: view.borderStrong }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: view.borderStrong
            opacity: 0.85
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onPressed: if (!view.embeddedMode) view.startWindowMove()
        }

        Row {
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 4
            visible: !view.embeddedMode
            TitleBarButton {
                objectName: "minimizeButton"
                symbol: "-"
                toolTipText: qsTr("Minimize window")
                onClicked: if (view.hostWindow) view.hostWindow.showMinimized()
            }
            TitleBarButton {
                objectName: "closeButton"
                symbol: "X"
                toolTipText: qsTr("Close Rule Manager")
                onClicked: if (view.hostWindow) view.hostWindow.close()
            }
        }

        Label {
            objectName: "headerTitle"
            anchors.centerIn: parent
            width: Math.max(0, Math.min(460, parent.width - 680))
            horizontalAlignment: Text.AlignHCenter
            text: view.manager.applicationTitle
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: view.textMain
            elide: Text.ElideRight
        }

        Row {
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 10
            TitleBarButton {
                objectName: "assistantButton"
                visible: false
                iconSource: "qrc:/img/rule-assistant.svg"
                iconSize: 17
                toolTipText: qsTr("Rule Assistant")
                onClicked: assistantDialog.open()
            }
            TitleBarButton {
                objectName: "newFileButton"
                iconSource: "qrc:/img/rule-new.svg"
                iconSize: 17
                toolTipText: qsTr("New rules file")
                onClicked: view.openFileDialog(newFileDialog)
            }
            TitleBarButton {
                objectName: "loadFileButton"
                iconSource: "qrc:/img/rule-load.svg"
                iconSize: 17
                toolTipText: qsTr("Load rules file")
                onClicked: view.openFileDialog(loadFileDialog)
            }
            SaveSplitButton {
                objectName: "saveButton"
                onSaveClicked: view.saveRules()
                onSaveAsClicked: view.openFileDialog(saveAsFileDialog)
            }
        }
    }

    // ---- editor layout

    component FormField: TextField {
        implicitHeight: 34
        font.pixelSize: 12
        color: enabled ? view.textMain : view.textDisabled
        placeholderTextColor: view.textMuted
        selectByMouse: true
        background: InputBackground {}
    }

    component PanelFrame: Rectangle {
        color: view.panelBg
        border.color: view.borderStrong
        radius: 6
    }

    component SectionBox: Rectangle {
        color: view.panelSoft
        border.color: view.borderMuted
        radius: 4
    }

    component MutedNote: Label {
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: view.textMuted
    }

    RowLayout {
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            top: managerHeader.bottom; margins: 12
        }
        spacing: 12

        PanelFrame {
            objectName: "rulesPanel"
            Layout.preferredWidth: 310
            Layout.fillHeight: true

            ColumnLayout {
                anchors { fill: parent; margins: 10 }
                spacing: 8
                SectionTitle { text: qsTr("Rules") }
                ListView {
                    id: ruleList
                    objectName: "ruleList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 6
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    // By count: a committed draft keeps the list where it was scrolled.
                    model: view.rules.length
                    ScrollBar.vertical: AppScrollBar {}
                    delegate: Rectangle {
                        id: card
                        required property int index
                        readonly property var modelData: view.rules[index] || {}
                        objectName: "ruleCard" + index
                        width: ListView.view.width
                        height: 58
                        radius: 4
                        readonly property bool selected: index === view.selectedIndex
                        color: selected ? view.controlHover : view.panelSoft
                        border.color: selected ? view.accent : view.borderMuted
                        Column {
                            anchors { fill: parent; margins: 10 }
                            spacing: 4
                            Label {
                                objectName: "ruleCardId"
                                width: parent.width
                                text: card.modelData.id ? String(card.modelData.id) : qsTr("rule")
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.bold: true
                                color: view.textMain
                                elide: Text.ElideRight
                            }
                            Label {
                                width: parent.width
                                text: String(card.modelData.scope || "") + " / " + String(card.modelData.direction || "")
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: view.textMuted
                                elide: Text.ElideRight
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: view.selectRule(card.index)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppButton {
                        objectName: "addRuleButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: qsTr("Add")
                        onClicked: view.addRule()
                    }
                    AppButton {
                        objectName: "duplicateRuleButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        enabled: view.ruleSelected
                        text: qsTr("Duplicate")
                        onClicked: view.duplicateRule()
                    }
                    DangerButton {
                        objectName: "removeRuleButton"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        enabled: view.ruleSelected
                        text: qsTr("Remove")
                        onClicked: view.requestRuleRemoval()
                    }
                }
            }
        }

        PanelFrame {
            objectName: "editorPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors { fill: parent; margins: 12 }
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    MutedNote { text: qsTr("Rules file") }
                    FormField {
                        id: filePathField
                        objectName: "filePathField"
                        Layout.fillWidth: true
                        readOnly: true
                    }
                    AppButton {
                        objectName: "validateButton"
                        text: qsTr("Validate")
                        onClicked: view.validateRules()
                    }
                }

                Flickable {
                    id: editorFlick
                    objectName: "editorFlick"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 570
                    Layout.minimumWidth: 470
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    contentWidth: width
                    contentHeight: editorColumn.implicitHeight
                    ScrollBar.vertical: AppScrollBar {}

                    ColumnLayout {
                        id: editorColumn
                        width: Math.max(450, editorFlick.width - 14)
                        spacing: 12
                        enabled: view.ruleSelected

                        SectionTitle { text: qsTr("Rule") }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: 2
                            columnSpacing: 10
                            rowSpacing: 8

                            FieldLabel { text: qsTr("ID") }
                            FormField {
                                id: idField
                                objectName: "idField"
                                Layout.fillWidth: true
                                onTextChanged: view.scheduleDraftCommit()
                            }
                            FieldLabel { text: qsTr("Name") }
                            FormField {
                                id: nameField
                                objectName: "nameField"
                                Layout.fillWidth: true
                                onTextChanged: view.scheduleDraftCommit()
                            }
                            FieldLabel { text: qsTr("Enabled") }
                            CheckBox {
                                id: enabledBox
                                objectName: "enabledBox"
                                implicitWidth: 24
                                implicitHeight: 24
                                padding: 0
                                onToggled: view.scheduleDraftCommit()
                                indicator: Rectangle {
                                    implicitWidth: 24
                                    implicitHeight: 24
                                    radius: 3
                                    border.width: 2
                                    border.color: enabledBox.checked || enabledBox.hovered || enabledBox.activeFocus
                                                  ? view.checkboxOn : view.checkboxOff
                                    color: enabledBox.enabled ? view.checkboxBackground : view.disabledControlBg
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 14
                                        height: 14
                                        radius: 2
                                        color: view.checkboxOn
                                        visible: enabledBox.checked
                                    }
                                }
                                contentItem: Item {}
                            }
                            FieldLabel { text: qsTr("Priority") }
                            AppSpinBox {
                                id: prioritySpin
                                objectName: "prioritySpin"
                                from: 1
                                to: 100000
                                editable: true
                                onValueModified: view.scheduleDraftCommit()
                            }
                            FieldLabel { text: qsTr("Scope") }
                            AppComboBox {
                                id: scopeCombo
                                objectName: "scopeCombo"
                                Layout.fillWidth: true
                                model: view.scopeModel
                                onActivated: index => view.requestScopeChange(index)
                            }
                            FieldLabel { text: qsTr("Direction") }
                            AppComboBox {
                                id: directionCombo
                                objectName: "directionCombo"
                                Layout.fillWidth: true
                                model: view.directionModel
                                onActivated: view.scheduleDraftCommit()
                            }
                            FieldLabel { text: qsTr("Domain") }
                            FormField {
                                id: domainField
                                objectName: "domainField"
                                Layout.fillWidth: true
                                onTextChanged: view.scheduleDraftCommit()
                            }
                            FieldLabel { text: qsTr("URL") }
                            FormField {
                                id: urlField
                                objectName: "urlField"
                                Layout.fillWidth: true
                                onTextChanged: view.scheduleDraftCommit()
                            }
                        }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            SectionTitle { text: qsTr("Conditions"); Layout.fillWidth: true }
                            AppComboBox {
                                id: conditionModeCombo
                                objectName: "conditionModeCombo"
                                Layout.preferredWidth: 132
                                translateOperators: true
                                enabled: view.ruleSelected && view.conditionRows.length >= 2
                                model: view.conditionModeModel
                                onActivated: view.syncConditionsFromRows()
                            }
                            AppButton {
                                objectName: "addConditionButton"
                                text: qsTr("Add")
                                onClicked: view.addCondition()
                            }
                        }
                        SectionBox {
                            objectName: "conditionsBox"
                            Layout.fillWidth: true
                            Layout.preferredHeight: view.conditionRows.length === 0
                                                    ? 46 : Math.max(54, 44 * view.conditionRows.length + 10)
                            MutedNote {
                                anchors.centerIn: parent
                                visible: view.conditionRows.length === 0
                                text: view.advancedConditions ? qsTr("Advanced conditions") : qsTr("No conditions")
                            }
                            Column {
                                anchors { fill: parent; margins: 5 }
                                // By count: a changed copy of the rows keeps the
                                // lines, and the focus of the value being typed.
                                Repeater {
                                    model: view.conditionRows.length
                                    delegate: RowLayout {
                                        id: conditionLine
                                        required property int index
                                        readonly property var modelData: view.conditionRows[index]
                                                                         || { field: "", operator: "", value: "" }
                                        objectName: "conditionRow" + index
                                        width: parent.width
                                        height: 44
                                        spacing: 8
                                        readonly property string fieldType: Conditions.conditionFieldType(modelData.field)
                                        readonly property bool needsValue: Conditions.conditionValueRequired(modelData.operator)
                                        AppComboBox {
                                            objectName: "conditionField"
                                            Layout.preferredWidth: 150
                                            model: Conditions.conditionFieldOptions(view.currentScope, conditionLine.modelData.field)
                                            currentIndex: Helpers.comboIndex(model, conditionLine.modelData.field)
                                            onActivated: view.updateCondition(conditionLine.index, "field", currentText)
                                        }
                                        AppComboBox {
                                            objectName: "conditionOperator"
                                            Layout.preferredWidth: 138
                                            translateOperators: true
                                            model: Conditions.conditionOperatorsForField(conditionLine.modelData.field)
                                            currentIndex: Helpers.comboIndex(model, conditionLine.modelData.operator)
                                            onActivated: view.updateCondition(conditionLine.index, "operator", currentText)
                                        }
                                        FormField {
                                            objectName: "conditionValue"
                                            Layout.fillWidth: true
                                            visible: conditionLine.needsValue && conditionLine.fieldType !== "enum"
                                            text: conditionLine.modelData.value
                                            placeholderText: Conditions.conditionListValueRequired(conditionLine.modelData.operator)
                                                             ? qsTr("comma-separated values")
                                                             : conditionLine.modelData.operator === "Regex" ? qsTr("regex pattern")
                                                             : conditionLine.fieldType === "number" ? qsTr("number") : qsTr("value")
                                            onTextEdited: view.updateCondition(conditionLine.index, "value", text)
                                        }
                                        AppComboBox {
                                            objectName: "conditionEnumValue"
                                            Layout.fillWidth: true
                                            visible: conditionLine.needsValue && conditionLine.fieldType === "enum"
                                            model: visible ? Conditions.conditionFieldValues(conditionLine.modelData.field) : []
                                            currentIndex: Helpers.comboIndexOrNone(model, conditionLine.modelData.value)
                                            onActivated: view.updateCondition(conditionLine.index, "value", currentText)
                                        }
                                        MutedNote {
                                            Layout.fillWidth: true
                                            visible: !conditionLine.needsValue
                                            text: qsTr("no value")
                                        }
                                        DangerButton {
                                            objectName: "removeConditionButton"
                                            Layout.preferredWidth: 42
                                            implicitWidth: 42
                                            text: "X"
                                            onClicked: view.removeCondition(conditionLine.index)
                                        }
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "noConditionsBanner"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 50
                            visible: view.ruleSelected && view.conditionRows.length === 0 && !view.advancedConditions
                            color: view.warningSurface
                            border.color: view.accent
                            radius: 4
                            RowLayout {
                                anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                                spacing: 10
                                Label {
                                    text: "!"
                                    font.bold: true
                                    font.pixelSize: 16
                                    color: view.accent
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: qsTr("No conditions: this rule matches every event in the selected scope, domain, and URL.")
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: 12
                                    color: view.textMain
                                }
                            }
                        }

                        SectionTitle { text: qsTr("Actions") }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            AppComboBox {
                                id: actionTypeCombo
                                objectName: "actionTypeCombo"
                                Layout.preferredWidth: 200
                                Layout.maximumWidth: 200
                                textElideMode: Text.ElideNone
                                model: view.ruleSelected
                                       ? (view.acceptedScopeIndex, view.conditionRows, view.conditionsText,
                                          view.actionNamesForCurrentRule())
                                       : []
                            }
                            AppButton {
                                objectName: "addActionButton"
                                text: qsTr("Add")
                                onClicked: view.addAction()
                            }
                            AppButton {
                                objectName: "actionUpButton"
                                text: qsTr("Up")
                                enabled: view.selectedActionIndex > 0
                                onClicked: view.moveAction(-1)
                            }
                            AppButton {
                                objectName: "actionDownButton"
                                text: qsTr("Down")
                                enabled: view.selectedActionIndex >= 0 && view.selectedActionIndex < view.actions.length - 1
                                onClicked: view.moveAction(1)
                            }
                            DangerButton {
                                objectName: "removeActionButton"
                                text: qsTr("Remove")
                                enabled: view.selectedActionIndex >= 0
                                onClicked: view.requestActionRemoval()
                            }
                            Item { Layout.fillWidth: true }
                        }
                        SectionBox {
                            objectName: "actionsBox"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.max(92, 42 * view.actions.length + 10)
                            Column {
                                anchors { fill: parent; margins: 5 }
                                spacing: 6
                                Repeater {
                                    model: view.actions.length
                                    delegate: Rectangle {
                                        id: actionLine
                                        required property int index
                                        readonly property var modelData: view.actions[index] || {}
                                        objectName: "actionLine" + index
                                        width: parent.width
                                        height: 36
                                        radius: 4
                                        readonly property bool selected: index === view.selectedActionIndex
                                        color: selected ? view.controlHover : "transparent"
                                        border.color: selected ? view.accent : "transparent"
                                        Label {
                                            anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
                                            verticalAlignment: Text.AlignVCenter
                                            text: Actions.actionLineText(actionLine.modelData, actionLine.index)
                                            textFormat: Text.PlainText
                                            font.pixelSize: 12
                                            color: view.textMain
                                            elide: Text.ElideRight
                                        }
                                        MouseArea {
                                            anchors.fill: parent
                                            onClicked: view.selectAction(actionLine.index)
                                        }
                                    }
                                }
                            }
                        }

                        SectionTitle { text: qsTr("Action Properties") }
                        SectionBox {
                            id: optionsBox
                            objectName: "actionPropertiesBox"
                            // Keyed by the type: an edited option keeps its line.
                            readonly property string actionType: (view.actions, view.selectedActionIndex >= 0
                                                                  ? view.selectedActionType() : "")
                            readonly property var definitions: view.selectedActionIndex >= 0
                                                               ? Actions.actionOptionDefinitions(actionType) : []
                            // 116 pixels, or what the longest label needs in the font at hand.
                            readonly property real labelWidth: definitions.reduce(function (widest, definition) {
                                return Math.max(widest, Math.ceil(optionLabelMetrics.advanceWidth(definition.label)) + 2);
                            }, 116)
                            FontMetrics {
                                id: optionLabelMetrics
                                font.pixelSize: 12
                            }
                            Layout.fillWidth: true
                            Layout.preferredHeight: view.selectedActionIndex < 0
                                                    ? 46 : Math.max(54, 44 * definitions.length + 10)
                            MutedNote {
                                anchors.centerIn: parent
                                visible: view.selectedActionIndex < 0 || optionsBox.definitions.length === 0
                                text: view.selectedActionIndex < 0 ? qsTr("No action selected")
                                                                   : qsTr("No options for this action")
                            }
                            Column {
                                anchors { fill: parent; margins: 5 }
                                Repeater {
                                    model: optionsBox.definitions
                                    delegate: RowLayout {
                                        id: optionLine
                                        required property var modelData
                                        readonly property var shown: (view.actions, view.actionOptionDisplayValue(modelData))
                                        objectName: "option_" + modelData.key
                                        width: parent.width
                                        height: 44
                                        spacing: 10
                                        FieldLabel {
                                            Layout.preferredWidth: optionsBox.labelWidth
                                            text: optionLine.modelData.label
                                        }
                                        FormField {
                                            objectName: "optionText"
                                            Layout.fillWidth: true
                                            visible: optionLine.modelData.kind === "string"
                                            text: visible ? String(optionLine.shown) : ""
                                            placeholderText: optionLine.modelData.placeholder || ""
                                            onTextEdited: view.updateSelectedActionOption(optionLine.modelData, text)
                                        }
                                        AppSpinBox {
                                            objectName: "optionNumber"
                                            visible: optionLine.modelData.kind === "number"
                                            editable: true
                                            from: optionLine.modelData.minimum === undefined ? 0 : optionLine.modelData.minimum
                                            to: optionLine.modelData.maximum === undefined ? 2147483647 : optionLine.modelData.maximum
                                            value: visible ? Number(optionLine.shown) : 0
                                            onValueModified: view.updateSelectedActionOption(optionLine.modelData, value)
                                        }
                                        Item {
                                            Layout.fillWidth: true
                                            visible: optionLine.modelData.kind === "number"
                                        }
                                        AppComboBox {
                                            objectName: "optionChoice"
                                            Layout.fillWidth: true
                                            visible: optionLine.modelData.kind === "enum" || optionLine.modelData.kind === "boolean"
                                            model: Actions.actionOptionChoices(optionLine.modelData)
                                            currentIndex: (view.actions, Actions.actionOptionChoiceIndex(
                                                               view.actions[view.selectedActionIndex], optionLine.modelData))
                                            onActivated: view.updateSelectedActionOption(optionLine.modelData, currentText)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Label {
                    id: statusLine
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    text: view.statusText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: view.statusColour
                    elide: Text.ElideRight
                }
            }
        }
    }

    // ---- rule assistant dialog

    Popup {
        id: assistantDialog
        objectName: "assistantDialog"
        parent: T.Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        width: 700
        height: 630
        padding: 18
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        T.Overlay.modal: RuleDialogOverlay {}

        function scrollToEnd() {
            messageList.positionViewAtEnd();
        }

        onOpened: {
            view.assistant.refreshConfiguration();
            Qt.callLater(function () {
                scrollToEnd();
                assistantInput.forceActiveFocus();
            });
        }

        background: Rectangle {
            color: view.panelBg
            border.color: view.borderStrong
            radius: 8
        }

        contentItem: ColumnLayout {
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: qsTr("Rule Assistant")
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: view.textMain
                    }
                    Label {
                        objectName: "assistantStatus"
                        Layout.fillWidth: true
                        text: view.assistant.ready
                              ? view.assistant.statusText + " - " + view.assistant.modelName
                              : view.assistant.statusText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: view.assistant.ready ? view.accent : view.danger
                        elide: Text.ElideRight
                    }
                }
                AppButton {
                    objectName: "assistantFolderButton"
                    visible: !view.assistant.ready
                    text: qsTr("Folder")
                    onClicked: view.assistant.openAssistantFolder()
                }
                AppButton {
                    objectName: "assistantRefreshButton"
                    visible: !view.assistant.ready
                    text: qsTr("Refresh")
                    onClicked: view.assistant.refreshConfiguration()
                }
                TitleBarButton {
                    objectName: "assistantCloseButton"
                    symbol: "X"
                    toolTipText: qsTr("Close Rule Assistant")
                    onClicked: assistantDialog.close()
                }
            }

            ListView {
                id: messageList
                objectName: "assistantMessageList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 240
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: view.assistantMessages
                ScrollBar.vertical: AppScrollBar {}
                delegate: Item {
                    id: bubbleLine
                    required property var modelData
                    readonly property bool mine: modelData.role === "user"
                    width: ListView.view.width
                    height: bubble.height
                    Rectangle {
                        id: bubble
                        objectName: bubbleLine.mine ? "userBubble" : "assistantBubble"
                        width: Math.min(510, bubbleLine.width * 0.78)
                        height: bubbleText.implicitHeight + 20
                        anchors.right: bubbleLine.mine ? parent.right : undefined
                        anchors.left: bubbleLine.mine ? undefined : parent.left
                        radius: 6
                        color: bubbleLine.mine ? view.controlHover : view.panelSoft
                        border.color: bubbleLine.mine ? view.accent : view.borderMuted
                        Label {
                            id: bubbleText
                            anchors { fill: parent; margins: 10 }
                            text: bubbleLine.modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: view.textMain
                        }
                    }
                }
            }

            Rectangle {
                objectName: "assistantPendingBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                visible: view.assistantPendingRules.length > 0
                color: view.panelSoft
                border.color: view.accent
                radius: 6
                RowLayout {
                    anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Valid rule drafts: %1").arg(view.assistantPendingRules.length)
                        font.pixelSize: 12
                        color: view.textMain
                    }
                    AccentButton {
                        objectName: "assistantAddRulesButton"
                        text: view.assistantPendingRules.length === 1 ? qsTr("Add rule") : qsTr("Add rules")
                        onClicked: view.applyAssistantRules()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 82
                spacing: 10
                TextArea {
                    id: assistantInput
                    objectName: "assistantInput"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 54
                    enabled: !view.assistant.busy
                    wrapMode: TextEdit.Wrap
                    placeholderText: qsTr("Describe a rule...")
                    placeholderTextColor: view.textMuted
                    font.pixelSize: 12
                    color: view.textMain
                    background: InputBackground { implicitHeight: 54 }
                    Keys.onPressed: event => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && !(event.modifiers & Qt.ShiftModifier)) {
                            event.accepted = true;
                            view.sendAssistantRequest();
                        }
                    }
                }
                BusyIndicator {
                    objectName: "assistantBusy"
                    visible: view.assistant.busy
                    running: visible
                    implicitWidth: 32
                    implicitHeight: 32
                }
                AppButton {
                    objectName: "assistantCancelButton"
                    visible: view.assistant.busy
                    text: qsTr("Cancel")
                    onClicked: view.assistant.cancel()
                }
                AccentButton {
                    objectName: "assistantSendButton"
                    visible: !view.assistant.busy
                    enabled: view.assistant.ready && assistantInput.text.trim() !== ""
                    text: qsTr("Send")
                    onClicked: view.sendAssistantRequest()
                }
            }
        }
    }
}
