import QtQuick
import QtQuick.Window

// The tests' mobile container: a window that notes when QML first saw the event model.
Window {
    objectName: "testContainerMobile"
    // QML sees the event model only once the container is complete.
    property bool eventModelNullAtCompletion: false

    Component.onCompleted: eventModelNullAtCompletion = eventModel === null
}
