import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "." as QuillonUi

// The investigator's own expander domains: the list, and the domain, tag and
// expressions being edited. Everything belongs to controller.osintEdit, which
// writes each change to its file at once; the fields only show it. Each field
// follows its member until the settings window or setDomainFromUrl writes it.
Item {
    id: editor

    property alias tag: tag.text
    property alias rgx: rgx.text
    property alias domainName: domain.text

    readonly property var osintEdit: typeof controller !== "undefined" && controller
                                     ? controller.osintEdit : null

    // Only the host name of an address; blank values leave the field alone.
    function setDomainFromUrl(value) {
        let host = String(value === undefined || value === null ? "" : value).trim()
        if (host === "")
            return
        host = host.replace(/^[a-zA-Z][a-zA-Z0-9+.-]*:\/\//, "")
        host = host.replace(/^[^@\/?#]+@/, "")
        host = host.split(/[\/?#]/)[0]
        host = host.replace(/:\d+$/, "")
        if (host !== "")
            domain.text = host
    }

    // The model lower-cases the name: a listed one typed in other letters is
    // updated rather than added twice.
    function typedEntry() {
        return { domain: domain.text, tag: tag.text, rgx: rgx.text }
    }

    function saveDomain() {
        if (!osintEdit)
            return
        const entry = typedEntry()
        osintEdit.add(entry.domain, entry.tag, entry.rgx)
    }

    // The texts are taken before the selection is cleared, which empties the fields.
    function addNew() {
        if (!osintEdit)
            return
        const entry = typedEntry()
        osintEdit.activeDomain = ""
        osintEdit.add(entry.domain, entry.tag, entry.rgx)
    }

    function askDelete() {
        if (!osintEdit)
            return
        const prompt = quillonWindow.createPopup("qrc:/Confirmation2.qml", {
            objectName: "osintDeleteConfirmation",
            isExclamation: false,
            confirmationText: qsTr("Are You sure?")
        }, false)
        if (!prompt)
            return
        prompt.ok.connect(function () { editor.osintEdit.remove() })
        prompt.open()
    }

    Rectangle {
        anchors.fill: parent
        color: QuillonUi.Style.childBackgroundColor
    }

    RowLayout {
        anchors.fill: parent
        spacing: 10

        ColumnLayout {
            Layout.preferredWidth: 200
            Layout.fillHeight: true
            spacing: 4

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 25
                radius: 6
                color: QuillonUi.Style.tableHeaderBackground

                QuillonUi.QuillonText {
                    anchors.fill: parent
                    text: qsTr("Domain")
                    font.bold: true
                    color: "#EAF2FF"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            ListView {
                id: domainList

                objectName: "osintDomainList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: editor.osintEdit ? editor.osintEdit.domains : []
                ScrollBar.vertical: ScrollBar {
                    id: domainBar

                    objectName: "osintDomainScrollBar"
                }

                delegate: Rectangle {
                    readonly property string rowDomain: modelData
                    readonly property bool active: editor.osintEdit !== null
                                                   && rowDomain === editor.osintEdit.activeDomain

                    objectName: "osintDomainRow"
                    // Clear of the scroll bar, which shows over the list's right edge.
                    width: domainList.width - (domainBar.size < 1 ? domainBar.width : 0)
                    height: 28
                    radius: 6
                    color: active ? "#193A62" : "transparent"

                    QuillonUi.QuillonText {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        objectName: "osintDomainRowText"
                        text: parent.rowDomain
                        textFormat: Text.PlainText
                        font.bold: parent.active
                        color: parent.active ? "#F9C712" : "#D8E5F7"
                        verticalAlignment: Text.AlignVCenter
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: editor.osintEdit.activeDomain = parent.rowDomain
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 4

            RowLayout {
                spacing: 10

                QuillonUi.QuillonButton {
                    objectName: "osintAddNew"
                    Layout.preferredWidth: 250
                    Layout.preferredHeight: 25
                    text: qsTr("ADD NEW")
                    onClicked: editor.addNew()
                }

                QuillonUi.QuillonButton {
                    objectName: "osintDelete"
                    Layout.preferredWidth: 250
                    Layout.preferredHeight: 25
                    text: qsTr("DELETE")
                    onClicked: editor.askDelete()
                }
            }

            QuillonUi.QuillonText {
                Layout.preferredHeight: 25
                text: qsTr("Domain Name")
                verticalAlignment: Text.AlignVCenter
            }

            QuillonUi.QuillonTextField {
                id: domain

                objectName: "osintDomain"
                Layout.fillWidth: true
                Layout.preferredHeight: 25
                placeholderText: qsTr("Enter Domain Here")
                text: editor.osintEdit ? editor.osintEdit.activeDomain : ""
            }

            QuillonUi.QuillonText {
                Layout.preferredHeight: 25
                text: qsTr("HTML Tag Name")
                verticalAlignment: Text.AlignVCenter
            }

            QuillonUi.QuillonTextField {
                id: tag

                objectName: "osintTag"
                Layout.fillWidth: true
                Layout.preferredHeight: 25
                placeholderText: qsTr("Enter HTML Tag Here")
                text: editor.osintEdit ? editor.osintEdit.activeTag : ""
            }

            QuillonUi.QuillonText {
                Layout.preferredHeight: 25
                text: qsTr("Regex")
                verticalAlignment: Text.AlignVCenter
            }

            ScrollView {
                objectName: "osintRegexView"
                Layout.fillWidth: true
                Layout.fillHeight: true

                QuillonUi.TextArea {
                    id: rgx

                    objectName: "osintRegex"
                    wrapMode: TextEdit.Wrap
                    placeholderText: qsTr("Enter Regex here one per line")
                    text: editor.osintEdit ? editor.osintEdit.activeRegex : ""
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 25

                QuillonUi.QuillonButton {
                    objectName: "osintSave"
                    anchors.centerIn: parent
                    width: 250
                    height: 25
                    text: qsTr("Save the Domain")
                    onClicked: editor.saveDomain()
                }
            }
        }
    }
}
