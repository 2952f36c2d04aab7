import QtQuick
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

// The About dialog with neither a controller nor a settings object
// published: every value empty, the check box unticked, its actions
// without effect and nothing thrown.
Rectangle {
    id: quillonWindow
    width: 1000
    height: 700
    color: "#06111F"

    property int frameMargin: 6

    Component {
        id: aboutComponent
        QuillonUi.About {}
    }

    ThemeCase {
        name: "AboutWithoutServices"

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function rowValue(about, name) {
            return find(about.contentItem, name).children[1].text
        }

        function test_valuesEmpty() {
            failOnWarning(/.*/)
            const about = createTemporaryObject(aboutComponent, quillonWindow)
            about.visible = true
            tryCompare(about, "opened", true)
            compare(find(about.contentItem, "aboutProduct").text, "Sablonet")
            compare(find(about.contentItem, "aboutVersion").text, "")
            for (const row of ["aboutOperatingSystem", "aboutIpAddress", "aboutResolution",
                               "aboutTime", "aboutHostId"])
                compare(rowValue(about, row), "", row)
            compare(find(about.contentItem, "aboutDebugMode").checked, false)
            // Clicks reach nothing and throw nothing.
            mouseClick(find(about.contentItem, "aboutLogsFolder"))
            mouseClick(find(about.contentItem, "aboutDebugMode"))
            verify(about.opened)
            waitForRendering(quillonWindow)
            grabImage(quillonWindow).save(artifactDir + "/about-without-services.png")
            keyClick(Qt.Key_Escape)
            tryCompare(about, "visible", false)
        }
    }
}
