import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

Item {
    width: 1150
    height: 680

    EvidenceBrowserPanel {
        id: panel
        anchors.fill: parent
    }

    ThemeCase {
        name: "EvidenceBrowserLayout"
        function test_loads() { verify(panel) }
    }
}
