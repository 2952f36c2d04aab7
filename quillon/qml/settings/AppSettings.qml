import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import "." as QuillonUi
import "ExpanderPageScripts.js" as ExpanderScripts

// The settings window: General, Report, Expander and Proxy tabs. The main
// window makes a fresh one at each opening, so every page starts anew and the
// General tab is the current one.
Popup {
    id: settingsPopup

    readonly property real overlayWidth: parent ? parent.width : 0
    readonly property real overlayHeight: parent ? parent.height : 0

    objectName: "appSettings"
    parent: Overlay.overlay
    width: overlayWidth < 800 ? Math.max(0, overlayWidth - 24) : Math.max(0, overlayWidth - 90)
    height: overlayHeight < 600 ? Math.max(0, overlayHeight - 24)
                                : Math.max(0, overlayHeight - 65)
    x: Math.round((overlayWidth - width) / 2)
    y: Math.round((overlayHeight - height) / 2)
    modal: true
    dim: false
    focus: true
    clip: true
    closePolicy: Popup.NoAutoClose
    padding: 18

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: Item {
        id: content

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 2
            spacing: 8

            QuillonText {
                objectName: "settingsTitle"
                Layout.fillWidth: true
                text: qsTr("SETTINGS")
                font.pointSize: 20
                font.bold: true
                color: "#D8E5F7"
            }

            Row {
                id: tabRow

                property int tabIndex: 0

                objectName: "settingsTabs"
                Layout.preferredHeight: Style.settingsControlHeight
                spacing: 1
                onTabIndexChanged: expanderPage.hideExpanderAcceptAction()

                Repeater {
                    model: [qsTr("General"), qsTr("Report"), qsTr("Expander"), qsTr("Proxy")]
                    delegate: CustomTabButton {
                        required property int index
                        required property string modelData

                        objectName: ["settingsGeneralTab", "settingsReportTab",
                                     "settingsExpanderTab", "settingsProxyTab"][index]
                        width: 100
                        height: Style.settingsControlHeight
                        text: modelData
                        font.pointSize: Style.tabTextPointSize
                        checked: tabRow.tabIndex === index
                        onClicked: tabRow.tabIndex = index
                    }
                }
            }

            StackLayout {
                objectName: "settingsPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabRow.tabIndex

                GeneralTab {
                    id: generalPage
                    objectName: "settingsGeneralPage"
                    contentWidth: content.width
                    exampleRunning: settingsPopup.visible && tabRow.tabIndex === 0
                }
                ReportCustomization {
                    id: reportPage
                    objectName: "settingsReportPage"
                    settings: configuration
                    previewController: controller
                    sessionOpen: settingsPopup.visible
                    active: settingsPopup.visible && tabRow.tabIndex === 1
                }
                ExpanderTab {
                    id: expanderPage
                    objectName: "settingsExpanderPage"
                }
                ProxyManager {
                    objectName: "settingsProxyPage"
                }
            }

            QuillonButton {
                objectName: "settingsClose"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 250
                Layout.preferredHeight: Style.settingsControlHeight
                text: qsTr("CLOSE")
                onClicked: {
                    generalPage.applyDataFolder()
                    generalPage.applyTimestampAuthority()
                    reportPage.saveDrafts()
                    settingsPopup.visible = false
                    settingsPopup.close()
                }
            }
        }
    }

    // Each setting is written the moment it changes; the data folder and the
    // time-stamp authority when their editing ends, as every typed prefix
    // would otherwise become a storage or an authority.
    component GeneralTab: Item {
        id: general

        property real contentWidth: 0
        property bool exampleRunning: false
        readonly property var languages: [
            {id: "en", name: "English"}, {id: "es", name: "Spanish"},
            {id: "ar", name: "Arabic"}, {id: "hi", name: "Hindi"},
            {id: "it", name: "Italian"}, {id: "de", name: "German"},
            {id: "ro", name: "Romanian"}, {id: "fr", name: "French"},
            {id: "pt", name: "Portuguese"}, {id: "lt", name: "Lithuanian"}
        ]

        // A text refused as the data folder stays in its field, with its note,
        // and opens no storage.
        function applyDataFolder() {
            if (!configuration || dataFolderField.text === configuration.dataFolder
                    || configuration.dataFolderProblem(dataFolderField.text) !== "")
                return
            configuration.dataFolder = dataFolderField.text
            controller.updateStorage()
        }

        // A text the settings refuse stays in its field, with its note.
        function applyTimestampAuthority() {
            if (!configuration)
                return
            configuration.timestampAuthorityUrl = authorityField.text
            configuration.timestampAuthorityCaFile = caFileField.text
        }

        function languageIndex(id) {
            for (let index = 0; index < languages.length; ++index) {
                if (languages[index].id === id)
                    return index
            }
            return 0
        }

        function refreshExample() {
            timeZoneExample.text = configuration
                ? qsTr("Example: %1").arg(configuration.formatDisplayTime(new Date())) : ""
        }

        Timer {
            objectName: "settingsExampleTimer"
            interval: 1000
            repeat: true
            triggeredOnStart: true
            running: general.exampleRunning
            onTriggered: general.refreshExample()
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.margins: 5
                spacing: 6
                SettingsLabel { text: qsTr("Data Folder") }
                QuillonTextField {
                    id: dataFolderField
                    objectName: "settingsDataFolder"
                    Layout.preferredWidth: 400
                    Layout.preferredHeight: Style.settingsControlHeight
                    text: configuration ? configuration.dataFolder : ""
                    onEditingFinished: general.applyDataFolder()
                }
                SettingsButton {
                    objectName: "settingsOpenDataFolder"
                    text: qsTr("Open")
                    onClicked: controller.openDataFolder()
                }
                SettingsButton {
                    objectName: "settingsChangeDataFolder"
                    text: qsTr("Change")
                    onClicked: controller.changeDataFolder()
                }
                SettingsNote {
                    objectName: "settingsDataFolderNote"
                    Layout.preferredWidth: 200
                    text: configuration ? configuration.dataFolderProblem(dataFolderField.text) : ""
                }
            }

            RowLayout {
                Layout.margins: 5
                spacing: 6
                SettingsLabel { text: qsTr("Select Language") }
                QuillonUi.ComboBox {
                    objectName: "settingsLanguage"
                    Layout.preferredWidth: 400
                    Layout.preferredHeight: Style.settingsControlHeight
                    editable: false
                    model: general.languages
                    textRole: "name"
                    // Shown, not written: only a pick changes the stored language.
                    Component.onCompleted: {
                        currentIndex = 0
                        currentIndex = general.languageIndex(configuration ? configuration.language : "")
                    }
                    onActivated: index => configuration.language = general.languages[index].id
                }
                QuillonText {
                    objectName: "settingsRestartRequired"
                    text: qsTr("Restart required")
                }
            }

            RowLayout {
                Layout.margins: 5
                spacing: 6
                SettingsLabel { text: qsTr("Display time zone") }
                DisplayTimeZoneComboBox {
                    objectName: "settingsTimeZone"
                    Layout.preferredWidth: 400
                    Layout.preferredHeight: Style.settingsControlHeight
                    settings: configuration
                    onSelectionApplied: general.refreshExample()
                }
                QuillonText {
                    id: timeZoneExample
                    objectName: "settingsTimeZoneExample"
                    Layout.preferredWidth: 260
                    Layout.leftMargin: 8
                    elide: Text.ElideRight
                }
            }

            RowLayout {
                Layout.margins: 5
                spacing: 6
                SettingsLabel { text: qsTr("Time-stamp authority") }
                QuillonTextField {
                    id: authorityField
                    objectName: "settingsTimestampAuthority"
                    Layout.preferredWidth: 400
                    Layout.preferredHeight: Style.settingsControlHeight
                    placeholderText: qsTr("None: evidence is not time-stamped")
                    text: configuration ? configuration.timestampAuthorityUrl : ""
                    onEditingFinished: general.applyTimestampAuthority()
                }
                SettingsNote {
                    objectName: "settingsTimestampAuthorityNote"
                    text: configuration ? configuration.timestampAuthorityUrlProblem(authorityField.text)
                                        : ""
                }
            }

            RowLayout {
                Layout.margins: 5
                spacing: 6
                SettingsLabel { text: qsTr("Authority CA file") }
                QuillonTextField {
                    id: caFileField
                    objectName: "settingsTimestampCaFile"
                    Layout.preferredWidth: 400
                    Layout.preferredHeight: Style.settingsControlHeight
                    placeholderText: qsTr("PEM file that verifies the authority")
                    text: configuration ? configuration.timestampAuthorityCaFile : ""
                    onEditingFinished: general.applyTimestampAuthority()
                }
                SettingsNote {
                    objectName: "settingsTimestampCaFileNote"
                    text: configuration ? configuration.timestampAuthorityCaFileProblem(caFileField.text)
                                        : ""
                }
            }

            ColumnLayout {
                Layout.margins: 5
                Layout.preferredWidth: 200
                QuillonUi.CheckBox {
                    objectName: "settingsAskForComments"
                    text: qsTr("Ask for evidence comments")
                    checked: configuration ? configuration.ask4Comment : true
                    onClicked: {
                        if (configuration && checked !== configuration.ask4Comment)
                            configuration.ask4Comment = checked
                    }
                }
            }

            RowLayout {
                Layout.margins: 5
                Layout.fillWidth: true
                spacing: 24

                ColumnLayout {
                    objectName: "settingsModule"
                    Layout.alignment: Qt.AlignTop
                    Layout.minimumWidth: Math.min(280, general.contentWidth - 40)
                    Layout.preferredWidth: Math.min(300, 0.42 * general.contentWidth)
                    Layout.maximumWidth: Math.min(340, general.contentWidth)
                    spacing: 8
                    Component.onCompleted: ytDlpUpdater.checkForUpdate()

                    QuillonText {
                        Layout.fillWidth: true
                        text: qsTr("Video Downloader Module")
                        font.bold: true
                    }
                    ModuleText {
                        objectName: "settingsModuleVersions"
                        text: qsTr("Current: %1  Latest: %2")
                                  .arg(ytDlpUpdater.currentVersion || "-")
                                  .arg(ytDlpUpdater.latestVersion || "-")
                    }
                    ModuleText {
                        objectName: "settingsModuleStatus"
                        visible: text !== ""
                        text: ytDlpUpdater.statusText
                    }
                    SettingsButton {
                        objectName: "settingsModuleUpdate"
                        text: !ytDlpUpdater.busy ? qsTr("Update")
                              : ytDlpUpdater.updating ? qsTr("Updating...") : qsTr("Checking...")
                        enabled: ytDlpUpdater.updateAvailable && !ytDlpUpdater.busy
                        onClicked: ytDlpUpdater.update()
                    }
                }

                ModuleText {
                    objectName: "settingsNotice"
                    Layout.alignment: Qt.AlignTop
                    Layout.minimumWidth: 180
                    text: qsTr("⚠️ Important Notice: The use of this tool is entirely under your responsibility. The developers and distributors of this software do not encourage, support, or assume any liability for actions that violate applicable laws, copyright regulations, or the Terms of Service of any website. By continuing, you confirm that you will use this feature only for lawful and authorized purposes, such as downloading media that you own or that is publicly and freely available for download.")
                }
            }

            Item { Layout.fillHeight: true }
        }
    }

    component SettingsLabel: QuillonText {
        Layout.preferredWidth: 140
    }

    // Why the field's text is not taken; red, beside the field.
    component SettingsNote: QuillonText {
        Layout.preferredWidth: 260
        Layout.leftMargin: 8
        color: "#FF8A80"
        wrapMode: Text.WordWrap
    }

    component SettingsButton: QuillonButton {
        Layout.preferredWidth: 100
        Layout.preferredHeight: Style.settingsControlHeight
    }

    // Versions, status and notice are read whole: wrapped, never elided. The
    // width comes from the layout alone: an unwrapped implicit width would
    // squeeze the module column whenever a text changes.
    component ModuleText: QuillonText {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }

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
