import QtQuick

// A web container that never attaches to its window.
Item {
    objectName: "detachedContainer"
    property var hostWindow: null
}
