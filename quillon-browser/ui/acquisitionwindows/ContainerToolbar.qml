import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The side action column of the acquisition windows: the logo, then Capture, which opens
// its menu when the pointer enters it, the window's own actions and Stop. A window gives
// the menu, its texts (in its own translation context) and the actions between Capture and
// Stop, each followed by its separator.
ColumnLayout {
    id: toolbar
    objectName: "containerToolbar"

    property bool usable: !quillon.isBusy
    required property Item captureMenu
    required property string captureToolTip
    required property string stopToolTip
    // The container's top margin, which the menus' centre counts in.
    property int menuTopMargin: 0
    property int buttonWidth: 100
    property int buttonHeight: 35
    property int iconSize: 32
    default property alias actions: windowActions.data

    signal stopRequested()

    // The menu is centred below the button, in the content's coordinates.
    function openMenu(menu, button) {
        if (!usable)
            return
        menu.centerY = button.mapToItem(toolbar, 0, 0).y + buttonHeight + menuTopMargin
        menu.visible = true
    }

    Layout.preferredWidth: buttonWidth
    Layout.fillHeight: true
    spacing: 0

    Image {
        Layout.preferredWidth: toolbar.buttonWidth
        Layout.preferredHeight: 50
        Layout.alignment: Qt.AlignTop | Qt.AlignHCenter
        source: quillon.logo
        sourceSize.height: 50
        fillMode: Image.Pad
        horizontalAlignment: Image.AlignHCenter
    }

    Item { Layout.fillHeight: true }

    CustomButton {
        id: captureButton
        objectName: "captureButton"
        Layout.preferredWidth: toolbar.buttonWidth
        Layout.preferredHeight: toolbar.buttonHeight
        Layout.alignment: Qt.AlignHCenter
        size: toolbar.iconSize
        enabled: toolbar.usable
        visualImageSource: "qrc:/svg/camera"
        toolTipText: toolbar.captureToolTip
        isChecked: toolbar.captureMenu.visible
        onMouseEnter: toolbar.openMenu(toolbar.captureMenu, captureButton)
    }

    ToolbarSeparator {}

    // A layout of its own would otherwise share the free height with the spaces.
    ColumnLayout {
        id: windowActions
        Layout.fillWidth: false
        Layout.fillHeight: false
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
    }

    CustomButton {
        objectName: "stopButton"
        Layout.preferredWidth: toolbar.buttonWidth
        Layout.preferredHeight: toolbar.buttonHeight
        Layout.alignment: Qt.AlignHCenter
        size: toolbar.iconSize
        enabled: toolbar.usable
        visualImageSource: "qrc:/svg/stop"
        toolTipText: toolbar.stopToolTip
        onClicked: toolbar.stopRequested()
    }

    Item { Layout.fillHeight: true }
}
