import QtQuick
import QtQuick.Controls
import "." as QuillonUi

// A document at the resource root that imports Quick Controls unqualified, as
// the case manager's forms do: a bare CheckBox is the module's, the qualified
// one the case manager's.
Column {
    readonly property alias bare: bare
    readonly property alias qualified: qualified

    spacing: 6

    CheckBox {
        id: bare
        text: "Bare"
    }

    QuillonUi.CheckBox {
        id: qualified
        text: "Qualified"
    }
}
