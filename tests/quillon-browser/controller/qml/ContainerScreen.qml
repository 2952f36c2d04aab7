import QtQuick
import QtQuick.Window

// The tests' screen container: a window that notes when QML first saw the event model.
Window {
    objectName: "testContainerScreen"
    // QML sees the event model only once the container is complete.
    property bool eventModelNullAtCompletion: false

    Component.onCompleted: eventModelNullAtCompletion = eventModel === null
}
