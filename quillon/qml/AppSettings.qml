import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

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
                onTabIndexChanged: {
                    if (typeof expanderPage.hideExpanderAcceptAction === "function")
                        expanderPage.hideExpanderAcceptAction()
                }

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
                    reportPage.saveDrafts()
                    settingsPopup.visible = false
                    settingsPopup.close()
                }
            }
        }
    }

    // Each setting is written the moment it changes; the data folder when its
    // editing ends, as every typed prefix would otherwise become a storage.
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

        function applyDataFolder() {
            if (!configuration || dataFolderField.text === configuration.dataFolder)
                return
            configuration.dataFolder = dataFolderField.text
            controller.updateStorage()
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

    component ExpanderTab: Item {}
}
