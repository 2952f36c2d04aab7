import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import "ExpanderPageScripts.js" as ExpanderScripts

// The settings window in its first form: its title and CLOSE.
Popup {
    id: settingsPopup

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 600
    height: 300
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 12
        QuillonText {
            Layout.fillWidth: true
            text: qsTr("SETTINGS")
            color: "#EAF2FF"
            font.pointSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Item { Layout.fillHeight: true }
        QuillonButton {
            objectName: "settingsClose"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 160
            Layout.preferredHeight: 32
            text: qsTr("CLOSE")
            onClicked: settingsPopup.close()
        }
    }

    // The expander workbench: the rule editor beside a small browser on which
    // elements are picked and the edited rule is tried.
    component ExpanderTab: Item {
        id: expander

        property string demonstrationUrl: "qrc:/ExpanderDemo.html"
        property string expanderHoveredContextAction: ""
        property bool expanderContextPasteEnabled: false
        property real expanderContextPasteX: 0
        property real expanderContextPasteY: 0
        readonly property bool hasController: typeof controller !== "undefined"
                                              && controller !== null

        function normalizeUserUrl(value) {
            const text = String(value === undefined || value === null ? "" : value).trim()
            if (text === "" || text.indexOf(":/") >= 0 || text.indexOf(":\\") >= 0)
                return text
            return "https://" + text
        }

        function loadOsintUrl() {
            const address = normalizeUserUrl(osintUrl.text)
            if (address === "")
                return
            hideExpanderAcceptAction()
            osintUrl.text = address
            osintWebView.url = address
        }

        function hideExpanderAcceptAction() {
            expanderHoveredContextAction = ""
            expanderContextPasteEnabled = false
            if (!actionBox.visible)
                return
            autoHide.stop()
            actionBox.visible = false
        }

        function isExpanderAcceptActionPoint(point) {
            return expanderContextActionAt(point) !== ""
        }

        function expanderContextActionAt(point) {
            if (!actionBox.visible)
                return ""
            const corner = actionBox.mapToItem(null, 0, 0)
            if (point.x < corner.x || point.x > corner.x + actionBox.width
                    || point.y < corner.y || point.y > corner.y + actionBox.height)
                return ""
            return point.y - corner.y < 24 ? "accept" : "paste"
        }

        // The catcher covers the settings window's whole content: the item
        // just below the overlay (or the window) that holds this tab.
        function windowContent() {
            let item = expander
            while (item.parent && item.parent !== Overlay.overlay
                   && item.parent !== expander.Window.contentItem)
                item = item.parent
            return item
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            OsintEditor {
                id: osint
                objectName: "expanderOsintEditor"
                Layout.preferredWidth: 700
                Layout.fillHeight: true
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 5
                spacing: 4

                RowLayout {
                    Layout.preferredHeight: 30
                    spacing: 6

                    ChromeIconButton {
                        objectName: "expanderBack"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        iconSource: "qrc:/svg/backward.svg"
                        toolTipText: qsTr("Back")
                        enabled: osintWebView.canGoBack
                        onClicked: {
                            expander.hideExpanderAcceptAction()
                            osintWebView.goBack()
                        }
                    }
                    ChromeIconButton {
                        objectName: "expanderForward"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        iconSource: "qrc:/svg/forward.svg"
                        toolTipText: qsTr("Forward")
                        enabled: osintWebView.canGoForward
                        onClicked: {
                            expander.hideExpanderAcceptAction()
                            osintWebView.goForward()
                        }
                    }
                    ChromeIconButton {
                        readonly property bool loaded: osintWebView.loadProgress === 100

                        objectName: "expanderStopReload"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        iconSource: loaded ? "qrc:/svg/refresh.svg" : "qrc:/svg/stop.svg"
                        toolTipText: loaded ? qsTr("Reload") : qsTr("Stop")
                        onClicked: {
                            expander.hideExpanderAcceptAction()
                            if (loaded)
                                osintWebView.reload()
                            else
                                osintWebView.stop()
                        }
                    }
                    Item { Layout.fillWidth: true }
                }

                RowLayout {
                    Layout.preferredHeight: 28
                    spacing: 8

                    QuillonTextField {
                        id: osintUrl
                        objectName: "expanderAddress"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Style.settingsControlHeight
                        placeholderText: qsTr("Enter Url Here")
                        text: expander.demonstrationUrl
                        onAccepted: expander.loadOsintUrl()
                    }
                    ChromeIconButton {
                        objectName: "expanderGo"
                        Layout.preferredWidth: 34
                        Layout.preferredHeight: 28
                        iconSource: "qrc:/svg/go.svg"
                        iconSize: 18
                        toolTipText: qsTr("Goto URL")
                        onClicked: expander.loadOsintUrl()
                    }
                    QuillonButton {
                        objectName: "expanderRun"
                        Layout.preferredWidth: 64
                        Layout.preferredHeight: 28
                        text: qsTr("RUN")
                        onClicked: if (expander.hasController)
                                       controller.runExpander(osintWebView, osint.rgx, osint.tag)
                    }
                }

                WebEngineView {
                    id: osintWebView

                    function acceptExpanderSelection() {
                        let description = null
                        try {
                            description = JSON.parse(statusLine.text)
                        } catch (error) {
                            return
                        }
                        // A page may write any "norvaCB " line; only a full description is taken.
                        if (!description || typeof description.tag !== "string"
                                || typeof description.regex !== "string")
                            return
                        osint.setDomainFromUrl(osintWebView.url.toString())
                        osint.tag = description.tag
                        osint.rgx = osint.rgx === "" ? description.regex
                                                     : osint.rgx + "\n" + description.regex
                    }

                    function showAcceptAction(request) {
                        const point = request.position
                        expander.expanderHoveredContextAction = ""
                        expander.expanderContextPasteEnabled = request.isContentEditable
                                && (request.editFlags & ContextMenuRequest.CanPaste) !== 0
                        expander.expanderContextPasteX = point.x
                        expander.expanderContextPasteY = point.y
                        actionBox.x = Math.max(4, Math.min(point.x, width - actionBox.width - 4))
                        actionBox.y = Math.max(4, Math.min(point.y, height - actionBox.height - 4))
                        catcher.parent = expander.windowContent()
                        actionBox.visible = true
                        autoHide.restart()
                    }

                    function pasteClipboardAtContextPoint() {
                        const text = expander.hasController ? controller.clipboardText() : ""
                        runJavaScript(ExpanderScripts.paste(text, expander.expanderContextPasteX,
                                                            expander.expanderContextPasteY))
                    }

                    objectName: "expanderWebView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    url: expander.demonstrationUrl

                    onUrlChanged: {
                        expander.hideExpanderAcceptAction()
                        osintUrl.text = url.toString()
                    }
                    onLoadingChanged: (request) => {
                        if (request.status === WebEngineView.LoadSucceededStatus)
                            runJavaScript(ExpanderScripts.instrumentation())
                    }
                    onJavaScriptConsoleMessage: (level, message) => {
                        const prefix = "norvaCB "
                        if (message.startsWith(prefix))
                            statusLine.text = message.replace(prefix, "")
                        else if (message === "norvaHideAccept")
                            expander.hideExpanderAcceptAction()
                    }
                    onContextMenuRequested: (request) => {
                        request.accepted = true
                        showAcceptAction(request)
                    }

                    Rectangle {
                        id: actionBox

                        readonly property bool canPaste: expander.expanderContextPasteEnabled
                        readonly property string hoveredAction:
                            expander.expanderHoveredContextAction

                        objectName: "expanderActionBox"
                        visible: false
                        z: 1
                        width: 104
                        height: 56
                        radius: 4
                        color: "#142B49"
                        border.width: 1
                        border.color: "#42699A"

                        Column {
                            anchors.fill: parent
                            anchors.margins: 3
                            spacing: 2

                            Repeater {
                                model: [
                                    { action: "accept", text: qsTr("Accept") },
                                    { action: "paste", text: qsTr("Paste") }
                                ]

                                Rectangle {
                                    readonly property bool greyed:
                                        modelData.action === "paste" && !actionBox.canPaste
                                    readonly property bool hovered:
                                        !greyed && actionBox.hoveredAction === modelData.action

                                    objectName: modelData.action === "accept" ? "expanderAcceptRow"
                                                                              : "expanderPasteRow"
                                    width: parent.width
                                    height: 24
                                    radius: 3
                                    color: greyed ? "#0B1728" : hovered ? "#284A79" : "transparent"
                                    border.width: greyed || hovered ? 1 : 0
                                    border.color: greyed ? "#253B5A" : "#F9C712"

                                    Text {
                                        anchors.fill: parent
                                        anchors.leftMargin: 9
                                        anchors.rightMargin: 9
                                        verticalAlignment: Text.AlignVCenter
                                        textFormat: Text.PlainText
                                        text: modelData.text
                                        color: parent.greyed ? "#52647D"
                                                             : (parent.hovered ? "#F9C712"
                                                                               : "#EAF2FF")
                                        font.bold: parent.hovered
                                        font.pointSize: Style.defaultTextPointSize
                                    }
                                }
                            }
                        }
                    }
                }

                QuillonText {
                    id: statusLine
                    objectName: "expanderStatus"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Style.settingsControlHeight
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Timer {
            id: autoHide
            objectName: "expanderAutoHide"
            interval: 6000
            onTriggered: expander.hideExpanderAcceptAction()
        }

        // Above everything while the box is shown: a press anywhere closes it,
        // a left press on a row runs that row's action.
        MouseArea {
            id: catcher
            objectName: "expanderCatcher"
            anchors.fill: parent
            z: 10000
            visible: actionBox.visible
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            // Coming back into the window is a movement too.
            function follow(x, y) {
                expander.expanderHoveredContextAction =
                        expander.expanderContextActionAt(mapToItem(null, x, y))
            }

            onEntered: follow(mouseX, mouseY)
            onPositionChanged: (mouse) => follow(mouse.x, mouse.y)
            onExited: expander.expanderHoveredContextAction = ""
            onPressed: (mouse) => {
                const action = expander.expanderContextActionAt(mapToItem(null, mouse.x, mouse.y))
                const canPaste = expander.expanderContextPasteEnabled
                expander.hideExpanderAcceptAction()
                if (mouse.button !== Qt.LeftButton)
                    return
                if (action === "paste" && canPaste)
                    osintWebView.pasteClipboardAtContextPoint()
                else if (action === "accept")
                    osintWebView.acceptExpanderSelection()
            }
        }
    }
}
