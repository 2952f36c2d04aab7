// The notice that this acquisition captures no request or response body, in the message
// popup as soon as the window opens; the chain of custody holds the same text.
import QtQuick

Message {
    id: notice

    required property var backend

    objectName: "bodyCaptureNotice"
    message: notice.backend.bodyCaptureNotice

    Component.onCompleted: {
        if (notice.message !== "")
            notice.open()
    }
}
