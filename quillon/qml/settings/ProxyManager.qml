import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts

// The saved proxies with Add, Edit and Delete. The rows are the controller's
// own objects: the editor changes them in place, and adds and deletes arrive
// as a new list.
Item {
    id: container

    function openEditor(properties) {
        const editor = Qt.createComponent("qrc:/EditProxy.qml").createObject(container, properties)
        editor.closed.connect(function () { editor.destroy() })
        editor.open()
    }

    function addProxy() {
        controller.clearProxy()
        openEditor({ isNew: true, caller: container })
    }

    // The editor's read-only fields show the test proxy: it starts with what
    // was stored for this one.
    function editProxy(proxy) {
        controller.clearProxy()
        controller.proxy.country = proxy.country
        controller.proxy.publicIP = proxy.publicIP
        openEditor({ proxy: proxy, caller: container })
    }

    function deleteProxy(proxy) {
        const question = Qt.createComponent("qrc:/Confirmation2.qml").createObject(container, {
            confirmationTitle: qsTr("ATTENTION"),
            isExclamation: false,
            confirmationText: qsTr("Do You want to delete selected proxy?")
        })
        question.ok.connect(function () { controller.deleteProxy(proxy) })
        question.closed.connect(function () { question.destroy() })
        question.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 8

            QuillonText {
                Layout.alignment: Qt.AlignVCenter
                text: qsTr("Proxies")
                color: "#EAF2FF"
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            CustomButton {
                objectName: "proxyManagerAdd"
                Layout.preferredWidth: 86
                Layout.preferredHeight: 30
                buttonText: qsTr("Add")
                visualImageSource: "qrc:/svg/plus"
                isDetails: true
                size: 18
                normalColor: "#D8E5F7"
                toolTipText: qsTr("Add a new proxy to the list")
                onClicked: container.addProxy()
            }
        }

        ListView {
            id: list

            readonly property bool overflows: contentHeight > height
            readonly property int rowWidth: overflows ? width - 14 : width

            objectName: "proxyManagerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: controller ? controller.proxies : 0

            Rectangle {
                parent: list
                z: -1
                anchors.fill: parent
                radius: 8
                color: "#071426"
                border.width: 1
                border.color: "#315783"
            }

            ScrollBar.vertical: Basic.ScrollBar {
                id: scrollBar

                objectName: "proxyManagerScrollBar"
                parent: list
                anchors.top: list.top
                anchors.right: list.right
                anchors.bottom: list.bottom
                width: 10
                visible: list.overflows
                policy: ScrollBar.AlwaysOn
                focusPolicy: Qt.NoFocus
                minimumSize: 0.08
                contentItem: Rectangle {
                    radius: 4
                    color: scrollBar.hovered || scrollBar.pressed ? "#7FA2D0" : "#315783"
                    border.width: 1
                    border.color: scrollBar.hovered || scrollBar.pressed ? "#F9C712" : "#253B5A"
                }
                background: Rectangle {
                    radius: 4
                    color: "#0B1728"
                }
            }

            delegate: Rectangle {
                id: row

                readonly property var rowProxy: modelData

                objectName: "proxyManagerRow"
                width: list.rowWidth
                height: 36
                radius: 6
                border.width: 1
                color: ListView.isCurrentItem ? "#193A62" : "#0B1728"
                border.color: ListView.isCurrentItem ? "#F9C712" : "#253B5A"

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 8
                    spacing: 8

                    QuillonText {
                        objectName: "proxyManagerName"
                        Layout.fillWidth: true
                        Layout.leftMargin: 5
                        Layout.alignment: Qt.AlignVCenter
                        clip: true
                        text: row.rowProxy ? row.rowProxy.name : ""
                        color: "#EAF2FF"
                    }
                    CustomButton {
                        objectName: "proxyManagerEdit"
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 28
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        visualImageSource: "qrc:/svg/task-list-edit"
                        isDetails: true
                        size: 18
                        normalColor: "#D8E5F7"
                        toolTipText: qsTr("Edit selected proxy")
                        onClicked: container.editProxy(row.rowProxy)
                    }
                    CustomButton {
                        objectName: "proxyManagerDelete"
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 28
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        visualImageSource: "qrc:/svg/bin"
                        isDetails: true
                        size: 18
                        normalColor: "#D8E5F7"
                        toolTipText: qsTr("Deletes selected proxy from the list")
                        onClicked: container.deleteProxy(row.rowProxy)
                    }
                }
            }
        }
    }
}
