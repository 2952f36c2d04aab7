import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// The rows every acquisition form begins with: the acquisition's ID and
// investigator (shown, not editable), its name and description (written back
// to the acquisition at every change).
ColumnLayout {
    id: identity

    property var acquisition: null
    // The forms word the ID differently.
    property string idLabel: ""
    property string idPlaceholder: ""
    property int labelWidth: 132
    property int fieldWidth: 360
    property int fieldHeight: 32
    property int rowHeight: 36
    property int descriptionRowHeight: 79
    property int descriptionHeight: 75
    // The fields' object names are namePrefix, the field, nameSuffix: each
    // form keeps the names its opener and tests look for.
    property string namePrefix: "acquisitionForm"
    property string nameSuffix: ""

    component FieldRow: RowLayout {
        Layout.preferredHeight: identity.rowHeight
        spacing: 0
    }
    component RowLabel: QuillonUi.FormFieldLabel {
        labelWidth: identity.labelWidth
        fieldHeight: identity.fieldHeight
    }
    component RowField: QuillonUi.QuillonTextField {
        Layout.preferredWidth: identity.fieldWidth
        Layout.preferredHeight: identity.fieldHeight
    }

    FieldRow {
        RowLabel { text: identity.idLabel }
        RowField {
            objectName: identity.namePrefix + "Uid" + identity.nameSuffix
            enabled: false
            placeholderText: identity.idPlaceholder
            text: identity.acquisition ? identity.acquisition.uid : ""
        }
    }

    FieldRow {
        RowLabel { text: qsTr("Investigator") }
        RowField {
            objectName: identity.namePrefix + "Investigator" + identity.nameSuffix
            enabled: false
            placeholderText: qsTr("type in Investigator")
            text: identity.acquisition ? identity.acquisition.investigator : ""
        }
    }

    FieldRow {
        RowLabel { text: qsTr("Acquisition Name") }
        RowField {
            objectName: identity.namePrefix + "Name" + identity.nameSuffix
            placeholderText: qsTr("type in Acquisition Name")
            text: identity.acquisition ? identity.acquisition.name : ""
            onTextChanged: if (identity.acquisition) identity.acquisition.name = text
        }
    }

    FieldRow {
        Layout.preferredHeight: identity.descriptionRowHeight
        RowLabel {
            text: qsTr("Description")
            topPadding: 8
            verticalAlignment: Text.AlignTop
        }
        QuillonUi.TextArea {
            objectName: identity.namePrefix + "Description" + identity.nameSuffix
            Layout.preferredWidth: identity.fieldWidth
            Layout.preferredHeight: identity.descriptionHeight
            Layout.alignment: Qt.AlignTop
            wrapMode: TextEdit.Wrap
            placeholderText: qsTr("type in Comment")
            text: identity.acquisition ? identity.acquisition.comment : ""
            onTextChanged: if (identity.acquisition) identity.acquisition.comment = text
        }
    }
}
