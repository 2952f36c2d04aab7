import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.platform as Platform
import "." as QuillonUi

// The branding of both report kinds beside a sample report rendered with it.
// The page edits drafts and writes them to the settings only when its window
// closes, it is destroyed or the host asks; previews are made lazily, one per
// kind, since each is a full synchronous rendering.
Item {
    id: page

    property var settings: null
    property var previewController: null
    property bool sessionOpen: false
    property bool active: false
    property url viewerSource: Qt.resolvedUrl("ReportPdfPreview.qml")
    property int category: 0
    property var drafts: []
    property var previewUrls: ["", ""]
    property string error: ""

    readonly property bool draftsLoaded: drafts.length === 2
    readonly property bool validCategory: category === 0 || category === 1
    readonly property var profile: draftsLoaded && validCategory ? drafts[category] : copyProfile({})
    readonly property bool sideBySide: width >= 760
    readonly property var viewer: previewLoader.item
    readonly property bool previewUsable: viewer !== null && canUsePreview(viewer.sourceUrl.toString())

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function copyProfile(value) {
        const source = value || {}
        return {
            enabled: Boolean(source.enabled),
            logo: textOf(source.logo),
            title: textOf(source.title),
            subtitle: textOf(source.subtitle)
        }
    }

    function reload() {
        if (!settings)
            return
        drafts = [copyProfile(settings.reportCustomization(0)),
                  copyProfile(settings.reportCustomization(1))]
        previewUrls = ["", ""]
        error = ""
    }

    function editKind(kind, field, value) {
        if (!draftsLoaded || (kind !== 0 && kind !== 1))
            return
        const edited = copyProfile(drafts[kind])
        edited[field] = value
        const next = drafts.slice()
        next[kind] = copyProfile(edited)
        drafts = next
    }

    function edit(field, value) {
        editKind(category, field, value)
    }

    function saveDrafts() {
        if (!settings || !draftsLoaded)
            return
        for (let index = 0; index < 2; ++index)
            settings.setReportCustomization(index, copyProfile(drafts[index]))
    }

    function refreshPreview() {
        if (!previewController || !draftsLoaded || !validCategory)
            return
        const url = previewController.reportPreview(category, copyProfile(profile))
        const address = url ? url.toString() : ""
        if (address === "") {
            error = qsTr("Could not create the report preview.")
            return
        }
        const next = previewUrls.slice()
        next[category] = address
        previewUrls = next
        error = ""
    }

    function selectCategory(index) {
        if (index !== 0 && index !== 1)
            return
        category = index
        error = ""
        if (active && previewUrls[index] === "")
            refreshPreview()
    }

    // Read here, not through a binding, which may not have caught up with
    // category or previewUrls when their change handlers run.
    function currentPreview() {
        return category === 0 || category === 1 ? previewUrls[category] : ""
    }

    function canUsePreview(fileUrl) {
        const current = currentPreview()
        return sessionOpen && active && previewController !== null && viewer !== null
                && current !== "" && String(fileUrl) === current
                && viewer.sourceUrl.toString() === current
                && viewer.successfulPreviewUrl === current
    }

    function savePreview(fileUrl) {
        if (canUsePreview(fileUrl))
            error = previewController.saveReportPreview(category, fileUrl)
    }

    function openPreview(fileUrl) {
        if (canUsePreview(fileUrl))
            error = previewController.openReportPreview(category, fileUrl)
    }

    function chooseLogo(fileUrl) {
        if (!previewController)
            return
        const logo = previewController.reportLogoFromFile(fileUrl)
        if (!logo) {
            error = qsTr("The selected image could not be loaded.")
            return
        }
        editKind(logoDialog.category, "logo", logo)
    }

    // Each opening starts from the stored profiles with no previews. Reading
    // active can bring its binding up to date, whose handler may already have
    // made the preview: a host binds both to the same window.
    function windowOpened() {
        reload()
        if (active && currentPreview() === "")
            refreshPreview()
    }

    function windowClosed() {
        saveDrafts()
        previewUrls = ["", ""]
        if (previewController)
            previewController.clearReportPreviews()
    }

    function pageShown() {
        if (!draftsLoaded)
            reload()
        if (currentPreview() === "")
            refreshPreview()
    }

    function showCurrentPreview() {
        if (viewer)
            viewer.sourceUrl = currentPreview()
    }

    objectName: "reportCustomization"

    onSessionOpenChanged: sessionOpen ? windowOpened() : windowClosed()
    onActiveChanged: if (active && sessionOpen) pageShown()
    onPreviewUrlsChanged: showCurrentPreview()
    onCategoryChanged: showCurrentPreview()
    // A page made inside an open window sees no change of sessionOpen.
    Component.onCompleted: if (sessionOpen && !draftsLoaded) windowOpened()
    Component.onDestruction: {
        if (sessionOpen)
            saveDrafts()
        if (previewController)
            previewController.clearReportPreviews()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: [qsTr("Acquisition"), qsTr("Evidence")]

                QuillonUi.CustomTabButton {
                    objectName: "reportCategory" + index
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: QuillonUi.Style.settingsControlHeight
                    text: modelData
                    checkable: false
                    checked: page.category === index
                    onClicked: page.selectCategory(index)
                }
            }
        }

        Flickable {
            id: scroll

            objectName: "reportCustomizationScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: grid.implicitHeight
            ScrollBar.vertical: ScrollBar {}

            GridLayout {
                id: grid

                width: scroll.width
                columns: page.sideBySide ? 2 : 1
                columnSpacing: 18
                rowSpacing: 16

                ColumnLayout {
                    objectName: "reportBrandingControls"
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: page.sideBySide ? Math.min(340, page.width * 0.35) : page.width
                    Layout.maximumWidth: Layout.preferredWidth
                    spacing: 10

                    QuillonUi.CheckBox {
                        objectName: "reportBrandingEnabled"
                        text: qsTranslate("AppSettings", "Custom Report Image")
                        checked: page.profile.enabled
                        onClicked: page.edit("enabled", checked)
                    }
                    Image {
                        objectName: "reportBrandingLogo"
                        Layout.preferredWidth: 110
                        Layout.preferredHeight: 110
                        sourceSize: Qt.size(110, 110)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: page.profile.logo !== "" ? "data:image/png;base64," + page.profile.logo : ""
                    }
                    QuillonUi.QuillonButton {
                        objectName: "reportBrandingChange"
                        Layout.preferredWidth: 130
                        Layout.preferredHeight: QuillonUi.Style.settingsControlHeight
                        text: qsTranslate("AppSettings", "Change")
                        enabled: page.profile.enabled
                        onClicked: {
                            logoDialog.category = page.category
                            logoDialog.open()
                        }
                    }
                    QuillonUi.QuillonText {
                        Layout.fillWidth: true
                        text: qsTranslate("AppSettings", "Custom Report Title")
                    }
                    QuillonUi.QuillonTextField {
                        objectName: "reportBrandingTitle"
                        Layout.fillWidth: true
                        Layout.preferredHeight: QuillonUi.Style.settingsControlHeight
                        text: page.profile.title
                        enabled: page.profile.enabled
                        onTextEdited: page.edit("title", text)
                    }
                    QuillonUi.QuillonText {
                        Layout.fillWidth: true
                        text: qsTranslate("AppSettings", "Custom Report Subtitle")
                    }
                    QuillonUi.QuillonTextField {
                        objectName: "reportBrandingSubtitle"
                        Layout.fillWidth: true
                        Layout.preferredHeight: QuillonUi.Style.settingsControlHeight
                        text: page.profile.subtitle
                        enabled: page.profile.enabled
                        onTextEdited: page.edit("subtitle", text)
                    }
                    Row {
                        spacing: 6

                        ChromeIconButton {
                            objectName: "reportPreviewRefresh"
                            width: QuillonUi.Style.settingsControlHeight
                            height: width
                            iconSource: "qrc:/svg/refresh.svg"
                            toolTipText: qsTr("Refresh Preview")
                            onClicked: page.refreshPreview()
                        }
                        // The engine's PDF toolbar offers neither; these make the
                        // viewer raise the requests its own buttons would.
                        ChromeIconButton {
                            objectName: "reportPreviewSave"
                            width: QuillonUi.Style.settingsControlHeight
                            height: width
                            iconSource: Qt.resolvedUrl("svg/download.svg")
                            toolTipText: qsTr("Save Preview")
                            enabled: page.previewUsable
                            onClicked: page.viewer.requestDownload()
                        }
                        ChromeIconButton {
                            objectName: "reportPreviewOpen"
                            width: QuillonUi.Style.settingsControlHeight
                            height: width
                            iconSource: Qt.resolvedUrl("svg/open.svg")
                            toolTipText: qsTr("Open Preview")
                            enabled: page.previewUsable
                            onClicked: page.viewer.requestPrint()
                        }
                    }
                    QuillonUi.QuillonText {
                        objectName: "reportBrandingError"
                        Layout.fillWidth: true
                        visible: page.error !== ""
                        text: page.error
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: "#F0B16E"
                    }
                }

                Rectangle {
                    id: frame

                    objectName: "reportInlinePreview"
                    Layout.fillWidth: true
                    Layout.preferredWidth: page.sideBySide ? page.width * 0.65 : page.width
                    Layout.preferredHeight: page.sideBySide ? Math.max(380, scroll.height) : 480
                    clip: true
                    color: "#071426"
                    border.width: 1
                    border.color: "#42699A"

                    Loader {
                        id: previewLoader

                        objectName: "reportInlinePreviewLoader"
                        anchors.fill: parent
                        anchors.margins: 1
                        active: page.active && page.sessionOpen && page.currentPreview() !== ""
                        source: page.viewerSource
                        onLoaded: page.showCurrentPreview()
                    }
                    Connections {
                        target: page.viewer
                        ignoreUnknownSignals: true
                        function onPreviewFailed(message) { page.error = message }
                        function onDownloadRequested(fileUrl) { page.savePreview(fileUrl) }
                        function onOpenPdfRequested(fileUrl) { page.openPreview(fileUrl) }
                    }
                    QuillonUi.QuillonText {
                        objectName: "reportInlinePreviewUnavailable"
                        anchors.centerIn: parent
                        width: Math.max(0, frame.width - 32)
                        visible: previewLoader.status === Loader.Error
                        text: qsTr("The PDF preview could not be loaded.")
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }
    }

    Platform.FileDialog {
        id: logoDialog

        property int category: 0

        objectName: "reportLogoDialog"
        title: qsTranslate("AppSettings", "Open File")
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: [qsTranslate("AppSettings", "Image files (*.jpg *.png)")]
        onAccepted: page.chooseLogo(file)
    }
}
