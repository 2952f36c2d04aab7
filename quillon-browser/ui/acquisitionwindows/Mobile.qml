import QtQuick
import ScrcpyItem 1.0

// The mirrored Android screen: one listing at start, and the device the
// manager picks mirrored into one item made on first need, or the manager's
// word on why it could not be. The view keeps its size whatever the device's
// frame size; the item letterboxes the frames.
Item {
    id: mobileRoot
    objectName: "mobileRoot"

    property bool pendingConnect: false
    readonly property Item mirror: scrcpyLoader.item

    // A listing while an attempt runs or while the mirror shows is no news.
    function connectWhenDeviceAvailable() {
        if (ScrcpyManager.currentlyConnecting)
            return
        if (mirror && mirror.visible)
            return
        if (ScrcpyManager.devicesList.length === 0)
            return
        pendingConnect = true
        scrcpyLoader.active = true
        // The loader loads synchronously and its first load already connected;
        // later listings reach the existing item here.
        if (mirror)
            connectLoadedDevice()
    }

    function connectLoadedDevice() {
        if (!pendingConnect || !mirror || ScrcpyManager.currentlyConnecting)
            return
        pendingConnect = false
        ScrcpyManager.connectToDevice(mirror)
    }

    Component.onCompleted: ScrcpyManager.listDevices()

    Connections {
        target: ScrcpyManager
        function onDevicesListChanged() { mobileRoot.connectWhenDeviceAvailable() }
        function onDeviceConnected(serial) {
            if (!mobileRoot.mirror)
                return
            mobileRoot.mirror.visible = true
            mobileRoot.mirror.forceActiveFocus()
        }
        function onDeviceDisconnected(serial) {
            if (!mobileRoot.mirror)
                return
            mobileRoot.mirror.visible = false
            mobileRoot.mirror.focus = false
        }
    }

    Loader {
        id: scrcpyLoader
        objectName: "scrcpyLoader"
        anchors.fill: parent
        active: false
        asynchronous: false
        sourceComponent: ScrcpyItem {
            objectName: "scrcpyItem"
            visible: false
        }
        onLoaded: mobileRoot.connectLoadedDevice()
    }

    // A connection that could not be made says so: the area would stay black,
    // as while the device is still coming.
    Text {
        objectName: "connectionFailure"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 640)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#F9C712"
        font.pixelSize: 18
        text: ScrcpyManager.connectionFailure || ""
        // A refused attempt leaves a live mirror as it was.
        visible: text.length > 0 && !(mobileRoot.mirror && mobileRoot.mirror.visible)
    }
}
