import QtQuick
import "." as QuillonUi

// A document at the resource root, as the case manager's screens are: it
// reaches the palette by name and through the root imported as QuillonUi.
QtObject {
    readonly property QtObject byName: Style
    readonly property QtObject qualified: QuillonUi.Style
}
