import QtQuick
import QtQuick.Layouts
import QtWebEngine
import Qt5Compat.GraphicalEffects

// A web page or PDF document shown inside the window, with CLOSE under it.
// The declaring screen sets url and makes it visible; CLOSE only hides it, so
// the page stays loaded. The view uses the default web profile, which this
// panel sets up for every view of the case manager without a profile of its
// own: cache, storage and cookies kept on disk in the controller's cache.
Item {
    id: popup

    property alias url: webView.url
    property var caller
    property int panelMargin: width > 520 && height > 360 ? 18 : 0
    property int panelRadius: 14

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    visible: false
    focus: true

    Rectangle {
        id: panel
        objectName: "webPanel"
        anchors.fill: parent
        anchors.margins: popup.panelMargin
        radius: popup.panelRadius
        clip: true
        border.width: 1
        border.color: "#42699A"
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#243A5C" }
            GradientStop { position: 1.0; color: "#071426" }
        }
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: panel.width
                height: panel.height
                radius: panel.radius
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14

            Rectangle {
                id: pageFrame
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 10
                clip: true
                color: "#071426"
                border.width: 1
                border.color: "#315783"

                WebEngineView {
                    id: webView
                    objectName: "webPanelView"
                    anchors.fill: parent
                    anchors.margins: 1
                    settings.pdfViewerEnabled: true
                    settings.pluginsEnabled: true
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: webView.width
                            height: webView.height
                            radius: 9
                        }
                    }

                    // The storage name first: without one the profile stays
                    // off the record whatever else is set (Qt 6.4).
                    Component.onCompleted: {
                        const cache = typeof controller !== "undefined" && controller
                                    ? controller.cache : ""
                        if (!cache)
                            return
                        profile.storageName = "sablonet"
                        profile.offTheRecord = false
                        profile.httpCacheType = WebEngineProfile.DiskHttpCache
                        profile.cachePath = cache
                        profile.downloadPath = cache
                        profile.persistentStoragePath = cache
                        profile.persistentCookiesPolicy = WebEngineProfile.ForcePersistentCookies
                        profile.httpCacheMaximumSize = 0
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 32
                spacing: 18
                QuillonButton {
                    objectName: "webPanelClose"
                    primary: true
                    Layout.preferredWidth: 160
                    Layout.preferredHeight: 32
                    text: qsTr("CLOSE")
                    onClicked: popup.visible = false
                }
            }
        }
    }
}
