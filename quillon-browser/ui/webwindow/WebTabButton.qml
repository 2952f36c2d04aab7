// The button of one browser tab in its strip's tab bar (`tabBar` of the strip's document). It
// paints its own tab: the selected one raised, with shoulders that flare over its neighbours
// into the strip's bottom line; the inactive ones flat, each drawing its part of that line up
// to where the selected tab's shoulder begins. The strip draws the rest of the line from the
// offsets the selected button publishes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

TabButton {
    id: button

    property var tab: null

    // The strip's bar, or null for a button shown outside a strip.
    readonly property Item bar: typeof tabBar !== "undefined" ? tabBar : null
    readonly property bool screenshot: quillon.isScreenshot
    readonly property bool selected: bar !== null && tab !== null
                                     && bar.currentIndex === tab.index

    readonly property color tabFill: screenshot ? "white"
                                   : selected ? "#183762"
                                   : hovered ? "#102A4B" : "#08172B"
    readonly property color tabStroke: screenshot ? "black"
                                     : selected ? "#4A75AA"
                                     : hovered ? "#315783" : "#102542"
    readonly property color titleColour: screenshot ? "black"
                                       : selected ? "#EDF5FF" : "#9FAEC6"

    readonly property real baselineJoinInset: 0
    readonly property real activeTabShoulderWidth: 24
    readonly property real activeTabBaselineTrim: 5
    readonly property real shoulderWidth: selected ? activeTabShoulderWidth : 0
    readonly property real shoulderLift: selected ? 7 : 0
    readonly property real activeShoulderOverlap: selected ? shoulderWidth : 0
    readonly property real baselineShoulderTrim: selected ? activeTabBaselineTrim : 0
    readonly property bool activeHasPrevious: hasVisibleSiblingBefore()
    readonly property bool activeHasNext: hasVisibleSiblingAfter()
    readonly property real leftCanvasOverflow: activeHasPrevious ? activeShoulderOverlap : 0
    readonly property real rightCanvasOverflow: activeHasNext ? activeShoulderOverlap : 0
    readonly property real inactiveBaselineOverlapTrim: activeTabShoulderWidth
                                                        - activeTabBaselineTrim
    readonly property real inactiveBaselineLeftInset:
        !selected && hasSelectedVisibleSiblingBefore() ? inactiveBaselineOverlapTrim : 0
    readonly property real inactiveBaselineRightInset:
        !selected && hasSelectedVisibleSiblingAfter() ? inactiveBaselineOverlapTrim : 0
    readonly property real leftJoinInset: selected ? baselineJoinInset : 0
    readonly property real rightJoinInset: selected ? baselineJoinInset : 0
    readonly property real activeBaselineLeftOffset:
        selected ? -leftCanvasOverflow + leftJoinInset
                   + (activeHasPrevious ? baselineShoulderTrim : 0)
                 : 0
    readonly property real activeBaselineRightOffset:
        selected ? width + rightCanvasOverflow - rightJoinInset
                   - (activeHasNext ? baselineShoulderTrim : 0)
                 : width

    function shownAt(position) {
        const item = bar.itemAt(position)
        return item !== null && item.visible && item.width > 0
    }

    // The nearest shown button before this one, else null.
    function shownBefore() {
        for (let i = Math.min(tab.index - 1, bar.count - 1); i >= 0; --i) {
            if (shownAt(i))
                return bar.itemAt(i)
        }
        return null
    }

    // The nearest shown button after this one, else null.
    function shownAfter() {
        for (let i = tab.index + 1; i < bar.count; ++i) {
            if (shownAt(i))
                return bar.itemAt(i)
        }
        return null
    }

    function hasVisibleSiblingBefore() {
        return selected && bar !== null && tab !== null && shownBefore() !== null
    }

    function hasVisibleSiblingAfter() {
        return selected && bar !== null && tab !== null && shownAfter() !== null
    }

    function hasSelectedVisibleSiblingBefore() {
        if (bar === null || tab === null)
            return false
        const neighbour = shownBefore()
        return neighbour !== null && neighbour.selected === true
    }

    function hasSelectedVisibleSiblingAfter() {
        if (bar === null || tab === null)
            return false
        const neighbour = shownAfter()
        return neighbour !== null && neighbour.selected === true
    }

    text: tab ? tab.title : ""
    width: 204
    implicitHeight: 39
    height: bar !== null ? bar.height : 39
    z: selected ? 100 : 1
    clip: false
    hoverEnabled: true
    padding: 0
    leftPadding: selected && !activeHasPrevious ? shoulderWidth + 8 : 12
    rightPadding: selected && !activeHasNext ? shoulderWidth : 10
    topPadding: 8
    bottomPadding: selected ? 8 : 5

    background: Rectangle {
        color: "transparent"
    }

    RRToolTip {
        objectName: "webTabToolTip"
        below: true
        delay: 1000
        text: button.text
        visible: button.hovered && button.text !== ""
    }

    Canvas {
        id: tabShape

        objectName: "webTabShape"
        z: 5
        x: -button.leftCanvasOverflow
        y: button.selected ? 3 : 6
        width: button.width + button.leftCanvasOverflow + button.rightCanvasOverflow
        height: button.height - y

        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        Connections {
            target: button
            function onHoveredChanged() { tabShape.requestPaint() }
            function onScreenshotChanged() { tabShape.requestPaint() }
        }

        Connections {
            target: button.bar
            function onCurrentIndexChanged() { tabShape.requestPaint() }
            function onCountChanged() { tabShape.requestPaint() }
        }

        function paintSelected(context) {
            const r = 9
            const top = 0.5
            const bottom = height - 0.5
            const s = button.shoulderWidth
            const lift = button.shoulderLift
            const w = width
            context.beginPath()
            context.moveTo(button.leftJoinInset, bottom)
            context.quadraticCurveTo(s - 4, bottom, s, bottom - lift)
            context.lineTo(s, top + r)
            context.quadraticCurveTo(s, top, s + r, top)
            context.lineTo(w - s - r, top)
            context.quadraticCurveTo(w - s, top, w - s, top + r)
            context.lineTo(w - s, bottom - lift)
            context.quadraticCurveTo(w - s + 4, bottom, w - button.rightJoinInset, bottom)
        }

        function paintInactiveSides(context, bottom) {
            const r = 7
            const top = 0.5
            const w = width
            context.beginPath()
            context.moveTo(0.5, bottom)
            context.lineTo(0.5, top + r)
            context.quadraticCurveTo(0.5, top, r + 0.5, top)
            context.lineTo(w - r - 0.5, top)
            context.quadraticCurveTo(w - 0.5, top, w - 0.5, top + r)
            context.lineTo(w - 0.5, bottom)
        }

        function paintBaseline(context) {
            const left = 0.5 + button.inactiveBaselineLeftInset
            const right = width - 0.5 - button.inactiveBaselineRightInset
            if (right <= left)
                return
            context.globalAlpha = 0.85
            context.strokeStyle = "#4A75AA"
            context.beginPath()
            context.moveTo(left, height - 0.5)
            context.lineTo(right, height - 0.5)
            context.stroke()
            context.globalAlpha = 1
        }

        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.lineWidth = 1
            context.fillStyle = button.tabFill
            context.strokeStyle = button.tabStroke
            if (button.selected) {
                paintSelected(context)
                context.closePath()
                context.fill()
                paintSelected(context)
                context.stroke()
                return
            }
            paintInactiveSides(context, height)
            context.closePath()
            context.fill()
            paintInactiveSides(context, height - 0.5)
            context.stroke()
            if (!button.screenshot)
                paintBaseline(context)
        }
    }

    contentItem: RowLayout {
        z: 6
        clip: true

        Item {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Layout.alignment: Qt.AlignVCenter

            AnimatedImage {
                objectName: "webTabLoader"
                anchors.fill: parent
                visible: button.tab !== null && button.tab.loading
                playing: visible
                source: visible ? quillon.loader : ""
            }

            Image {
                objectName: "webTabIcon"
                anchors.fill: parent
                visible: button.tab !== null && !button.tab.loading
                source: button.tab ? button.tab.favicon : ""
                sourceSize: Qt.size(16, 16)
            }
        }

        QuillonText {
            objectName: "webTabTitle"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            clip: true
            text: button.text
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            font.pointSize: 9
            color: button.titleColour
        }

        ChromeIconButton {
            objectName: "webTabClose"
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 2
            symbol: "X"
            symbolSize: 10
            toolTipText: button.tab ? button.tab.closeAction.text : ""
            onClicked: button.tab.closeAction.trigger()
        }
    }
}
