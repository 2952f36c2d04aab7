// The tool tip of the browser's screens. Declared inside the control it explains, it opens
// after its delay while the caller's condition holds, centred above or below that control.
// A press, a click, disabling or hiding the control or leaving its window dismisses it until
// the pointer enters the control again. Lists create one per row, so the text and background
// are made only when a tip first opens, and the observers stay out of the popup's content.
import QtQuick
import QtQuick.Controls

ToolTip {
    id: toolTip

    property Item anchorItem: parent
    property bool dismissedUntilNextHover: false
    property bool below: false
    property int maxTextWidth: 320
    property int textFormat: Text.AutoText
    property bool screenshotMode: false
    readonly property real availableWindowWidth: {
        const overlay = Overlay.overlay
        if (overlay && overlay.width > 0)
            return Math.max(1, overlay.width - Math.max(0, leftMargin)
                                             - Math.max(0, rightMargin))
        return maxTextWidth + leftPadding + rightPadding
    }
    property Item interactionObserver: null

    // Set once the tip has opened: from then on its text and background exist.
    property bool contentMade: false
    // The observer is made once the tip is complete, and again for each new anchor.
    property bool observerReady: false
    readonly property real contentNaturalWidth: contentItem && contentItem.item
                                                ? contentItem.item.naturalWidth : 0

    function dismiss() {
        dismissedUntilNextHover = true
    }

    objectName: "rrToolTip"
    delay: 500
    timeout: -1
    margins: 6
    topPadding: 7
    bottomPadding: 7
    leftPadding: 10
    rightPadding: 10

    // The cap sits on the popup's own width: the popup lays its content out to that width,
    // so the text wraps inside it.
    width: Math.min(contentNaturalWidth + leftPadding + rightPadding,
                    maxTextWidth + leftPadding + rightPadding, availableWindowWidth)
    x: anchorItem ? Math.round((anchorItem.width - width) / 2) : 0
    y: anchorItem ? (below ? anchorItem.height + 6 : -height - 6) : 0

    onAboutToShow: contentMade = true

    ForensicPanelTheme {
        id: panelTheme
        screenshotMode: toolTip.screenshotMode
    }

    contentItem: Loader {
        active: toolTip.contentMade
        sourceComponent: Text {
            id: tipText
            // Qt 6.4 gives a wrapping text the implicit width of all its lines on one: the
            // longest line is measured unwrapped.
            readonly property real naturalWidth: unwrapped.implicitWidth

            text: toolTip.text
            textFormat: toolTip.textFormat
            font.pixelSize: 11
            font.bold: true
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: panelTheme.primaryText

            Text {
                id: unwrapped
                visible: false
                text: tipText.text
                textFormat: tipText.textFormat
                font: tipText.font
            }
        }
    }

    background: Loader {
        active: toolTip.contentMade
        sourceComponent: Rectangle {
            radius: 7
            color: panelTheme.controlSurface
            border.width: 1
            border.color: panelTheme.accent
        }
    }

    // Holds the tip hidden while dismissed or without a visible anchor; afterwards the
    // caller's own binding of visible governs again.
    Binding {
        target: toolTip
        property: "visible"
        value: false
        when: toolTip.dismissedUntilNextHover || !toolTip.anchorItem
              || !toolTip.anchorItem.visible
        restoreMode: Binding.RestoreBindingOrValue
    }

    Component {
        id: observerComponent

        Item {
            id: observer

            readonly property Item anchor: parent
            readonly property bool windowActive: Window.active
            readonly property bool anchorEnabled: anchor !== null && anchor.enabled
            readonly property bool anchorVisible: anchor !== null && anchor.visible
            readonly property bool anchorIsControl: anchor !== null && anchor.hovered !== undefined
            property HoverHandler hoverTracker: null

            objectName: "rrToolTipObserver"
            anchors.fill: parent
            z: 1

            onWindowActiveChanged: if (!windowActive) toolTip.dismiss()
            onAnchorEnabledChanged: if (!anchorEnabled) toolTip.dismiss()
            onAnchorVisibleChanged: if (!anchorVisible) toolTip.dismiss()

            // Passive: the press still reaches the control's own mouse areas underneath.
            PointHandler {
                acceptedButtons: Qt.AllButtons
                onActiveChanged: if (active) toolTip.dismiss()
            }

            Connections {
                target: observer.anchor
                ignoreUnknownSignals: true
                function onPressed() { toolTip.dismiss() }
                function onClicked() { toolTip.dismiss() }
            }

            // Where the pointer last was over the visible anchor. Hiding the anchor keeps it,
            // so that the anchor shown again under a resting pointer is no new entry.
            property point restingAt: Qt.point(NaN, NaN)

            function notePointer(tracker) {
                if (tracker.hovered)
                    restingAt = tracker.point.scenePosition
            }

            function noteHover(tracker) {
                const at = tracker.point.scenePosition
                if (!tracker.hovered) {
                    if (anchorVisible)
                        restingAt = Qt.point(NaN, NaN)
                } else if (at.x !== restingAt.x || at.y !== restingAt.y) {
                    toolTip.dismissedUntilNextHover = false
                }
            }

            // Over a control, here and always enabled: Qt 6.4 at times never hovers a handler
            // made later on it or made disabled (the archive view's expand button, made
            // hidden), and a control's parts take no hover.
            HoverHandler {
                id: controlHover
                enabled: observer.anchorIsControl
                onPointChanged: observer.notePointer(controlHover)
                onHoveredChanged: observer.noteHover(controlHover)
            }

            // Over other items, on the anchor itself, so that its own mouse areas don't hide
            // the hover.
            Component.onCompleted: {
                hoverTracker = anchorIsControl
                        ? controlHover
                        : hoverComponent.createObject(anchor, { observer: observer })
            }
            Component.onDestruction: if (hoverTracker !== controlHover) hoverTracker.destroy()
        }
    }

    Component {
        id: hoverComponent

        HoverHandler {
            id: anchorHover
            property Item observer: null
            onPointChanged: observer.notePointer(anchorHover)
            onHoveredChanged: observer.noteHover(anchorHover)
        }
    }

    function observeAnchor() {
        if (interactionObserver)
            interactionObserver.destroy()
        interactionObserver = anchorItem ? observerComponent.createObject(anchorItem) : null
    }

    onAnchorItemChanged: if (observerReady) observeAnchor()
    Component.onCompleted: {
        observerReady = true
        observeAnchor()
    }
    Component.onDestruction: if (interactionObserver) interactionObserver.destroy()
}
