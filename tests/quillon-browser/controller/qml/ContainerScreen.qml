import QtQuick
import QtQuick.Window

// The tests' screen container: a window that notes when QML first saw the event model
// and records what the controller asks of it.
Window {
    objectName: "testContainerScreen"
    // QML sees the event model only once the container is complete.
    property bool eventModelNullAtCompletion: false
    // What the controller asked of the container, as [name, arguments...].
    property var calls: []

    function record(name, args) {
        calls = calls.concat([[name].concat(args)])
    }
    function closeVideoProgress() { record("closeVideoProgress", []) }
    function closeVideoProgressWithError() { record("closeVideoProgressWithError", []) }

    Component.onCompleted: eventModelNullAtCompletion = eventModel === null
}
