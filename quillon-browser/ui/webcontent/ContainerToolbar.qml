import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The toolbar column: the logo, then Capture and Options, which open their
// menus when the pointer enters them, and Stop.
ColumnLayout {
    id: toolbar
    objectName: "containerToolbar"

    readonly property bool usable: !quillon.isBusy && !window.mainFormBlocked

    // The menu is centred on the button, in the content's coordinates.
    function openMenu(menu, button) {
        if (!usable)
            return
        menu.centerY = button.y + 35 + container.heightMargin
        menu.visible = true
    }

    function stop() {
        quillon.userAction(qsTranslate("Container", "User pressed Stop Acquisition"),
                           browser.currentTab(), quillon.isDualShown ? splitBrowser.currentTab() : null)
        quillon.endSession(0)
    }

    spacing: 0

    Image {
        Layout.preferredWidth: 100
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
        Layout.preferredWidth: 100
        Layout.preferredHeight: 35
        Layout.alignment: Qt.AlignHCenter
        enabled: toolbar.usable
        visualImageSource: "qrc:/svg/camera"
        toolTipText: qsTranslate("Container", "Capture")
        isChecked: captureOptions.visible
        onMouseEnter: toolbar.openMenu(captureOptions, captureButton)
    }

    ToolbarSeparator {}

    CustomButton {
        id: optionsButton
        objectName: "optionsButton"
        Layout.preferredWidth: 100
        Layout.preferredHeight: 35
        Layout.alignment: Qt.AlignHCenter
        enabled: toolbar.usable
        visualImageSource: "qrc:/svg/settings"
        toolTipText: qsTranslate("Container", "Options")
        isChecked: appOptions.visible
        onMouseEnter: toolbar.openMenu(appOptions, optionsButton)
    }

    ToolbarSeparator {}

    CustomButton {
        objectName: "stopButton"
        Layout.preferredWidth: 100
        Layout.preferredHeight: 35
        Layout.alignment: Qt.AlignHCenter
        enabled: toolbar.usable
        visualImageSource: "qrc:/svg/stop"
        toolTipText: qsTranslate("Container", "Stop Acquisition")
        onClicked: toolbar.stop()
    }

    Item { Layout.fillHeight: true }
}
