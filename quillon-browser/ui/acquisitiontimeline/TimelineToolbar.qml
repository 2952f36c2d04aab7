import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import "qrc:/AcquisitionTimelineScale.js" as TimelineScale

// The timeline screen's top row: which sources the track shows, and its zoom. It keeps no
// state: the toggles write the screen's show flags, the zoom controls call its window
// operations, and everything shown follows the screen.
RowLayout {
    id: toolbar

    required property Item timeline

    spacing: 8
    // What does not fit a narrow screen is cut at its edge rather than drawn past its frame.
    clip: true

    // Shows or hides one source's events; its checked state is the screen's flag.
    component SourceToggle: Button {
        id: toggle

        required property string eventSource
        required property string label
        required property bool sourceAvailable

        checkable: true
        enabled: sourceAvailable
        focusPolicy: Qt.StrongFocus
        implicitHeight: 30
        implicitWidth: Math.max(132, implicitContentWidth + leftPadding + rightPadding)
        Layout.alignment: Qt.AlignVCenter

        Accessible.role: Accessible.CheckBox
        Accessible.name: label
        Accessible.description: !enabled
            ? qsTranslate("AcquisitionTimeline", "No events available for this source")
            : checked ? qsTranslate("AcquisitionTimeline", "Shown on timeline")
                      : qsTranslate("AcquisitionTimeline", "Hidden from timeline")

        contentItem: Row {
            spacing: 7
            opacity: toggle.enabled ? 1 : 0.45

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 17
                height: 17
                sourceSize.width: 34
                sourceSize.height: 34
                source: TimelineScale.iconSource(toggle.eventSource, "")
                fillMode: Image.PreserveAspectFit
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: toggle.label
                color: "#D8E5F7"
                font.pixelSize: toolbar.timeline.bodyFontSize
                font.bold: toggle.checked
            }
        }

        background: Rectangle {
            radius: 7
            color: toggle.pressed ? "#1B2D48" : toggle.checked ? "#1A355A" : "#0A1628"
            border.width: toggle.visualFocus ? 2 : 1
            border.color: toggle.visualFocus ? "#9CB9DE"
                : toggle.checked ? TimelineScale.sourceColor(toggle.eventSource) : "#315783"
        }
    }

    // A zoom button: its help text is its tool tip and its accessible name.
    component SquareButton: WebToolButton {
        property string iconPath: ""
        property string helpText: ""

        source: iconPath
        ToolTip.text: helpText
        implicitWidth: 30
        implicitHeight: 30
        opacity: enabled ? 1 : 0.45
        focusPolicy: Qt.StrongFocus
        Layout.alignment: Qt.AlignVCenter
        Accessible.role: Accessible.Button
        Accessible.name: helpText
    }

    SourceToggle {
        objectName: "cookieToggle"
        eventSource: "cookie"
        label: qsTranslate("AcquisitionTimeline", "Cookies")
        sourceAvailable: toolbar.timeline.cookieAvailable
        checked: toolbar.timeline.showCookies
        onClicked: toolbar.timeline.showCookies = checked
    }
    SourceToggle {
        objectName: "certificateToggle"
        eventSource: "certificate"
        label: qsTranslate("AcquisitionTimeline", "TLS certificates")
        sourceAvailable: toolbar.timeline.certificateAvailable
        checked: toolbar.timeline.showCertificates
        onClicked: toolbar.timeline.showCertificates = checked
    }
    SourceToggle {
        objectName: "evidenceToggle"
        eventSource: "evidence"
        label: qsTranslate("AcquisitionTimeline", "Evidence")
        sourceAvailable: toolbar.timeline.evidenceAvailable
        checked: toolbar.timeline.showEvidence
        onClicked: toolbar.timeline.showEvidence = checked
    }
    SourceToggle {
        objectName: "videoToggle"
        eventSource: "video"
        label: qsTranslate("AcquisitionTimeline", "Video")
        sourceAvailable: toolbar.timeline.videoEventsAvailable
        checked: toolbar.timeline.showVideoEvents
        onClicked: toolbar.timeline.showVideoEvents = checked
    }

    Text {
        objectName: "toolbarHint"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Layout.alignment: Qt.AlignVCenter
        text: qsTranslate("AcquisitionTimeline", "wheel to zoom · drag to pan")
        color: "#8AA0BF"
        font.pixelSize: toolbar.timeline.bodyFontSize
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
    }

    SquareButton {
        objectName: "zoomOutButton"
        iconPath: "qrc:/svg/zoom_out.svg"
        helpText: qsTranslate("AcquisitionTimeline", "Zoom out")
        enabled: toolbar.timeline.visibleSpanMs < toolbar.timeline.totalSpanMs
        onClicked: toolbar.timeline.zoomAt(toolbar.timeline.timelineAxis.width / 2, 1 / 1.5)
    }

    // Its value stands for the span (0 the whole acquisition, 1 the shortest span) and
    // follows every zoom; a move of its own sets the span about the window's centre.
    Slider {
        id: zoomSlider
        objectName: "zoomSlider"
        Layout.preferredWidth: 120
        Layout.alignment: Qt.AlignVCenter
        from: 0
        to: 1
        // The step is the arrow keys'. The control rounds every pointer position to it, so
        // a drag or a click on the track would land beside the pointer: no step while pressed.
        // The control presses itself for its keys too, so the keys are handled here.
        stepSize: pressed ? 0 : 0.01
        live: true
        focusPolicy: Qt.StrongFocus
        value: toolbar.timeline.zoomPosition()
        onMoved: toolbar.timeline.setZoomPosition(value)
        Keys.onLeftPressed: step(mirrored ? 1 : -1)
        Keys.onRightPressed: step(mirrored ? -1 : 1)

        function step(direction) {
            if (direction > 0)
                increase()
            else
                decrease()
            moved()
        }

        Accessible.name: qsTranslate("AcquisitionTimeline", "Timeline zoom")
        Accessible.description: qsTranslate("AcquisitionTimeline",
                                            "Higher values show a shorter time span")

        background: Rectangle {
            x: zoomSlider.leftPadding
            y: zoomSlider.topPadding + (zoomSlider.availableHeight - height) / 2
            implicitWidth: 108
            implicitHeight: 4
            width: zoomSlider.availableWidth
            height: 4
            radius: 2
            color: "#203957"

            Rectangle {
                width: zoomSlider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: "#7FA2D0"
            }
        }

        handle: Rectangle {
            objectName: "zoomSliderHandle"
            x: zoomSlider.leftPadding + zoomSlider.visualPosition * (zoomSlider.availableWidth - width)
            y: zoomSlider.topPadding + (zoomSlider.availableHeight - height) / 2
            implicitWidth: 14
            implicitHeight: 14
            radius: 7
            color: zoomSlider.pressed ? "#EAF2FF" : "#9CB9DE"
            border.color: "#315783"
            border.width: zoomSlider.visualFocus ? 2 : 1
        }
    }

    SquareButton {
        objectName: "zoomInButton"
        iconPath: "qrc:/svg/zoom_in.svg"
        helpText: qsTranslate("AcquisitionTimeline", "Zoom in")
        enabled: toolbar.timeline.visibleSpanMs > toolbar.timeline.minimumSpanMs
        onClicked: toolbar.timeline.zoomAt(toolbar.timeline.timelineAxis.width / 2, 1.5)
    }
    SquareButton {
        objectName: "fitButton"
        iconPath: "qrc:/svg/fit.svg"
        helpText: qsTranslate("AcquisitionTimeline", "Fit the complete acquisition")
        onClicked: toolbar.timeline.fitAll()
    }
}
