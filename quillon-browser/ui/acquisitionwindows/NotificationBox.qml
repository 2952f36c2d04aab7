import QtQuick

// The notification box: the welcome lines for the first seconds of an idle
// session, and the busy indicator with the controller's busy text.
Item {
    id: box
    objectName: "controlNotifi"

    property bool welcomeShown: true
    // A modal popup over the window hides the welcome lines as work does.
    property bool blocked: false
    readonly property bool screenshot: quillon.isScreenshot
    readonly property color textColour: screenshot ? "black" : "#D8E5F7"
    readonly property bool welcomeVisible: welcomeShown && !quillon.isBusy && !box.blocked

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: title.height / 2
        radius: 6
        color: box.screenshot ? "white" : "#10233C"
        border.color: box.screenshot ? "black" : "#315783"
    }

    Rectangle {
        id: title
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.7
        height: titleText.implicitHeight
        color: box.screenshot ? "white" : "#10233C"
        QuillonText {
            id: titleText
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            color: box.textColour
            text: qsTranslate("Container", "Notifications")
        }
    }

    QuillonText {
        id: welcometext
        objectName: "welcometext"
        anchors.centerIn: parent
        visible: box.welcomeVisible
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideNone
        color: box.textColour
        text: qsTranslate("Container", "Welcome") + "\n" + session.userName + "\n"
              + session.userSurname
    }

    QuillonText {
        objectName: "welcomeIdentifier"
        anchors.top: welcometext.bottom
        anchors.topMargin: 10
        width: box.width
        visible: box.welcomeVisible
        horizontalAlignment: Text.AlignHCenter
        font.pointSize: 6
        color: box.textColour
        text: session.acquisitionId
    }

    AcquisitionBusyIndicator {
        id: busyIndicator
        objectName: "acquisitionNotificationBusyIndicator"
        anchors.top: parent.top
        anchors.topMargin: 15
        anchors.horizontalCenter: parent.horizontalCenter
        width: box.height / 2.5
        height: width
        visible: quillon.isBusy
        running: visible
        source: quillon.loader
    }

    QuillonText {
        objectName: "busyText"
        anchors.top: busyIndicator.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 2
        visible: busyIndicator.visible
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        color: box.screenshot ? "black" : "#F9C712"
        text: quillon.busyText
    }
}
