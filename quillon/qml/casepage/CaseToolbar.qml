import QtQuick
import QtQuick.Layouts

// The cases header's commands: a new case, an imported case archive. Always
// enabled; the page decides what each does.
RowLayout {
    id: toolbar

    signal newCase()
    signal importCase()

    spacing: 10

    CustomButton {
        id: editButton
        objectName: "newCaseButton"
        Layout.preferredWidth: 112
        Layout.preferredHeight: 36
        isDetails: true
        fontPointSize: 8
        buttonText: qsTr("New\nCase")
        visualImageSource: "qrc:/svg/new_case"
        onClicked: toolbar.newCase()
    }

    CustomButton {
        id: importButton
        objectName: "importCaseButton"
        Layout.preferredWidth: 122
        Layout.preferredHeight: 36
        isDetails: true
        fontPointSize: 8
        buttonText: qsTr("Import\nCase")
        visualImageSource: "qrc:/svg/new_case"
        onClicked: toolbar.importCase()
    }
}
