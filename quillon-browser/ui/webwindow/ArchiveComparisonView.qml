// An archived snapshot of a page replayed beside the live one, so that both go into the same
// evidence. The header lines up with the live browser's; the page is one view on the main
// side's profile, and links that open a window stay in it. Page data in the strip (provider,
// title, date) is shown as plain text: a page title must never render as markup.
import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import QtWebEngine

Item {
    id: root

    property string providerName: ""
    property string originalUrl: ""
    property string captureTimestampUtc: ""
    property string requestedReplayUrl: ""
    readonly property WebEngineView webEngineView: view
    property alias url: view.url
    property var profileControl: null
    property real contentTopInset: 0
    property bool archivePanelCollapsed: false
    property string expandAccessibleName: ""
    readonly property real identityRowHeight: 30
    readonly property real headerHeight: Math.min(height, Math.max(0, contentTopInset))
    readonly property real metadataAreaHeight: Math.max(0, headerHeight
        - (quillon.isURLShown ? identityRowHeight : 0)
        - (quillon.isUAShown ? identityRowHeight : 0))
    readonly property bool requestedPageLoaded: requestedReplayUrl !== ""
        && view.url.toString() === requestedReplayUrl && !view.loading
    readonly property string displayPageTitle: requestedPageLoaded && pageTitle() !== ""
                                               ? pageTitle() : originalUrl
    readonly property string displayCaptureDate: captureDate(captureTimestampUtc)
    readonly property bool screenshot: quillon.isScreenshot

    signal closeRequested()
    signal expandArchiveRequested()
    signal urlChangeRequested(var targetView)
    signal userAgentChangeRequested()

    function stop() {
        view.stop()
    }

    function prepareSnapshot(provider, pageUrl, captureTimestamp, replayUrl) {
        providerName = provider
        originalUrl = pageUrl
        captureTimestampUtc = captureTimestamp
        requestedReplayUrl = replayUrl
    }

    function clearSnapshotMetadata() {
        prepareSnapshot("", "", "", "")
    }

    // The engine names a page without a title by its address (less the scheme): that is no
    // title of the page's own.
    function pageTitle() {
        const address = view.url.toString()
        const title = view.title
        return title === address || title === address.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "")
               ? "" : title
    }

    // ISO 8601 to the second with " UTC"; any other form as it came, trimmed.
    function captureDate(timestamp) {
        const text = String(timestamp).trim()
        if (text.length >= 19 && text[10] === "T")
            return text.slice(0, 10) + " " + text.slice(11, 19) + " UTC"
        return text
    }

    clip: true

    component IdentityRow: Rectangle {
        id: identityRow

        property alias text: field.text
        property alias iconSource: button.iconSource
        property alias toolTipText: button.toolTipText

        signal clicked()

        width: parent.width
        height: visible ? root.identityRowHeight : 0
        color: root.screenshot ? "white" : "#1c365e"

        Row {
            anchors.fill: parent
            anchors.rightMargin: 4
            spacing: 4

            Basic.TextField {
                id: field
                width: parent.width - button.width - parent.spacing
                height: 30
                readOnly: true
                selectByMouse: true
                color: root.screenshot ? "black" : "white"
                selectionColor: "#4A90E2"
                selectedTextColor: "#EAF2FF"
                background: Item {}
                // A long address or agent shows from its start.
                onTextChanged: cursorPosition = 0

                ReadOnlyCopyMenu {}
            }

            ChromeIconButton {
                id: button
                anchors.verticalCenter: parent.verticalCenter
                iconSize: 18
                enabled: !quillon.isBusy
                onClicked: identityRow.clicked()
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.screenshot
        color: "white"
    }

    Rectangle {
        id: comparisonHeader
        objectName: "comparisonHeader"
        width: parent.width
        height: root.headerHeight
        visible: height > 0
        color: root.screenshot ? "white" : "#0A182B"

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: root.screenshot ? "transparent" : "#42699A"
        }

        Column {
            width: parent.width

            RowLayout {
                id: replayMetadataRow
                objectName: "replayMetadataRow"
                x: 8
                width: parent.width - 8 - 4
                height: root.metadataAreaHeight
                spacing: 8
                clip: true

                Rectangle {
                    objectName: "providerBadge"
                    visible: root.providerName !== ""
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: providerText.implicitWidth + 14
                    Layout.preferredHeight: 23
                    radius: 5
                    color: root.screenshot ? "white" : "#183B39"
                    border.width: 1
                    border.color: root.screenshot ? "#7A7A7A" : "#4DBD8B"

                    Text {
                        id: providerText
                        anchors.centerIn: parent
                        text: root.providerName
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.bold: true
                        color: root.screenshot ? "black" : "#A9E3CB"
                    }
                }

                Text {
                    objectName: "replayTitle"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.fillWidth: true
                    Layout.minimumWidth: 40
                    text: root.displayPageTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 11
                    font.bold: true
                    color: root.screenshot ? "black" : "#EAF2FF"
                }

                Text {
                    id: dateText
                    objectName: "replayCaptureDate"
                    visible: root.displayCaptureDate !== ""
                    Layout.alignment: Qt.AlignVCenter
                    text: root.displayCaptureDate
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.bold: true
                    color: root.screenshot ? "black" : "#9FB5D2"
                }

                Basic.BusyIndicator {
                    id: loading
                    objectName: "replayLoading"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: 23
                    Layout.preferredHeight: 23
                    visible: view.loading
                    running: view.loading
                    palette.highlight: "#F9C712"
                }

                Basic.Button {
                    id: expandButton
                    objectName: "expandArchiveButton"
                    readonly property bool lit: hovered || activeFocus || pressed
                    readonly property color stroke: root.screenshot ? "black"
                                                    : lit ? "#F9C712" : "#D8E5F7"

                    Layout.alignment: Qt.AlignVCenter
                    visible: root.archivePanelCollapsed
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: root.expandAccessibleName
                    onClicked: root.expandArchiveRequested()

                    background: Rectangle {
                        radius: 7
                        color: root.screenshot ? "white"
                               : expandButton.pressed ? "#1B2D48"
                               : expandButton.hovered || expandButton.activeFocus ? "#284A79"
                               : "transparent"
                        border.width: expandButton.lit ? 1 : 0
                        border.color: "#F9C712"
                    }

                    contentItem: Item {
                        Canvas {
                            id: chevron
                            anchors.centerIn: parent
                            width: 14
                            height: 10
                            antialiasing: true
                            onPaint: {
                                const context = getContext("2d")
                                context.reset()
                                context.lineWidth = 2
                                context.lineCap = "round"
                                context.lineJoin = "round"
                                context.strokeStyle = expandButton.stroke
                                context.beginPath()
                                context.moveTo(2, 2)
                                context.lineTo(7, 8)
                                context.lineTo(12, 2)
                                context.stroke()
                            }

                            Connections {
                                target: expandButton
                                function onStrokeChanged() { chevron.requestPaint() }
                            }
                        }
                    }

                    RRToolTip {
                        text: root.expandAccessibleName
                        textFormat: Text.PlainText
                        below: true
                        delay: 600
                        visible: expandButton.hovered
                    }
                }
            }

            IdentityRow {
                objectName: "replayUrlRow"
                visible: quillon.isURLShown
                text: view.url.toString()
                iconSource: "qrc:/svg/go.svg"
                toolTipText: qsTranslate("WebTab", "Goto URL")
                onClicked: root.urlChangeRequested(view)
            }

            IdentityRow {
                objectName: "replayUserAgentRow"
                visible: quillon.isUAShown
                text: config.lastDefaultAgent
                iconSource: "qrc:/svg/user.svg"
                toolTipText: qsTranslate("WebTab", "Change user agent")
                onClicked: root.userAgentChangeRequested()
            }
        }
    }

    WebEngineView {
        id: view
        objectName: "archiveComparisonWebView"
        y: root.headerHeight
        width: parent.width
        height: parent.height - y
        enabled: !quillon.isBusy
        settings.pluginsEnabled: true
        settings.pdfViewerEnabled: true
        settings.fullScreenSupportEnabled: true

        // The main side's profile, once, before the content requests anything.
        Component.onCompleted: quillon.initBrowser(view, root.profileControl || root, false)

        onUrlChanged: {
            const address = url.toString()
            if (address !== "" && address !== "about:blank")
                quillon.navigationChanged(address, false, title, false)
        }

        onLoadingChanged: (loadingInfo) => {
            const address = loadingInfo.url.toString()
            if (root.visible && loadingInfo.status === WebEngineView.LoadSucceededStatus
                    && address !== "about:blank" && address === url.toString())
                quillon.loadSucceeded(address, false, title)
        }

        onFullScreenRequested: (request) => request.accept()
        // The new page replaces this one: the comparison has a single view.
        onNewWindowRequested: (request) => { url = request.requestedUrl }
        onWindowCloseRequested: root.closeRequested()
    }
}
