import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 700
    height: 400
    color: "#0A182B"

    Component {
        id: panelComponent
        DialogPanel {
            title: "Evidence comment"
            spacing: 14
            Rectangle { width: parent.width; height: 60; color: "#355D93" }
        }
    }

    ThemeCase {
        name: "DialogPanel"

        function openPanel(properties) {
            const panel = createTemporaryObject(panelComponent, root, properties)
            panel.open()
            tryCompare(panel, "opened", true)
            return panel
        }

        function test_geometry_data() {
            return [
                { tag: "narrower than its window", maximumWidth: 460, width: 460 },
                { tag: "wide", maximumWidth: 600, width: 600 },
                { tag: "kept 40 px from each side", maximumWidth: 800, width: 620 },
            ]
        }

        function test_geometry(data) {
            const panel = openPanel({ maximumWidth: data.maximumWidth })
            compare(panel.width, data.width)
            compare(panel.x, Math.round((root.width - data.width) / 2))
            compare(panel.y, Math.round((root.height - panel.height) / 2))
            const heading = panel.contentItem.children[0]
            compare(panel.height, 18 + heading.height + 14 + 60 + 22)
            compare(panel.contentItem.children[1].width, data.width - 36)
        }

        // A panel without a title (the message popup) starts with its own rows.
        function test_untitled() {
            const panel = openPanel({ title: "" })
            compare(panel.height, 18 + 60 + 22)
            compare(panel.contentItem.children[1].y, 0)
        }

        // The dark palette of every dialog, whatever the window does.
        function test_palette() {
            const panel = openPanel({})
            const image = grabScene()
            keep(image, "dialogpanel.png")
            const face = panel.background
            expectPixel(image, face, face.width / 2, 0, "#42699A", "top border")
            expectPixel(image, face, 0, face.height / 2, "#42699A", "left border")
            expectPixel(image, face, face.width / 2, 2, "#243A5C", "gradient top")
            expectPixel(image, face, face.width / 2, face.height - 2, "#071426", "gradient bottom")
            // The rounded corner leaves the dimmed window showing.
            const corner = pixelAt(image, face, 1, 1)
            verify(Qt.colorEqual(corner, pixelAt(image, root, 2, 2)), "corner " + corner)
            const heading = panel.contentItem.children[0]
            expectTextColour(image, heading, Qt.rect(0, 0, heading.implicitWidth, heading.height),
                             "#EAF2FF", "heading")
        }

        function test_staysOpen_data() {
            return [
                { tag: "Escape", escape: true },
                { tag: "click outside", escape: false },
            ]
        }

        function test_staysOpen(data) {
            const panel = openPanel({})
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 5, 5)
            verify(panel.visible)
        }
    }
}
