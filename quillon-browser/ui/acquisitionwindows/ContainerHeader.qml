import QtQuick
import QtQuick.Layouts

// The header row of the evidence image: version, the acquisition's or, while
// capturing, the evidence's identifier, public address, recording duration
// and clock.
RowLayout {
    id: header
    objectName: "containerHeader"

    readonly property alias videoTimer: videoTimer
    readonly property alias videoDurationMilliseconds: videoDurationText.miliseconds
    // A duration that starts again at 00:00:00 every 24 hours, as a time of day does.
    property bool dailyDuration: false
    readonly property color captionColour: quillon.isScreenshot ? "black" : "#D8E5F7"
    readonly property color valueColour: quillon.isScreenshot ? "black" : "#F9C712"
    // The eight texts after the version share what it leaves of the row,
    // whose own width the layout derives from theirs.
    readonly property real fieldWidth: Math.max(0, ((parent ? parent.width : 0) - 100) / 8)

    function clockText() {
        return config ? config.formatDisplayTime(new Date()) : ""
    }

    function durationText(elapsed) {
        const milliseconds = dailyDuration ? elapsed % 86400000 : elapsed
        const two = value => (value < 10 ? "0" : "") + value
        const hours = Math.floor(milliseconds / 3600000)
        const minutes = Math.floor((milliseconds % 3600000) / 60000)
        const seconds = Math.floor((milliseconds % 60000) / 1000)
        return two(hours) + ":" + two(minutes) + ":" + two(seconds)
    }

    spacing: 0

    Item {
        Layout.preferredWidth: 100
        Layout.fillHeight: true
        QuillonText {
            id: captionLogo
            objectName: "captionLogo"
            anchors.fill: parent
            anchors.topMargin: 5
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideNone
            color: header.captionColour
            text: "V " + session.version
        }
    }

    HeaderField {
        objectName: "identifierLabel"
        caption: true
        text: (quillon.isScreenshot ? qsTranslate("Container", "EVIDENCE ID:")
                                    : qsTranslate("Container", "ACQ ID:")) + " "
    }
    HeaderField {
        objectName: "identifierValue"
        text: quillon.isScreenshot ? quillon.EvidenceId : session.acquisitionId
    }
    HeaderField {
        caption: true
        text: qsTranslate("Container", "IP:") + " "
    }
    HeaderField {
        objectName: "addressValue"
        text: quillon.proxy.publicIP
    }
    HeaderField {
        caption: true
        text: qsTranslate("Container", "DURATION:") + " "
    }
    HeaderField {
        id: videoDurationText
        objectName: "videoDurationText"
        property int miliseconds: 0
    }
    HeaderField {
        caption: true
        text: qsTranslate("Container", "TIME:") + " "
    }
    HeaderField {
        id: systemTimeText
        objectName: "systemTimeText"
        Layout.preferredWidth: header.fieldWidth - 10
        Layout.rightMargin: 10
    }

    // The duration counts from the recorder's first frame; without a
    // recording it reads "-".
    Timer {
        id: videoTimer
        objectName: "videoTimer"
        interval: 1000
        repeat: true
        onTriggered: {
            systemTimeText.text = header.clockText()
            videoDurationText.miliseconds += 1000
            videoDurationText.text = config.isVideoEnabled
                                     ? header.durationText(videoDurationText.miliseconds) : "-"
        }
    }

    Timer {
        objectName: "systemTimer"
        interval: 1000
        repeat: true
        running: true
        onTriggered: systemTimeText.text = header.clockText()
    }
}
