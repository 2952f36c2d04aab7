// The drop-down chooser of the browser's screens: an outlined field with a hint floating in a
// gap of its top outline, a tinted arrow beside it and a list that grows and fades in. Its parts
// come from the Material style explicitly, its colours from its own panel palette.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

T.ComboBox {
    id: control

    property string placeholderText: ""
    property alias text: text.text
    property bool screenshotMode: false

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: control.screenshotMode
    }

    Material.accent: panelTheme.accent
    Material.foreground: panelTheme.primaryText
    Material.background: flat ? "transparent" : panelTheme.buttonSurface

    topInset: 6
    bottomInset: 6

    leftPadding: padding + (!control.mirrored || !indicator || !indicator.visible
                            ? 0 : indicator.width + spacing)
    rightPadding: padding + (control.mirrored || !indicator || !indicator.visible
                             ? 0 : indicator.width + spacing)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    delegate: MenuItem {
        id: menuItem

        required property var model
        required property int index
        readonly property bool selected: control.currentIndex === index

        width: ListView.view.width
        text: control.textRole
              ? (Array.isArray(control.model) ? model.modelData[control.textRole]
                                              : model[control.textRole])
              : model.modelData
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled

        contentItem: Item {
            implicitHeight: 34
            implicitWidth: entryLabel.implicitWidth + 22

            Text {
                id: entryLabel
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: menuItem.text
                font.pixelSize: 12
                font.bold: menuItem.selected
                elide: Text.ElideRight
                color: menuItem.selected ? panelTheme.accent
                                         : menuItem.highlighted ? panelTheme.primaryText
                                                                : panelTheme.secondaryText
            }
        }

        background: Rectangle {
            color: menuItem.highlighted ? panelTheme.hoverSurface
                                        : menuItem.selected ? panelTheme.selectedSurface
                                                            : panelTheme.raisedSurface
        }
    }

    indicator: ColorImage {
        x: control.mirrored ? control.padding : control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        color: control.enabled ? panelTheme.accent : panelTheme.disabledText
        source: "qrc:/qt-project.org/imports/QtQuick/Controls/Material/images/drop-indicator.png"
    }

    contentItem: TextField {
        id: text

        // Qt 6.4's Material style has no text field padding properties: these keep the text
        // centred in the field's box below the hint.
        leftPadding: 16
        topPadding: 14
        bottomPadding: 8
        implicitHeight: 42

        text: control.displayText
        enabled: control.enabled
        // The combo is the tab stop; its text takes one only while it can be typed in.
        activeFocusOnTab: control.editable
        autoScroll: control.editable
        readOnly: !control.editable || control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        selectByMouse: control.selectTextByMouse

        color: control.enabled ? panelTheme.primaryText : panelTheme.disabledText
        placeholderText: ""
        selectionColor: panelTheme.selection
        selectedTextColor: panelTheme.selectedText
        verticalAlignment: Text.AlignVCenter
        cursorDelegate: CursorDelegate { }

        background: Item {
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 8
                radius: 8
                color: panelTheme.fieldBackground
            }

            Canvas {
                id: comboBorder

                property bool activeFrame: control.visualFocus || control.activeFocus
                                           || text.activeFocus || control.down
                                           || control.popup.visible
                property color lineColor: activeFrame ? panelTheme.accent : panelTheme.fieldBorder

                anchors.fill: parent

                onActiveFrameChanged: requestPaint()
                onLineColorChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()

                Connections {
                    target: comboHint
                    function onVisibleChanged() { comboBorder.requestPaint() }
                    function onXChanged() { comboBorder.requestPaint() }
                    function onImplicitWidthChanged() { comboBorder.requestPaint() }
                }

                onPaint: {
                    const ctx = getContext("2d")
                    const top = 8.5
                    const r = 8
                    const w = width - 0.5
                    const h = height - 0.5
                    const gapStart = comboHint.x - 6
                    const gapEnd = comboHint.x + comboHint.implicitWidth + 6

                    ctx.clearRect(0, 0, width, height)
                    ctx.strokeStyle = lineColor
                    ctx.lineWidth = 1
                    ctx.beginPath()
                    ctx.moveTo(r, top)
                    if (comboHint.visible) {
                        ctx.lineTo(Math.max(r, gapStart), top)
                        ctx.moveTo(Math.min(w - r, gapEnd), top)
                    }
                    ctx.lineTo(w - r, top)
                    ctx.quadraticCurveTo(w, top, w, top + r)
                    ctx.lineTo(w, h - r)
                    ctx.quadraticCurveTo(w, h, w - r, h)
                    ctx.lineTo(r, h)
                    ctx.quadraticCurveTo(0.5, h, 0.5, h - r)
                    ctx.lineTo(0.5, top + r)
                    ctx.quadraticCurveTo(0.5, top, r, top)
                    ctx.stroke()
                }
            }
        }

        // Neither editable nor selectable, the field only shows the choice, yet as an enabled
        // field it would take the press: the area over it takes it instead, and its click
        // opens or closes the list as one on the combo's arrow does.
        MouseArea {
            anchors.fill: parent
            enabled: !control.editable && !control.selectTextByMouse
            onClicked: {
                if (control.focusPolicy & Qt.ClickFocus)
                    control.forceActiveFocus(Qt.MouseFocusReason)
                if (control.popup.visible)
                    control.popup.close()
                else
                    control.popup.open()
            }
        }

        Text {
            id: comboHint
            x: 18
            y: 0
            z: 2
            // The field's text decides, not the hint's own.
            visible: text.length > 0
            font.pixelSize: 11
            text: control.placeholderText
            color: control.screenshotMode ? panelTheme.mutedText : panelTheme.scrollThumbHover
        }
    }

    popup: T.Popup {
        y: control.editable ? control.height - 5 : 0
        width: text.width
        height: Math.min(contentItem.implicitHeight + 2 * verticalPadding,
                         control.Window.height - topMargin - bottomMargin)
        transformOrigin: Item.Top
        topMargin: 12
        bottomMargin: 12
        verticalPadding: 8

        Material.theme: control.Material.theme
        Material.accent: control.Material.accent
        Material.primary: control.Material.primary

        enter: Transition {
            NumberAnimation {
                property: "scale"; from: 0.9; easing.type: Easing.OutQuint; duration: 220
            }
            NumberAnimation {
                property: "opacity"; from: 0.0; easing.type: Easing.OutCubic; duration: 150
            }
        }

        exit: Transition {
            NumberAnimation {
                property: "scale"; to: 0.9; easing.type: Easing.OutQuint; duration: 220
            }
            NumberAnimation {
                property: "opacity"; to: 0.0; easing.type: Easing.OutCubic; duration: 150
            }
        }

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0

            T.ScrollIndicator.vertical: ScrollIndicator { }
        }

        background: Rectangle {
            radius: 8
            color: panelTheme.raisedSurface
            border.width: 1
            border.color: panelTheme.softBorder

            // Qt 6.4 has no rounded elevation effect; its plain one draws the same shadow.
            layer.enabled: control.enabled && !control.screenshotMode
            layer.effect: ElevationEffect {
                elevation: 4
            }
        }
    }
}
