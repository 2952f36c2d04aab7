import QtQuick
import QtQuick.Window

// The start-up role of the acquisition window, as the start-up code sees it.
Window {
    objectName: "webAcquisitionWindow"
    property string route
    property int screenIndex
    property string errorMessage
    property bool canCancel: true
    signal retryRequested()

    width: 320
    height: 200
    visible: true
    title: "Connecting through " + route
}
