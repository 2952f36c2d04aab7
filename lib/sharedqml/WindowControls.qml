// Minimise, maximise or restore, and close for a window without a system frame. Every step
// goes through the window's own operations, so a window manager carries out the states and
// the window's closing handler may refuse the close.
import QtQuick
import QtQuick.Layouts

Item {
    id: controls

    property var targetWindow
    property string closeToolTipText: qsTr("Close window")

    function isMaximized() {
        return !!targetWindow && targetWindow.visibility === Window.Maximized
    }

    function toggleMaximized() {
        if (!targetWindow)
            return
        if (isMaximized())
            targetWindow.showNormal()
        else
            targetWindow.showMaximized()
    }

    implicitWidth: 92
    implicitHeight: 28

    RowLayout {
        anchors.fill: parent
        spacing: 4

        ChromeIconButton {
            objectName: "windowMinimizeButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            symbol: "-"
            symbolSize: 16
            toolTipText: qsTr("Minimize window")
            onClicked: {
                if (controls.targetWindow)
                    controls.targetWindow.showMinimized()
            }
        }

        ChromeIconButton {
            readonly property bool restores: controls.isMaximized()

            objectName: "windowMaximizeButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            iconSource: restores ? Qt.resolvedUrl("svg/window-restore.svg")
                                 : Qt.resolvedUrl("svg/window-square.svg")
            iconSize: 14
            toolTipText: restores ? qsTr("Restore window") : qsTr("Maximize window")
            onClicked: controls.toggleMaximized()
        }

        ChromeIconButton {
            objectName: "windowCloseButton"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            symbol: "X"
            symbolSize: 12
            toolTipText: controls.closeToolTipText
            onClicked: {
                if (controls.targetWindow)
                    controls.targetWindow.close()
            }
        }
    }
}
