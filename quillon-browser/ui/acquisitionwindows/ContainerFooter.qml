import QtQuick
import QtQuick.Layouts

// The footer row: the notification box and the chain of custody, over which
// the progress popups appear.
RowLayout {
    id: footer

    property bool welcomeShown: true
    property bool blocked: false
    readonly property alias acquisitionProgressHost: chain.acquisitionProgressHost

    spacing: 0

    NotificationBox {
        Layout.preferredWidth: 100
        Layout.fillHeight: true
        Layout.margins: 5
        welcomeShown: footer.welcomeShown
        blocked: footer.blocked
    }

    ChainOfCustody {
        id: chain
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.topMargin: 5
        Layout.bottomMargin: 5
        Layout.rightMargin: 10
        Layout.leftMargin: 0
    }
}
