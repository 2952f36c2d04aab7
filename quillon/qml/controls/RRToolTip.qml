import QtQuick
import QtQuick.Controls

// The case manager's tool tip, declared inside the item it explains. It opens
// after its delay while the caller's binding of visible holds. A press, a click,
// disabling or hiding the item or the window losing activation dismiss it until
// the pointer enters the item anew. Screens hold many tips that never open, so
// the text and the box are made only when a tip first opens, and the observers
// live on the anchor rather than in the popup's content.
ToolTip {
    id: tooltip

    property Item anchorItem: parent
    property bool dismissedUntilNextHover: false
    property bool below: false
    property int maxTextWidth: 320
    // Plain for texts of other programs (window titles), which must not render.
    property int textFormat: Text.AutoText
    readonly property real availableWindowWidth: {
        const overlay = Overlay.overlay
        if (overlay && overlay.width > 0)
            return Math.max(1, overlay.width - Math.max(0, leftMargin)
                                             - Math.max(0, rightMargin))
        return maxTextWidth + leftPadding + rightPadding
    }
    property Item interactionObserver: Item {
        id: observer

        objectName: "rrToolTipObserver"
        parent: tooltip.anchorItem
        anchors.fill: parent
        z: 1

        Binding {
            target: tooltip
            property: "visible"
            value: false
            when: tooltip.dismissedUntilNextHover || !tooltip.anchorItem
                  || !tooltip.anchorItem.visible
            restoreMode: Binding.RestoreBindingOrValue
        }

        // On the anchor itself, so that the anchor's own mouse areas do not
        // take the hover away from it.
        HoverHandler {
            parent: tooltip.anchorItem
            enabled: tooltip.anchorItem !== null && tooltip.anchorItem.visible
            onHoveredChanged: if (hovered) tooltip.dismissedUntilNextHover = false
        }

        // Passive: the press still reaches the anchor's own controls below.
        PointHandler {
            acceptedButtons: Qt.AllButtons
            onActiveChanged: if (active) tooltip.dismiss()
        }

        Connections {
            target: tooltip.anchorItem
            ignoreUnknownSignals: true
            function onPressed() { tooltip.dismiss() }
            function onClicked() { tooltip.dismiss() }
            function onVisibleChanged() { if (!tooltip.anchorItem.visible) tooltip.dismiss() }
        }

        // Connections owns an enabled property of its own, so it cannot take
        // the anchor's enabledChanged.
        readonly property bool anchorEnabled: tooltip.anchorItem !== null
                                              && tooltip.anchorItem.enabled
        onAnchorEnabledChanged: if (!anchorEnabled) tooltip.dismiss()

        Connections {
            target: observer.Window.window
            function onActiveChanged() { if (!observer.Window.window.active) tooltip.dismiss() }
        }
    }

    // Set when the tip first opens; from then on its text and box exist.
    property bool contentMade: false

    function dismiss() {
        dismissedUntilNextHover = true
    }

    objectName: "rrToolTip"
    delay: 500
    timeout: -1
    margins: 6
    padding: 7
    leftPadding: 10
    rightPadding: 10
    // Qt 6.4 gives a wrapping text the implicit width of all its lines on one: the longest
    // line is measured unwrapped.
    readonly property real contentNaturalWidth: contentItem && contentItem.item
                                                ? contentItem.item.naturalWidth : 0
    implicitWidth: Math.min(contentNaturalWidth + leftPadding + rightPadding,
                            maxTextWidth + leftPadding + rightPadding, availableWindowWidth)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    x: anchorItem ? Math.round((anchorItem.width - width) / 2) : 0
    y: anchorItem ? (below ? anchorItem.height + 6 : -height - 6) : 0

    onAboutToShow: contentMade = true

    contentItem: Loader {
        active: tooltip.contentMade
        sourceComponent: Text {
            id: tipText
            readonly property real naturalWidth: unwrapped.implicitWidth

            text: tooltip.text
            textFormat: tooltip.textFormat
            color: "#EAF2FF"
            font.pixelSize: 11
            font.bold: true
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter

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
        active: tooltip.contentMade
        sourceComponent: Rectangle {
            radius: 7
            color: "#10233C"
            border.width: 1
            border.color: "#F9C712"
        }
    }
}
