import QtQuick

// The web container of the profile tests: it only attaches the session to the
// acquisition window; the tests make their web views themselves.
Item {
    id: container

    property var hostWindow: null

    parent: hostWindow ? hostWindow.contentItem : null
    anchors.fill: parent

    Component.onCompleted: hostWindow.attachSession(container, quillon, false)
}
