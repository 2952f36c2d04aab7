// The view options menu of the web acquisition window: one row per view the host can show,
// yellow while that view is on. A row only hides the menu and signals; the host toggles the
// view. Too little room makes the rows scroll; too narrow a host wraps the labels.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts

DropDownMenu {
    id: menu

    property int rectHeight: 50
    property int rectWidth: 125
    property bool cookiesEnabled: false
    property bool cookiesShown: false
    property bool certificatesEnabled: false
    property bool certificatesShown: false
    property bool webArchiveShown: false
    property bool acquisitionInformationShown: false
    property string imageURLPath: "qrc:/svg/go"
    property string imageUAPath: "qrc:/svg/user"
    property string imageDualPath: "qrc:/svg/layout-twov.svg"
    property string imageWebArchivePath: "qrc:/svg/archive.svg"
    property string imageAcquisitionInformationPath: "qrc:/svg/info.svg"
    property string imageCookiesPath: "qrc:/svg/cookies"
    property string imageCertificatesPath: "qrc:/svg/certificate.svg"

    readonly property int menuMargin: 8
    readonly property int rowPadding: 8
    readonly property int iconSize: 32
    readonly property int labelSpacing: 10
    readonly property real preferredMenuWidth: {
        const widths = [urlLabel, uaLabel, dualLabel, webArchiveLabel,
                        acquisitionInformationLabel].map(label => label.naturalWidth)
        if (cookiesEnabled)
            widths.push(cookiesLabel.naturalWidth)
        if (certificatesEnabled)
            widths.push(certificatesLabel.naturalWidth)
        return Math.max(rectWidth,
                        Math.ceil(Math.max(...widths)) + iconSize + labelSpacing + 2 * rowPadding)
    }
    readonly property bool scrollable: menuColumn.implicitHeight > panel.height

    signal url()
    signal ua()
    signal dual()
    signal webArchive()
    signal acquisitionInformation()
    signal cookies()
    signal certificates()

    // The menu zone (the panel and a strip along its right edge) and the corridor to the
    // opener, bounds included.
    function keepsOpenAt(x, y) {
        const inMenu = x >= panel.x && x <= panel.x + panel.width + 25
                       && y >= panel.y && y <= panel.y + panel.height
        const inCorridor = x >= centerX - 100 && x <= centerX && Math.abs(y - centerY) <= 30
        return inMenu || inCorridor
    }

    component OptionLabel: Text {
        id: label

        // The advance of the widest line, whatever breaks the text holds.
        readonly property real naturalWidth: {
            let widest = 0
            for (const line of text.split(/\r\n|\r|\n/))
                widest = Math.max(widest, metrics.advanceWidth(line))
            return widest
        }

        font.pixelSize: 12
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        Layout.fillWidth: true
        Layout.minimumWidth: 0

        FontMetrics {
            id: metrics
            font: label.font
        }
    }

    component OptionRow: Rectangle {
        id: row

        // The row's label, an OptionLabel, follows the icon in the row's layout.
        default property alias label: layout.data
        property string iconSource
        property bool highlighted: false
        property string chosen
        // A mouse area in a disabled item keeps reporting the pointer it last saw.
        readonly property bool selected: row.enabled && area.containsMouse
        readonly property bool pressed: area.pressed
        readonly property Item labelItem: layout.children[1]

        Binding {
            target: row.labelItem
            property: "color"
            value: row.selected || row.highlighted ? menu.activeColour : menu.restingColour
        }

        width: menuColumn.width
        height: Math.max(menu.rectHeight, labelItem.implicitHeight + 2 * menu.rowPadding)
        radius: 5
        color: selected ? menu.rowHoverFill : menu.panel.color

        RowLayout {
            id: layout
            anchors.fill: parent
            anchors.margins: menu.rowPadding
            spacing: menu.labelSpacing

            ColorImage {
                objectName: "appOptionIcon"
                Layout.minimumWidth: menu.iconSize
                Layout.maximumWidth: menu.iconSize
                Layout.preferredHeight: menu.iconSize
                Layout.alignment: Qt.AlignVCenter
                source: row.iconSource
                sourceSize: Qt.size(menu.iconSize, menu.iconSize)
                fillMode: Image.PreserveAspectFit
                color: row.pressed || row.selected || row.highlighted ? menu.activeColour
                                                                       : menu.restingColour
            }
        }

        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: menu.choose(row.chosen)
        }
    }

    panel.objectName: "appOptionsPanel"
    panel.radius: 5
    panel.height: Math.min(menuColumn.implicitHeight, Math.max(0, height - 2 * menuMargin))
    panel.width: Math.min(preferredMenuWidth + (scrollable ? menuScrollBar.width : 0),
                          Math.max(0, width - 2 * menuMargin))
    panel.x: Math.max(menuMargin, Math.min(centerX, width - panel.width - menuMargin))
    panel.y: Math.max(menuMargin, Math.min(centerY - panel.height / 2,
                                           height - panel.height - menuMargin))

    Flickable {
        id: menuViewport

        objectName: "appOptionsViewport"
        anchors.fill: parent
        clip: true
        interactive: menu.scrollable
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width - (menu.scrollable ? menuScrollBar.width : 0)
        contentHeight: menuColumn.implicitHeight

        ScrollBar.vertical: ScrollBar {
            id: menuScrollBar
            objectName: "appOptionsScrollBar"
            policy: ScrollBar.AlwaysOn
            visible: menu.scrollable
            enabled: menu.scrollable
        }

        Column {
            id: menuColumn
            width: menuViewport.contentWidth

            OptionRow {
                iconSource: menu.imageURLPath
                highlighted: quillon.isURLShown
                chosen: "url"
                OptionLabel { id: urlLabel; objectName: "appOptionLabel0"; text: qsTr("Show URL") }
            }
            OptionRow {
                iconSource: menu.imageUAPath
                highlighted: quillon.isUAShown
                chosen: "ua"
                OptionLabel { id: uaLabel; objectName: "appOptionLabel1"; text: qsTr("Show UAS") }
            }
            OptionRow {
                iconSource: menu.imageDualPath
                highlighted: quillon.isDualShown
                chosen: "dual"
                OptionLabel { id: dualLabel; objectName: "appOptionLabel2"; text: qsTr("Dual") }
            }
            OptionRow {
                iconSource: menu.imageWebArchivePath
                highlighted: menu.webArchiveShown
                chosen: "webArchive"
                OptionLabel {
                    id: webArchiveLabel
                    objectName: "appOptionLabel3"
                    text: qsTranslate("Container", "Web Archive")
                }
            }
            OptionRow {
                iconSource: menu.imageAcquisitionInformationPath
                highlighted: menu.acquisitionInformationShown
                chosen: "acquisitionInformation"
                OptionLabel {
                    id: acquisitionInformationLabel
                    objectName: "appOptionLabel4"
                    text: qsTranslate("Container", "Acquisition Info")
                }
            }
            OptionRow {
                visible: menu.cookiesEnabled
                enabled: menu.cookiesEnabled
                iconSource: menu.imageCookiesPath
                highlighted: menu.cookiesShown
                chosen: "cookies"
                OptionLabel {
                    id: cookiesLabel
                    objectName: "appOptionLabel5"
                    text: qsTr("Show Cookies")
                }
            }
            OptionRow {
                visible: menu.certificatesEnabled
                enabled: menu.certificatesEnabled
                iconSource: menu.imageCertificatesPath
                highlighted: menu.certificatesShown
                chosen: "certificates"
                OptionLabel {
                    id: certificatesLabel
                    objectName: "appOptionLabel6"
                    text: qsTr("Show Certs")
                }
            }
        }
    }
}
