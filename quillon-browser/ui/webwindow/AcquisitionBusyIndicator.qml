// The busy animation of the acquisition windows: plays while its user reports work in
// progress and it is shown, and holds its frame otherwise.
import QtQuick

Item {
    id: indicator

    property url source: ""
    property bool running: true

    implicitWidth: 32
    implicitHeight: 32

    AnimatedImage {
        objectName: "acquisitionBusyArtwork"
        anchors.fill: parent
        source: indicator.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        playing: indicator.running && indicator.visible
    }
}
