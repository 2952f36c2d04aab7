// The notice that a page renderer crashed, in the message popup. One lasting instance: a
// new notice while it shows replaces its text.
import QtQuick

Message {
    id: notice

    required property var backend

    objectName: "rendererCrashMessage"

    Connections {
        target: notice.backend
        function onRendererCrashMessageRequested(message) {
            notice.message = message
            notice.open()
        }
    }
}
