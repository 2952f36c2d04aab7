import Qt5Compat.GraphicalEffects
import QtQuick
import QtQuick.Controls.Basic
import "rulehelpers.js" as Helpers

// The editor of a rules file over a RuleManagerBackend, for a host window.
Control {
    id: view

    required property var manager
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
        property var theme: view

        color: theme.textMuted
        font.pixelSize: 12
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
    }

    component SectionTitle: Label {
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
}
