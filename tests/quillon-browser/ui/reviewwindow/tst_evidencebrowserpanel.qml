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
        reviewModel: richModel
        active: true
    }

    ThemeCase {
        name: "EvidenceBrowserPanel"
        function test_smoke() {
            tryVerify(() => panel.selectedFile !== null, 10000)
            keep(grabScene(), "smoke.png")
            panel.selectEvidenceAt(1)
            tryVerify(() => panel.selectedFile !== null, 10000)
            keep(grabScene(), "smoke2.png")
        }
    }
}
